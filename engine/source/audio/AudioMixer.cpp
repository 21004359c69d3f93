/*
 * Mixes the clip instances started through playClip into blocks of 8- or 16-bit PCM. playClip only
 * queues an instance in m_pending under m_mutex. Each mix moves the queue into m_playing, stamps
 * each instance with the bytes mixed so far, and drops instances marked ended. The stop and query
 * methods set or read the ended flag in both lists instead of removing entries, so removal happens
 * only at the start of a mix. Samples are scaled by clip and track volume into an int accumulator
 * and clamped to the sample range at the end.
 */
#include <audio/AudioMixer.h>

#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

namespace audio {

namespace {

// The largest gains whose product with any sample still fits in an int.
const int MAX_GAIN_16 = 65535;
// Centered eight-bit samples range from -128 to 127, and 128 × ((1 << 24) - 1) stays below 2^31.
const int MAX_GAIN_8 = (1 << 24) - 1;

// (volume * scale) * track in single precision, truncated; saturates instead
// of overflowing, and a NaN volume gives 0.
int gainOf(float volume, float scale, float trackVolume, int maxGain) {
    // With volume 0.5, scale 4096 and track volume 1, the gain is 2048.
    const float g = (volume * scale) * trackVolume;
    // Catches zero, negative and NaN products.
    if (!(g > 0.0f))
        return 0;
    if (g >= float(maxGain))
        return maxGain;
    return int(g);
}

// Reads the index-th 16-bit sample in the machine's byte order; memcpy allows src at any
// alignment.
int sample16(const unsigned char* src, int index) {
    int16_t s;
    memcpy(&s, src + 2 * index, 2);
    return s;
}

// acc[k] += (sample k * gain) >> 12 for a gain that fits 16 bits: products of
// two 16-bit values, which vector units form in one step. Kept out of line so
// that the compiler, knowing the gain's range, does not widen it back to int.
[[gnu::noinline]] void addScaled16(int* acc, const unsigned char* src, int count, int16_t gain) {
    for (int k = 0; k < count; ++k)
        acc[k] += (sample16(src, k) * gain) >> 12;
}

} // namespace

// Every track starts at full volume. A limit of -1 means no limit, since playClip compares it as
// unsigned.
AudioMixer::AudioMixer() : m_nextId(0), m_started(false) {
    for (int i = 0; i < TRACK_COUNT; ++i) {
        m_trackVolumes[i] = 1.0f;
        m_clipCountLimits[i] = -1;
    }
}

// Stops the pump so that no thread keeps filling buffers once the mixer is gone.
AudioMixer::~AudioMixer() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    m_started = false;
    if (m_pump)
        m_pump->stop();
}

// The pump is restarted only while the mixer itself is started.
void AudioMixer::setBufferPump(AudioBufferPump* pump) {
    if (m_pump && m_started)
        m_pump->stop();
    m_pump = pump;
    if (m_pump && m_started)
        m_pump->start();
}

void AudioMixer::start() {
    m_started = true;
    // Play start positions count from this start.
    m_mixed = 0;
    if (m_pump)
        m_pump->start();
}

void AudioMixer::stop() {
    m_started = false;
    if (m_pump)
        m_pump->stop();
    // A sound played once is heard then or not at all: the tap that starts a
    // film is not heard after it. Loops go on at the next start.
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if (!(*list)[i].loop)
                (*list)[i].ended = true;
}

// Throws for any track outside 0 to TRACK_COUNT - 1.
void AudioMixer::checkTrack(int track) {
    if (track < 0 || track >= TRACK_COUNT)
        lang::throwError(lang::Exception(
            lang::Format("Track {0,#} out of bounds! Range [0-{1,#}]", double(track), double(TRACK_COUNT - 1))));
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track) {
    // Returns -1 while the mixer is stopped.
    if (!m_started)
        return -1;
    // Also checks the track, throwing before anything is allocated; ended instances not yet
    // removed are not counted.
    const unsigned count = unsigned(getPlayingClipCount(track));
    // A limit of -1 becomes the largest unsigned value, which no count reaches; a limit of 0
    // refuses every play.
    if (count >= unsigned(m_clipCountLimits[track].load()))
        return -1;

    AudioClipInstance instance;
    instance.clip = clip;
    instance.cursor = new AudioClipCursor;
    instance.volume = volume;
    instance.id = m_nextId++;
    instance.track = track;
    instance.loop = loop;
    instance.ended = false;

    {
        std::lock_guard<lang::Mutex> lock(m_mutex);
        m_pending.add(instance);
    }
    // Runs outside m_mutex; the output uses it to wake its feeder from an indefinite wait.
    if (m_playListener)
        m_playListener();
    return instance.id;
}

