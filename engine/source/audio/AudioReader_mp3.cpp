#include <audio/AudioReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <mpg123.h>

#include <mutex>

namespace audio {

namespace {

constexpr int BLOCK_SIZE = 2048;

// Readers are made on the main thread and may be destroyed on the audio thread,
// so the library's set-up count is shared state.
std::mutex s_libraryMutex;
int s_libraryUsers = 0;

mpg123_handle* handleOf(void* h) { return static_cast<mpg123_handle*>(h); }

[[noreturn]] void throwMp3(const char* pattern, io::InputStream* in) {
    lang::throwError(io::IOException(lang::Format(pattern, in->toString())));
}

} // namespace

void AudioReader::init_mp3() {
    std::lock_guard<std::mutex> lock(s_libraryMutex);
    if (s_libraryUsers == 0 && mpg123_init() != MPG123_OK)
        throwMp3("Failed to initialize MPG123 while reading {0}", m_in);
    ++s_libraryUsers;
}

void AudioReader::deinit_mp3() {
    if (m_mpgHandle) {
        mpg123_delete(handleOf(m_mpgHandle));
        m_mpgHandle = nullptr;
    }
    std::lock_guard<std::mutex> lock(s_libraryMutex);
    if (--s_libraryUsers == 0)
        mpg123_exit();
}

void AudioReader::readHeader_mp3() {
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    m_mpgHandle = mh;
    if (!mh || error != MPG123_OK)
        throwMp3("Failed to allocate MPG123 while reading {0}", m_in);
    // libmpg123 would print its decoding complaints on stderr.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open_feed(mh) != MPG123_OK)
        throwMp3("Failed to open MPG123 feed while reading {0}", m_in);

    unsigned char block[BLOCK_SIZE];
    for (;;) {
        const int got = m_in->read(block, BLOCK_SIZE);
        // A stream that ends before the first frame has no header to give.
        if (got <= 0)
            throwMp3("Failed to read MP3 header while reading {0}", m_in);
        size_t produced = 0;
        const int result = mpg123_decode(mh, block, size_t(got), nullptr, 0, &produced);
        if (result == MPG123_NEW_FORMAT)
            break;
        if (result != MPG123_NEED_MORE)
            throwMp3("Failed to read MP3 header while reading {0}", m_in);
    }

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(mh, &rate, &channels, &encoding);
    m_sampleRate = int(rate);
    m_channels = channels;
    if (encoding & 0x0F)
        m_bitsPerSample = 8;
    else if (encoding & 0x40)
        m_bitsPerSample = 16;
    else if (encoding & 0x100)
        m_bitsPerSample = 32;
    else
        throwMp3("Invalid bits per sample while reading {0}", m_in);
    m_dataSize = -1;
}

int AudioReader::decode_mp3(void* dst, int count) {
    mpg123_handle* mh = handleOf(m_mpgHandle);
    unsigned char* out = static_cast<unsigned char*>(dst);
    size_t produced = 0;
    int result = mpg123_decode(mh, nullptr, 0, out, size_t(count), &produced);
    int total = int(produced);
    unsigned char block[BLOCK_SIZE];
    // A fresh feed announces its format again; it is the one the probe saw.
    while ((result == MPG123_NEED_MORE || result == MPG123_NEW_FORMAT) && total < count) {
        const int got = m_in->read(block, BLOCK_SIZE);
        if (got <= 0)
            break;
        produced = 0;
        result = mpg123_decode(mh, block, size_t(got), out + total, size_t(count - total), &produced);
        total += int(produced);
    }
    return total;
}

bool AudioReader::seek_mp3(long target, int frameSize) {
    mpg123_handle* mh = handleOf(m_mpgHandle);
    if (target < long(mpg123_tell(mh))) {
        // Backwards: start the sound over on a fresh feed. libmpg123's feed seek
        // lands near the frame but not on its samples (its warm-up leaves the
        // synthesis state different; on MPEG-2 streams it can even start in the
        // middle of the bit reservoir), and a loop of feed seeks corrupts its
        // memory. Decoding from the start is the one exact way back.
        if (mpg123_open_feed(mh) != MPG123_OK || !m_in->seek(0, io::InputStream::SEEKMODE_BEGIN))
            return false;
    }
    unsigned char scratch[BLOCK_SIZE * 2];
    const int step = int(sizeof(scratch)) / frameSize * frameSize;
    for (long at = long(mpg123_tell(mh)); at < target; at = long(mpg123_tell(mh))) {
        const long left = (target - at) * frameSize;
        if (decode_mp3(scratch, left < step ? int(left) : step) <= 0)
            return false;
    }
    return true;
}

int AudioReader::readData_mp3(void* dst, int offset, int count) {
    const int frameSize = m_channels * (m_bitsPerSample / 8);
    if (count <= 0 || offset < 0 || frameSize <= 0)
        return 0;
    const long target = offset / frameSize;
    if (long(mpg123_tell(handleOf(m_mpgHandle))) != target && !seek_mp3(target, frameSize))
        return 0;
    return decode_mp3(dst, count);
}

} // namespace audio
