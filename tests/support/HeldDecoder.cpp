/*
 * Blocks film decoder threads at a pf::Movie hook, the probe hook or the packet hook, until
 * release() sets the shared flag and wakes them. All state is file-level under one mutex and is
 * reset by the constructor. The first g_passing calls from other threads go through, later ones
 * wait up to HANG_SECONDS. A call on the maker's thread, and packets read while the probe is held,
 * are noted so that waitForHold() can report them.
 */
#include "support/HeldDecoder.h"
#include "support/WaitUntil.h"

#include <pf/Movie.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

namespace {

std::mutex g_mutex;
std::condition_variable g_released;
int g_passing = 0;
bool g_release = true;
bool g_holding = false;
bool g_timedOut = false;
std::thread::id g_maker;
bool g_reachedOnMaker = false;
bool g_wentPast = false;

// The decoders' hook stays set after the release: a film that still decodes
// may be calling it.
void hold() {
    std::unique_lock<std::mutex> lock(g_mutex);
    // Waiting on the maker's thread would block the only thread that could release, so the call is
    // only noted.
    if (std::this_thread::get_id() == g_maker) {
        g_reachedOnMaker = true;
        return;
    }
    if (g_passing > 0) {
        --g_passing;
        return;
    }
    // After a release g_release is true, so a late caller neither marks itself holding nor waits,
    // as the predicate already holds.
    g_holding = !g_release;
    // The predicate copes with spurious wakeups; a false result means HANG_SECONDS passed without
    // a release.
    if (!g_released.wait_for(lock, std::chrono::seconds(HANG_SECONDS), [] { return g_release; }))
        g_timedOut = true;
    g_holding = false;
}

void holdPacket(std::int64_t) { hold(); }

// The packet hook while the probe's holds: a decoder that reads packets went past it.
void passed(std::int64_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Packets read after the release are ordinary and leave the flag alone.
    g_wentPast = g_wentPast || !g_release;
}

} // namespace

HeldDecoder::HeldDecoder(int passing, Stage stage) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_passing = passing;
        g_release = false;
        g_holding = false;
        g_timedOut = false;
        g_maker = std::this_thread::get_id();
        g_reachedOnMaker = false;
        g_wentPast = false;
    }
    pf::Movie::setProbeHook(stage == STAGE_PROBE ? &hold : nullptr);
    // While the probe is held, the packet hook is passed, which catches a decoder reading packets
    // without probing first.
    pf::Movie::setPacketHook(stage == STAGE_PACKETS ? &holdPacket : &passed);
}

HeldDecoder::~HeldDecoder() { release(); }

void HeldDecoder::release() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_release = true;
    g_released.notify_all();
}

bool HeldDecoder::holding() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_holding;
}

bool HeldDecoder::timedOut() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_timedOut;
}

bool HeldDecoder::reachedOnItsMaker() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reachedOnMaker;
}

std::string HeldDecoder::waitForHold() const {
    std::string instead;
    const bool came = waitUntil([&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_wentPast)
            instead = "a decoder read the film's packets without calling the probe's hook";
        else if (g_reachedOnMaker)
            instead = "the stage was reached on the thread that made the hold";
        // Stops at the first decoder held or the first problem found; instead then names the
        // problem.
        return g_holding || !instead.empty();
    });
    return came ? instead : "no decoder was held in " + std::to_string(HANG_SECONDS) + " s";
}

} // namespace testsupport