void AudioMixer::setPlayListener(std::function<void()> listener) { m_playListener = std::move(listener); }

// Ended instances count as silent even before the next mix removes them.
bool AudioMixer::isSilent() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if (!(*list)[i].ended)
                return false;
    return true;
}

void AudioMixer::stopClip(AudioClip* clip) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].clip.ptr() == clip)
                (*list)[i].ended = true;
}

void AudioMixer::stopClips() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            (*list)[i].ended = true;
}

bool AudioMixer::isClipPlaying(int id) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].id == id && !(*list)[i].ended)
                return true;
    return false;
}

std::int64_t AudioMixer::startOf(int id) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    // Only m_playing is searched, since a pending instance has no mix position yet.
    for (int i = 0; i < m_playing.size(); ++i)
        if (m_playing[i].id == id && !m_playing[i].ended)
            return m_playing[i].start;
    return -1;
}

// The caller must hold m_mutex. Returns the first live instance of the clip; the pointer stays
// valid only until the lists change.
AudioClipInstance* AudioMixer::liveInstance(AudioClip* clip) {
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].clip.ptr() == clip && !(*list)[i].ended)
                return &(*list)[i];
    return nullptr;
}

bool AudioMixer::isClipPlaying(AudioClip* clip) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    return liveInstance(clip) != nullptr;
}

// Every instance with that id is updated, whether ended or not.
void AudioMixer::setClipVolume(int id, float volume) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].id == id)
                (*list)[i].volume = volume;
}

float AudioMixer::getClipVolume(AudioClip* clip) {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    const AudioClipInstance* instance = liveInstance(clip);
    return instance ? instance->volume.load() : -1.0f;
}

int AudioMixer::getPlayingClipCount(int track) {
    checkTrack(track);
    std::lock_guard<lang::Mutex> lock(m_mutex);
    int count = 0;
    for (lang::Array<AudioClipInstance>* list : {&m_playing, &m_pending})
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].track == track && !(*list)[i].ended)
                ++count;
    return count;
}

float AudioMixer::getTrackVolume(int track) const {
    checkTrack(track);
    return m_trackVolumes[track];
}

void AudioMixer::setTrackVolume(float volume, int track) {
    checkTrack(track);
    // Clamps into 0 to 1: 1.5 becomes 1, while -0.2 and NaN become 0.
    if (volume > 1.0f)
        volume = 1.0f;
    if (!(volume >= 0.0f))
        volume = 0.0f;
    m_trackVolumes[track] = volume;
}

void AudioMixer::setClipCountLimit(int track, int limit) {
    checkTrack(track);
    m_clipCountLimits[track] = limit;
}

// A clip plays on an output with the same bits and rate and either the same channel count or, at
// 16 bits only, a mono clip on a stereo output, which is the one case mixUnlimited16 widens.
bool AudioMixer::plays(const AudioConfiguration& output, const AudioConfiguration& clip) {
    if (clip.bitsPerSample != output.bitsPerSample || clip.samplesPerSec != output.samplesPerSec)
        return false;
    return clip.channels == output.channels ||
           (clip.channels == 1 && output.channels == 2 && output.bitsPerSample == 16);
}

void AudioMixer::flushQueueAndRemoveEndedClips() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    for (int i = 0; i < m_pending.size(); ++i) {
        // The start is the count of bytes mixed before this block, which playedBytesOf subtracts
        // from the bytes heard.
        m_pending[i].start = m_mixed;
        m_playing.add(m_pending[i]);
    }
    // Runs after the queue is moved, so an instance ended while still pending is dropped in the
    // same pass; going backwards means no entry is skipped.
    for (int i = m_playing.size() - 1; i >= 0; --i)
        if (m_playing[i].ended)
            m_playing.remove(i);
    m_pending.clear();
}

