#pragma once

#include <audio/AudioConfiguration.h>
#include <io/FileFormat.h>
#include <lang/Object.h>

namespace io {
class InputStream;
}

namespace audio {

// PCM source over a stream: a RIFF/WAVE file with PCM data, an MP3 file, or
// headerless PCM of a given layout. The header is read by the constructor,
// which throws io::IOException (or lang::Exception for a WAV that is not PCM)
// on a bad one, and for a WAV whose layout the mixer cannot play (1 or 2
// channels, 8 or 16 bits, a positive rate); afterwards data can be read at any
// byte offset, every read giving the bytes of one straight decode.
// An MP3 is decoded in the layout of its first frame, later frames converted to
// it; ID3v1 and APE tags at its end are not decoded. Each of several plays
// reading one MP3 at its own position keeps a decoder of its own (up to eight),
// so overlapping plays cost about one decode each; each decoder reads the
// stream ahead 16 KB at a time into a buffer of its own. The stream is not
// owned and must outlive the reader. One reader must not be used by two threads
// at once.
class AudioReader : public lang::Object {
public:
    // The stream must stand at the start of the file. FILEFORMAT_WAV, FILEFORMAT_MP3,
    // or 0 for headerless PCM with an all-zero layout.
    AudioReader(io::InputStream* in, io::FileFormat format);
    // Headerless PCM of the given layout; the data is the rest of the stream.
    AudioReader(io::InputStream* in, const AudioConfiguration& config);
    ~AudioReader() override;

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Stores up to count PCM bytes, starting offset bytes into the data, at dst.
    // Returns the bytes stored, 0 at the end of the data.
    int readData(void* dst, int offset, int count);

    int audioFormat() const { return m_audioFormat; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int byteRate() const { return m_byteRate; }
    int blockAlign() const { return m_blockAlign; }
    int bitsPerSample() const { return m_bitsPerSample; }
    // Bytes of PCM data, whole sample frames; -1 for MP3, which has no fixed length.
    int dataSize() const { return m_dataSize; }

    // One read of exactly count bytes, else io::IOException.
    static void readFully(io::InputStream* in, void* dst, int count);
    static int getUInt16LE(const void* buf, int offset);
    static int getUInt32LE(const void* buf, int offset);

private:
    io::InputStream* m_in = nullptr;
    io::FileFormat m_fileFormat = io::FILEFORMAT_NONE;
    int m_audioFormat = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_byteRate = 0;
    int m_blockAlign = 0;
    int m_bitsPerSample = 0;
    int m_dataSize = 0;
    int m_dataOffset = 0;
    struct Mp3Decoders;
    Mp3Decoders* m_mp3 = nullptr;

    void reset(io::InputStream* in, io::FileFormat format, const AudioConfiguration& config);
    void readHeader_wav();
    void readHeader_raw(const AudioConfiguration& config);
    int readData_wav(void* dst, int offset, int count);

    void init_mp3();
    void readHeader_mp3();
    int readData_mp3(void* dst, int offset, int count);
    void deinit_mp3();
};

} // namespace audio
