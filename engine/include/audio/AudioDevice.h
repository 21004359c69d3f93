#pragma once

#include <lang/Object.h>

namespace audio {

struct AudioConfiguration;

// The sound device under an output: one source fed by a queue of six buffers.
// Everything above it (mixer, clips, feeder) works without a real one.
// Called by the main thread and the output's feeder, never at once (the
// feeder alone while it runs), except setGain from the main thread; open,
// and the end of a device never started, by the output's maker's thread.
class AudioDevice : public lang::Object {
public:
    enum { BUFFER_COUNT = 6 };

    // Opens the device for this layout. Throws lang::Exception when it can't.
    virtual void open(const AudioConfiguration& config) = 0;
    // Makes the source and its buffers, placed at the listener without
    // attenuation. Returns the largest gain the source accepts.
    virtual float start() = 0;
    virtual void setGain(float gain) = 0;
    // Copies bytes of PCM into the next free buffer and queues it.
    virtual void queue(const void* data, int bytes) = 0;
    // Buffers played and not yet unqueued, 0 to BUFFER_COUNT. While the
    // source is stopped every queued buffer counts as played, and play()
    // starts again from the head of the queue.
    virtual int processed() = 0;
    // Takes the first count played buffers off the queue, freeing them.
    virtual void unqueue(int count) = 0;
    // Bytes of the queue played, from its head (played buffers not yet
    // unqueued included): every queued byte while the source is stopped.
    virtual int playedBytes() = 0;
    virtual void play() = 0;
    // True when the source has run out of queued buffers (or never played).
    virtual bool isStopped() = 0;
    // Stops the source and deletes it with its buffers.
    virtual void stop() = 0;
    // Whether the device is gone (unplugged, its sound server's sink
    // removed): nothing queued is played, and start opens it again.
    virtual bool isLost() { return false; }
    // Whether the queue must be kept full while nothing plays: a device that
    // no one hears may run dry and be refilled when a clip starts.
    virtual bool needsSilence() const { return true; }
};

} // namespace audio