// The byte and accumulator arrays only grow; only the first samples ints of the accumulator are
// zeroed for this block.
void AudioMixer::beginMix(int bytes, int samples) {
    if (m_samples.size() < bytes)
        m_samples.resize(bytes);
    if (m_accumulator.size() < samples)
        m_accumulator.resize(samples);
    memset(m_accumulator.begin(), 0, sizeof(int) * size_t(samples));
    flushQueueAndRemoveEndedClips();
}

// Returns where got bytes for the instance lie: inside the clip's memory copy, or in m_samples,
// which the next fetch overwrites.
const unsigned char* AudioMixer::fetch(AudioClipInstance& instance, int count, int* got) {
    try {
        // Bytes that lie in one piece in a clip's memory are read where they
        // are, as fetchData would deliver them: all that was asked, or for a
        // clip that does not loop, what its one read gives.
        if (!instance.buffer) {
            const unsigned char* bytes = instance.clip->peekData(instance.cursor->position, count, got);
            // A looping clip whose copy ends inside the request goes through fetchData so that it
            // can wrap.
            if (bytes && (*got == count || !instance.loop)) {
                instance.cursor->position += *got;
                return bytes;
            }
        }
        *got = instance.fetchData(m_samples.begin(), count);
    } catch (const lang::Throwable&) {
        // One broken clip must not silence the others.
        instance.ended = true;
        *got = 0;
    }
    // On failure got is 0 and the instance is marked ended, so the pointer is not read.
    return m_samples.begin();
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& config, void* dst, int bytes) {
    // Each 16-bit sample takes two bytes, so an odd last byte of bytes is left out of the mix.
    const int samples = bytes / 2;
    beginMix(bytes, samples);
    int* acc = m_accumulator.begin();
    for (int i = 0; i < m_playing.size(); ++i) {
        AudioClipInstance& instance = m_playing[i];
        if (instance.ended)
            continue;
        const int gain = gainOf(instance.volume, 4096.0f, m_trackVolumes[instance.track], MAX_GAIN_16);
        // A mono clip on a stereo output supplies half as many samples, each written to both
        // channels.
        const bool duplicate = config.channels == 2 && instance.clip->channels() == 1;
        int got;
        // With bytes of 4096 the output holds 2048 samples; a mono clip is asked for 2048 bytes,
        // which is 1024 samples, each landing in two slots.
        const unsigned char* src = fetch(instance, duplicate ? bytes / 2 : bytes, &got);
        // The fetch happens even at zero gain, so a muted clip still moves through its data.
        if (gain <= 0)
            continue;
        const int count = got / 2;
        if (duplicate) {
            for (int k = 0; k < count; ++k) {
                const int v = (sample16(src, k) * gain) >> 12;
                acc[2 * k] += v;
                acc[2 * k + 1] += v;
            }
        } else if (gain <= INT16_MAX) {
            addScaled16(acc, src, count, int16_t(gain));
        } else {
            for (int k = 0; k < count; ++k)
                acc[k] += (sample16(src, k) * gain) >> 12;
        }
    }
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (int k = 0; k < samples; ++k) {
        const int v = acc[k];
        // Clamps the sum of all clips to the int16 range.
        const int16_t s = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        memcpy(out + 2 * k, &s, 2);
    }
    // Moves on the mix position that new instances are stamped with.
    m_mixed += bytes;
}

// Eight-bit samples are unsigned around 128: they are centered, scaled by gain / 256 and
// re-centered. No mono-to-stereo widening happens here.
void AudioMixer::mixUnlimited8(const AudioConfiguration&, void* dst, int bytes) {
    beginMix(bytes, bytes);
    int* acc = m_accumulator.begin();
    for (int i = 0; i < m_playing.size(); ++i) {
        AudioClipInstance& instance = m_playing[i];
        if (instance.ended)
            continue;
        const int gain = gainOf(instance.volume, 256.0f, m_trackVolumes[instance.track], MAX_GAIN_8);
        int got;
        const unsigned char* src = fetch(instance, bytes, &got);
        if (gain <= 0)
            continue;
        // A sample of 192 at volume 0.5 gets gain 128 and adds (64 × 128) >> 8 = 32, so on its own
        // it leaves 160.
        for (int k = 0; k < got; ++k)
            acc[k] += ((int(src[k]) - 128) * gain) >> 8;
    }
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (int k = 0; k < bytes; ++k) {
        const int v = acc[k] + 128;
        out[k] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    m_mixed += bytes;
}

} // namespace audio
