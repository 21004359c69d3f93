#include <audio/AudioReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

namespace audio {

namespace {

// The "fmt " fields this reader uses end at byte 16, or at byte 40 in the
// extensible layout; longer bodies are skipped.
constexpr int FMT_BUFFER_SIZE = 128;
constexpr int FMT_FIELDS_SIZE = 16;
constexpr int FORMAT_PCM = 1;
// The extensible layout names its samples by a GUID at byte 24; PCM's is
// 00000001-0000-0010-8000-00aa00389b71.
constexpr int FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int EXTENSIBLE_FIELDS_SIZE = 40;
constexpr int SUBFORMAT_OFFSET = 24;
const unsigned char PCM_SUBFORMAT[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

unsigned uint32LE(const unsigned char* b) {
    return unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24;
}

// Skips a chunk body of any stored size; never passes a negative count to the stream.
void skipBytes(io::InputStream* in, unsigned count) {
    while (count > 0) {
        int step = count > unsigned(INT_MAX) ? INT_MAX : int(count);
        int skipped = in->skip(step);
        if (skipped <= 0)
            return;
        count -= unsigned(skipped);
    }
}

// RIFF pads a chunk of odd size with a zero byte, but not every writer adds it.
// No chunk id starts with a zero byte, so the byte after the body tells which.
void skipPadByte(io::InputStream* in) {
    unsigned char pad = 0;
    if (in->read(&pad, 1) == 1 && pad != 0)
        in->seek(-1, io::InputStream::SEEKMODE_CURRENT);
}

// The layouts the mixer can play: it neither converts nor resamples.
bool playable(int channels, int bits, int rate) {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0;
}

// A partial last frame (a file cut short, an odd chunk size) is dropped: a loop
// that restarted behind it would shift every later frame by its bytes.
int wholeFrames(int bytes, int frame) { return frame > 0 ? bytes - bytes % frame : bytes; }

[[noreturn]] void throwShortRead(io::InputStream* in, int size) {
    lang::throwError(io::IOException(lang::Format("Failed to read {0,#} bytes from {1}", size, in->toString())));
}

[[noreturn]] void throwUnsupported(io::InputStream* in) {
    lang::throwError(io::IOException(lang::Format("Unsupported audio file format while reading {0}", in->toString())));
}

} // namespace

AudioReader::AudioReader(io::InputStream* in, io::FileFormat format) { reset(in, format, AudioConfiguration()); }

AudioReader::AudioReader(io::InputStream* in, const AudioConfiguration& config) {
    reset(in, io::FILEFORMAT_NONE, config);
}

AudioReader::~AudioReader() {
    if (m_fileFormat == io::FILEFORMAT_MP3)
        deinit_mp3();
}

void AudioReader::reset(io::InputStream* in, io::FileFormat format, const AudioConfiguration& config) {
    m_in = in;
    m_fileFormat = format;
    m_audioFormat = m_channels = m_sampleRate = m_byteRate = m_blockAlign = 0;
    m_bitsPerSample = m_dataSize = m_dataOffset = 0;
    m_mp3 = nullptr;

    switch (format) {
    case io::FILEFORMAT_WAV:
        readHeader_wav();
        break;
    case io::FILEFORMAT_MP3:
        init_mp3();
        try {
            readHeader_mp3();
        } catch (...) {
            // The destructor does not run for a failed constructor: give back
            // the decoder and the library count here, then let the error go on.
            deinit_mp3();
            throw;
        }
        break;
    case io::FILEFORMAT_NONE:
        readHeader_raw(config);
        break;
    default:
        throwUnsupported(in);
    }
}

int AudioReader::readData(void* dst, int offset, int count) {
    if (m_fileFormat == io::FILEFORMAT_WAV)
        return readData_wav(dst, offset, count);
    if (m_fileFormat == io::FILEFORMAT_MP3)
        return readData_mp3(dst, offset, count);
    throwUnsupported(m_in);
}

void AudioReader::readFully(io::InputStream* in, void* dst, int count) {
    if (in->read(dst, count) != count)
        throwShortRead(in, count);
}

int AudioReader::getUInt16LE(const void* buf, int offset) {
    const unsigned char* b = static_cast<const unsigned char*>(buf) + offset;
    return b[0] + b[1] * 256;
}

int AudioReader::getUInt32LE(const void* buf, int offset) {
    return int(uint32LE(static_cast<const unsigned char*>(buf) + offset));
}

void AudioReader::readHeader_wav() {
    const int start = m_in->available();

    unsigned char riff[12] = {};
    readFully(m_in, riff, sizeof(riff));
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        lang::throwError(lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported")));

    bool haveFmt = false;
    while (m_in->available() > 0) {
        unsigned char chunk[8] = {};
        readFully(m_in, chunk, sizeof(chunk));
        const unsigned size = uint32LE(chunk + 4);

        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[FMT_BUFFER_SIZE] = {};
            const int want = size > unsigned(FMT_BUFFER_SIZE) ? FMT_BUFFER_SIZE : int(size);
            const int got = m_in->read(fmt, want);
            skipBytes(m_in, size - unsigned(want));

            // A body too short to hold the fields would leave them undetermined.
            if (got < FMT_FIELDS_SIZE)
                throwShortRead(m_in, FMT_FIELDS_SIZE);

            m_audioFormat = getUInt16LE(fmt, 0);
            if (m_audioFormat == FORMAT_EXTENSIBLE) {
                if (got < EXTENSIBLE_FIELDS_SIZE)
                    throwShortRead(m_in, EXTENSIBLE_FIELDS_SIZE);
                // Only PCM samples play; any other sub-format fails below with its tag.
                if (std::memcmp(fmt + SUBFORMAT_OFFSET, PCM_SUBFORMAT, sizeof(PCM_SUBFORMAT)) == 0)
                    m_audioFormat = FORMAT_PCM;
            }
            if (m_audioFormat != FORMAT_PCM)
                lang::throwError(lang::Exception(
                    lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", m_audioFormat)));
            m_channels = getUInt16LE(fmt, 2);
            m_sampleRate = getUInt32LE(fmt, 4);
            m_byteRate = getUInt32LE(fmt, 8);
            m_blockAlign = getUInt16LE(fmt, 12);
            m_bitsPerSample = getUInt16LE(fmt, 14);
            if (!playable(m_channels, m_bitsPerSample, m_sampleRate))
                lang::throwError(io::IOException(
                    lang::Format("Unsupported WAV format in {0}: {1,#} channels, {2,#} bits, {3,#} samples per second",
                                 m_in->toString(), m_channels, m_bitsPerSample, m_sampleRate)));
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt)
                lang::throwError(lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file")));
            // Streamed WAV writers leave 0xFFFFFFFF here: the data runs to the end
            // of the stream, and no size may claim more than the stream holds.
            const int left = m_in->available();
            m_dataSize = wholeFrames(size > unsigned(left) ? left : int(size), m_channels * (m_bitsPerSample / 8));
            m_dataOffset = start - left;
            return;
        } else {
            skipBytes(m_in, size);
        }
        if (size & 1)
            skipPadByte(m_in);
    }
    lang::throwError(io::IOException(lang::Format("Missing data chunk in wav file {0}", m_in->toString())));
}

void AudioReader::readHeader_raw(const AudioConfiguration& config) {
    m_audioFormat = 1;
    m_channels = config.channels;
    m_sampleRate = config.samplesPerSec;
    m_blockAlign = config.channels * config.bitsPerSample / 8;
    m_byteRate = config.samplesPerSec * m_blockAlign;
    m_bitsPerSample = config.bitsPerSample;
    m_dataSize = wholeFrames(m_in->available(), m_blockAlign);
    m_dataOffset = 0;
    m_fileFormat = io::FILEFORMAT_WAV;
}

int AudioReader::readData_wav(void* dst, int offset, int count) {
    if (offset < 0 || count <= 0 || offset >= m_dataSize)
        return 0;
    if (count > m_dataSize - offset)
        count = m_dataSize - offset;
    m_in->seek(m_dataOffset + offset, io::InputStream::SEEKMODE_BEGIN);
    const int got = m_in->read(dst, count);
    return got > 0 ? got : 0;
}

} // namespace audio
