#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {
class InputStream;
}

namespace audio {

class AudioClipCursor;
class AudioOutput;
class AudioReader;
struct AudioConfiguration;

// One sound that any number of occurrences may play at once: PCM streamed
// from a file while it plays, or held in memory. Made on the main thread;
// afterwards its data is read only by the mixing thread, its format values
// by anyone.
class AudioClip : public lang::Object {
public:
    // Streams the named file: WAV, MP3, or headerless PCM for a name of no
    // known kind. The output is not used. Throws the file stream's
    // io::IOException, "Unsupported audio file format while reading {0}" for
    // another kind, or the reader's exceptions for a bad header.
    AudioClip(AudioOutput* output, const lang::String& name);
    // Headerless PCM copied from data (size bytes) in the given layout. The
    // output is not used.
    AudioClip(AudioOutput* output, const void* data, int size, const AudioConfiguration& config);
    ~AudioClip() override;

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Reads up to count bytes at the cursor's position into dst and moves the
    // cursor on by what was read. 0 at the end of the data.
    virtual int getData(void* dst, int count, AudioClipCursor* cursor);

    // What getData would read at position (at most count bytes, their number
    // in *n), where the bytes lie: for an in-memory clip of this very class.
    // Null when there is nothing to read, for a streamed clip and for a
    // derived class, which reads its own way.
    const unsigned char* peekData(int position, int count, int* n) const;

    virtual int audioFormat() const;
    virtual int channels() const;
    virtual int sampleRate() const;
    virtual int byteRate() const;
    virtual int blockAlign() const;
    virtual int bitsPerSample() const;
    // Bytes of PCM data; -1 for MP3.
    virtual int dataSize() const;

private:
    lang::Ptr<io::InputStream> m_stream;
    lang::Ptr<AudioReader> m_reader;
    // The PCM of an in-memory clip (the stream's storage) and its size.
    const unsigned char* m_memory = nullptr;
    int m_memorySize = 0;
};

} // namespace audio
