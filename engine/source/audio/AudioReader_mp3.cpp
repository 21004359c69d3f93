#include <audio/AudioReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <mpg123.h>

#include <algorithm>
#include <cstring>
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
constexpr int ID3V1_SIZE = 128;
constexpr int APE_FOOTER_SIZE = 32;
constexpr unsigned APE_HAS_HEADER = 0x80000000u;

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
        Decoder() : feed(FEED_SIZE) {}

        mpg123_handle* handle = nullptr;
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
        bool finished = false; // gave less than asked: the sound (or the stream) ended
    };

    io::InputStream* in;
    std::vector<Decoder> decoders;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int streamAt = 0; // where the shared stream stands; -1 after a failed seek
    // Where the tags at the end of the stream begin: the decoders stop there.
    int audioEnd = 0;
    unsigned uses = 0;

    explicit Mp3Decoders(io::InputStream* stream) : in(stream) {
        // Never reallocated, so a decoder's address stays valid.
        decoders.reserve(MAX_DECODERS);
        audioEnd = in->available();
        cutEndTags();
    }

    ~Mp3Decoders() {
        for (Decoder& d : decoders)
            mpg123_delete(d.handle);
    }

    // In feed mode libmpg123 takes an ID3v1 or APE tag after a lone first frame
    // for junk that proves the frame false, and refuses the stream; reading a
    // file itself, it would have looked for them at the end.
    void cutEndTags() {
        unsigned char tail[ID3V1_SIZE];
        const auto readTail = [&](int size) {
            streamAt = -1;
            if (audioEnd < size || !in->seek(audioEnd - size, io::InputStream::SEEKMODE_BEGIN) ||
                in->read(tail, size) != size)
                return false;
            streamAt = audioEnd;
            return true;
        };
        if (readTail(ID3V1_SIZE) && std::memcmp(tail, "TAG", 3) == 0)
            audioEnd -= ID3V1_SIZE;
        if (readTail(APE_FOOTER_SIZE) && std::memcmp(tail, "APETAGEX", 8) == 0) {
            // The size counts the items and the footer; a header may come first.
            const long size = long(unsigned(AudioReader::getUInt32LE(tail, 12))) +
                              ((unsigned(AudioReader::getUInt32LE(tail, 20)) & APE_HAS_HEADER) ? APE_FOOTER_SIZE : 0);
            if (size >= APE_FOOTER_SIZE && size <= audioEnd)
                audioEnd -= int(size);
        }
    }

    // libmpg123 consults its format table at every change of the stream's
    // format: with only this layout in it, frames of another channel count or
    // rate are converted to it.
    bool fixLayout(mpg123_handle* mh) const {
        return mpg123_format_none(mh) == MPG123_OK && mpg123_format(mh, rate, channels, encoding) == MPG123_OK;
    }

    // Starts d over on a new handle, which keeps nothing of an earlier decode,
    // and feeds it up to its first frame the way the probe's decoder began:
    // libmpg123 decodes some streams to another length when the layout is
    // fixed before the first frame. Null, or the message of what failed.
    const char* begin(Decoder& d) {
        mpg123_delete(d.handle);
        const char* failure = nullptr;
        d.handle = openFeed(failure);
        d.feedAt = d.feedEnd = d.fed = d.produced = 0;
        d.finished = false;
        if (!d.handle)
            return failure;
        bool readaheadOff = false;
        for (;;) {
            const unsigned char* block = nullptr;
            const int got = nextBlock(d, block);
            size_t produced = 0;
            int result;
            if (got > 0) {
                result = mpg123_decode(d.handle, block, size_t(got), nullptr, 0, &produced);
            } else if (!readaheadOff) {
                // libmpg123 holds a first frame back until the header of the next
                // one confirms it; a stream of one frame has none to show. It stays
                // so to the end: from the start it would take frames this decode
                // passed over as false syncs.
                readaheadOff = true;
                mpg123_param(d.handle, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0);
                result = mpg123_decode(d.handle, nullptr, 0, nullptr, 0, &produced);
            } else {
                // A stream that ends before the first frame has no header to give.
                return "Failed to read MP3 header while reading {0}";
            }
            if (result == MPG123_NEW_FORMAT)
                return nullptr;
            if (result != MPG123_NEED_MORE)
                return "Failed to read MP3 header while reading {0}";
        }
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
        Decoder* d = finished;
        if (!d && decoders.size() < MAX_DECODERS)
            d = &decoders.emplace_back();
        if (!d)
            d = &*std::min_element(decoders.begin(), decoders.end(),
                                   [](const Decoder& a, const Decoder& b) { return a.lastUse < b.lastUse; });
        if (begin(*d) || !fixLayout(d->handle)) {
            mpg123_delete(d->handle);
            decoders.erase(decoders.begin() + (d - decoders.data()));
            return nullptr;
        }
        return d;
    }

    // The next block of d's input, at most BLOCK_SIZE bytes, from its feed,
    // which is read from the stream where d left it; 0 bytes at the end of the
    // stream or when it fails.
    int nextBlock(Decoder& d, const unsigned char*& block) {
        if (d.feedAt == d.feedEnd) {
            const int size = std::min(FEED_SIZE, audioEnd - d.fed);
            if (size <= 0)
                return 0;
            if (streamAt != d.fed) {
                streamAt = in->seek(d.fed, io::InputStream::SEEKMODE_BEGIN) ? d.fed : -1;
                if (streamAt < 0)
                    return 0;
            }
            const int got = in->read(d.feed.data(), size);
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
            // An announced format can only be the fixed layout, the one the
            // table allows; the output follows at the next call.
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
    Mp3Decoders::Decoder& first = m_mp3->decoders.emplace_back();
    if (const char* failure = m_mp3->begin(first))
        throwMp3(failure, m_in);
    mpg123_handle* mh = first.handle;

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
