#pragma once

#include <audio/AudioClipInstance.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace audio {

class AudioBufferPump;
class AudioClip;
struct AudioConfiguration;

// Software mixer of clip occurrences on eight tracks, each track with a volume
// and a limit on its live occurrences. No resampling or conversion: clip bytes
// are taken as samples of the output format, except that a mono clip on a
// stereo 16-bit output goes to both channels.
// The main thread plays, stops and sets volumes; one mixing thread calls the
// mix operations. The mutex guards list membership; the mix sums without it.
// Operations naming a track outside 0..7 throw lang::Exception
// "Track {0} out of bounds! Range [0-{1}]".
class AudioMixer : public lang::Object {
public:
    enum { TRACK_COUNT = 8 };

    AudioMixer();
    ~AudioMixer() override;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Starts and stops the buffer pump with the mixer; not owned alone: the
    // mixer keeps a reference. Call from the thread that starts the mixer.
    void setBufferPump(AudioBufferPump* pump);

    void start();
    // Ends the occurrences that do not loop.
    void stop();

    // Called on the thread that plays, after each occurrence that playClip
    // adds, so a waiting mixing thread can wake for it.
    void setPlayListener(std::function<void()> listener);
    // Whether no occurrence is live: every mix gives silence until the next play.
    bool isSilent();

    // Returns the new occurrence's id, or -1 when the mixer is stopped or the
    // track's limit is reached (then no id is used). volume is not clamped.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    void stopClip(AudioClip* clip);
    void stopClips();
    bool isClipPlaying(int id);
    bool isClipPlaying(AudioClip* clip);
    void setClipVolume(int id, float volume);
    // Bytes mixed since the start before the live occurrence id was first
    // mixed; -1 until then, and once it has ended.
    std::int64_t startOf(int id);
    // The volume of the clip's first live occurrence; -1 when none plays.
    float getClipVolume(AudioClip* clip);
    int getPlayingClipCount(int track);
    float getTrackVolume(int track) const;
    // Clamped to [0, 1].
    void setTrackVolume(float volume, int track);
    // Compared unsigned: a negative limit means none.
    void setClipCountLimit(int track, int limit);

    // Write exactly bytes of mixed PCM (a whole number of frames) to dst.
    // An occurrence whose clip throws is ended; the mix goes on without it.
    void mixUnlimited16(const AudioConfiguration& config, void* dst, int bytes);
    void mixUnlimited8(const AudioConfiguration& config, void* dst, int bytes);

    // Moves the pending occurrences to the playing list and drops ended ones.
    void flushQueueAndRemoveEndedClips();

    // Whether clips of the layout clip play as they are on an output of the
    // layout output: the same bits and rate, and the same channels or a mono
    // clip on a stereo 16-bit output.
    static bool plays(const AudioConfiguration& output, const AudioConfiguration& clip);

private:
    lang::Ptr<AudioBufferPump> m_pump;
    lang::Mutex m_mutex;
    std::atomic<float> m_trackVolumes[TRACK_COUNT];
    std::atomic<int> m_clipCountLimits[TRACK_COUNT];
    lang::Array<unsigned char> m_samples;
    lang::Array<int> m_accumulator;
    lang::Array<AudioClipInstance> m_playing;
    lang::Array<AudioClipInstance> m_pending;
    int m_nextId;
    std::atomic<bool> m_started;
    // Bytes mixed since the start; the mixing thread's.
    std::int64_t m_mixed = 0;
    std::function<void()> m_playListener;

    static void checkTrack(int track);
    // The clip's first instance that has not ended, or null; under the lock.
    AudioClipInstance* liveInstance(AudioClip* clip);
    // Sizes the scratch arrays, zeroes the first samples accumulator entries
    // and brings the lists up to date.
    void beginMix(int bytes, int samples);
    // The instance's next bytes (their number in *got): where they lie in an
    // in-memory clip, else fetched into the sample scratch. A clip that throws
    // ends its instance and gives nothing.
    const unsigned char* fetch(AudioClipInstance& instance, int count, int* got);
};

} // namespace audio
