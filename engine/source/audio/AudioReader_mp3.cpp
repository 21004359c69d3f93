#include <audio/AudioReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <mpg123.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace audio {

namespace {

constexpr int BLOCK_SIZE = 2048;
// What a decoder reads of the stream at a time, then hands on a block at a
// time: plays reading in turn move the shared stream once per this many bytes,
// not at every block.
constexpr int FEED_SIZE = 16 * 1024;
// Plays of one sound at more places than this share decoders: one of them then
// goes back to the start of the sound whenever another play needs it.
constexpr size_t MAX_DECODERS = 8;

// Readers are made on the main thread and may be destroyed on the audio thread,
// so the library's set-up count is shared state.
std::mutex s_libraryMutex;
int s_libraryUsers = 0;

[[noreturn]] void throwMp3(const char* pattern, io::InputStream* in) {
    lang::throwError(io::IOException(lang::Format(pattern, in->toString())));
}

// A handle in feed mode, or null with the message of what failed.
mpg123_handle* openFeed(const char*& failure) {
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (!mh || error != MPG123_OK) {
        failure = "Failed to allocate MPG123 while reading {0}";
    } else {
        // libmpg123 would print its decoding complaints on stderr.
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        if (mpg123_open_feed(mh) == MPG123_OK)
            return mh;
        failure = "Failed to open MPG123 feed while reading {0}";
    }
    mpg123_delete(mh);
    return nullptr;
}

} // namespace

// The decoders of one sound, each a straight decode from its start that stands
// where one play reads, all in the layout of the first frame.
struct AudioReader::Mp3Decoders {
    struct Decoder {
        explicit Decoder(mpg123_handle* mh) : handle(mh), feed(FEED_SIZE) {}

        mpg123_handle* handle;
        // Stream bytes read ahead, the unread ones from feedAt to feedEnd.
        std::vector<unsigned char> feed;
        int feedAt = 0;
        int feedEnd = 0;
        int fed = 0; // stream bytes handed to the decoder
        // Output bytes delivered: the position reads are matched by, since
        // libmpg123's own (mpg123_tell) runs ahead of its output in the trimmed
        // last frame of a gapless stream.
        int produced = 0;
        unsigned lastUse = 0;
        bool finished = false;     // gave less than asked: the sound (or the stream) ended
        bool readaheadOff = false; // has MPG123_NO_READAHEAD
    };

    io::InputStream* in;
    std::vector<Decoder> decoders;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int streamAt = 0; // where the shared stream stands; -1 after a failed seek
    // The stream ends before libmpg123 has confirmed a first frame: every decoder
    // stops the check where the probe did, at the end of the stream. From the
    // start it would take frames the probe's decode passed over as false syncs,
    // and a read after a seek would give other sound than one from the start.
    bool noReadahead = false;
    unsigned uses = 0;

    explicit Mp3Decoders(io::InputStream* stream) : in(stream) {
        // Never reallocated, so a decoder's address stays valid.
        decoders.reserve(MAX_DECODERS);
    }

    ~Mp3Decoders() {
        for (Decoder& d : decoders)
            mpg123_delete(d.handle);
    }

    // libmpg123 consults its format table at every change of the stream's
    // format: with only this layout in it, frames of another channel count or
    // rate are converted to it.
    bool fixLayout(mpg123_handle* mh) const {
        return mpg123_format_none(mh) == MPG123_OK && mpg123_format(mh, rate, channels, encoding) == MPG123_OK;
    }

    // The decoder to read at offset: the one standing there, where each play
    // finds its own; else the nearest one before it; else, for a play that
    // starts (or starts over), one that has reached the end, or a new one while
    // there is room, or the least recently used one, started over.
    Decoder* decoderFor(int offset) {
        Decoder* before = nullptr;
        Decoder* finished = nullptr;
        for (Decoder& d : decoders) {
            if (d.produced == offset)
                return &d;
            if (d.produced < offset && (!before || d.produced > before->produced))
                before = &d;
            if (d.finished)
                finished = &d;
        }
        if (before)
            return before;
        if (!finished && decoders.size() < MAX_DECODERS) {
            const char* failure = nullptr;
            if (mpg123_handle* mh = openFeed(failure)) {
                if (fixLayout(mh)) {
                    decoders.emplace_back(mh);
                    return &decoders.back();
                }
                mpg123_delete(mh);
            }
        }
        Decoder& restart =
            finished ? *finished
                     : *std::min_element(decoders.begin(), decoders.end(),
                                         [](const Decoder& a, const Decoder& b) { return a.lastUse < b.lastUse; });
        if ((restart.readaheadOff &&
             mpg123_param(restart.handle, MPG123_REMOVE_FLAGS, MPG123_NO_READAHEAD, 0) != MPG123_OK) ||
            mpg123_open_feed(restart.handle) != MPG123_OK)
            return nullptr;
        restart.feedAt = restart.feedEnd = restart.fed = restart.produced = 0;
        restart.finished = false;
        restart.readaheadOff = false;
        return &restart;
    }

    // The next block of d's input, at most BLOCK_SIZE bytes, from its feed,
    // which is read from the stream where d left it; 0 bytes at the end of the
    // stream or when it fails.
    int nextBlock(Decoder& d, const unsigned char*& block) {
        if (d.feedAt == d.feedEnd) {
            if (streamAt != d.fed) {
                streamAt = in->seek(d.fed, io::InputStream::SEEKMODE_BEGIN) ? d.fed : -1;
                if (streamAt < 0)
                    return 0;
            }
            const int got = in->read(d.feed.data(), FEED_SIZE);
            if (got <= 0)
                return 0;
            streamAt += got;
            d.feedAt = 0;
            d.feedEnd = got;
        }
        block = d.feed.data() + d.feedAt;
        const int size = std::min(BLOCK_SIZE, d.feedEnd - d.feedAt);
        d.feedAt += size;
        d.fed += size;
        return size;
    }

    // Up to count output bytes from d, feeding it from where it left the stream.
    // Fewer only at the end of the stream.
    int decode(Decoder& d, unsigned char* out, int count) {
        int total = 0;
        // Where in its input the decoder stood at its last failure.
        off_t failedAt = -1;
        while (total < count) {
            size_t done = 0;
            const int result = mpg123_decode(d.handle, nullptr, 0, out + total, size_t(count - total), &done);
            total += int(done);
            // A fresh feed announces its format, the one the probe fixed; the
            // output follows at the next call.
            if (result == MPG123_NEW_FORMAT)
                continue;
            // A frame that fails to decode is skipped, as libmpg123's own player
            // does: the decoder goes on with what it holds for as long as that
            // moves it on, then with more input. So the failures fall where the
            // input puts them, never where a read's size does.
            if (result == MPG123_ERR) {
                const off_t at = mpg123_tell_stream(d.handle);
                if (at != failedAt) {
                    failedAt = at;
                    continue;
                }
            } else if (result != MPG123_NEED_MORE) {
                break;
            }
            const unsigned char* block = nullptr;
            const int got = nextBlock(d, block);
            if (got <= 0 && noReadahead && !d.readaheadOff) {
                d.readaheadOff = true;
                if (mpg123_param(d.handle, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0) == MPG123_OK)
                    continue;
                break;
            }
            if (got <= 0 || mpg123_feed(d.handle, block, size_t(got)) != MPG123_OK)
                break;
        }
        d.produced += total;
        d.finished = total < count;
        return total;
    }
};

void AudioReader::init_mp3() {
    std::lock_guard<std::mutex> lock(s_libraryMutex);
    if (s_libraryUsers == 0 && mpg123_init() != MPG123_OK)
        throwMp3("Failed to initialize MPG123 while reading {0}", m_in);
    ++s_libraryUsers;
}

void AudioReader::deinit_mp3() {
    delete m_mp3;
    m_mp3 = nullptr;
    std::lock_guard<std::mutex> lock(s_libraryMutex);
    if (--s_libraryUsers == 0)
        mpg123_exit();
}

void AudioReader::readHeader_mp3() {
    m_mp3 = new Mp3Decoders(m_in);
    const char* failure = nullptr;
    mpg123_handle* mh = openFeed(failure);
    if (!mh)
        throwMp3(failure, m_in);
    m_mp3->decoders.emplace_back(mh);

    for (;;) {
        const unsigned char* block = nullptr;
        const int got = m_mp3->nextBlock(m_mp3->decoders[0], block);
        size_t produced = 0;
        int result;
        if (got > 0) {
            result = mpg123_decode(mh, block, size_t(got), nullptr, 0, &produced);
        } else if (!m_mp3->noReadahead) {
            // libmpg123 holds a first frame back until the header of the next
            // one confirms it; a stream of one frame has none to show.
            m_mp3->noReadahead = true;
            m_mp3->decoders[0].readaheadOff = true;
            mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0);
            result = mpg123_decode(mh, nullptr, 0, nullptr, 0, &produced);
        } else {
            // A stream that ends before the first frame has no header to give.
            throwMp3("Failed to read MP3 header while reading {0}", m_in);
        }
        if (result == MPG123_NEW_FORMAT)
            break;
        if (result != MPG123_NEED_MORE)
            throwMp3("Failed to read MP3 header while reading {0}", m_in);
    }

    mpg123_getformat(mh, &m_mp3->rate, &m_mp3->channels, &m_mp3->encoding);
    m_sampleRate = int(m_mp3->rate);
    m_channels = m_mp3->channels;
    if (m_mp3->encoding & 0x0F)
        m_bitsPerSample = 8;
    else if (m_mp3->encoding & 0x40)
        m_bitsPerSample = 16;
    else if (m_mp3->encoding & 0x100)
        m_bitsPerSample = 32;
    else
        throwMp3("Invalid bits per sample while reading {0}", m_in);
    m_dataSize = -1;
    // The probed bytes stay in this first decoder, which goes on from there.
    if (!m_mp3->fixLayout(mh))
        throwMp3("Failed to read MP3 header while reading {0}", m_in);
}

int AudioReader::readData_mp3(void* dst, int offset, int count) {
    if (count <= 0 || offset < 0)
        return 0;
    Mp3Decoders::Decoder* d = m_mp3->decoderFor(offset);
    if (!d)
        return 0;
    d->lastUse = ++m_mp3->uses;
    unsigned char scratch[BLOCK_SIZE * 2];
    while (d->produced < offset) {
        const int step = std::min(offset - d->produced, int(sizeof(scratch)));
        if (m_mp3->decode(*d, scratch, step) <= 0)
            return 0;
    }
    return m_mp3->decode(*d, static_cast<unsigned char*>(dst), count);
}

} // namespace audio
