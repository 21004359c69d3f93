/*
 * Keeps the process-wide PlatformHost that get hands out, falling back to a built-in host that
 * shows nothing and reads a steady clock when none is set or null is passed.
 */
#include <pf/PlatformHost.h>

#include <chrono>

namespace pf {

namespace {

// Without a shell nothing can be put in front of the player.
class NoHost final : public PlatformHost {
public:
    // Each request to show something fails or does nothing, and the screen measures 0 by 0.
    int runAlert(const lang::String&, const lang::String&, const char* const*, int) override { return -1; }
    bool presentMovie(VideoPlayerDelegate*, const lang::String&) override { return false; }
    void dismissMovie(VideoPlayerDelegate*) override {}
    void restoreStatusBarOrientation() override {}
    int screenWidth() const override { return 0; }
    int screenHeight() const override { return 0; }
    // Steady clock: it never goes back, but its zero has no relation to wall time.
    std::int64_t nowMicros() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool isClockVirtual() const override { return false; }
};

NoHost sg_noHost;
PlatformHost* sg_host = &sg_noHost;

} // namespace

PlatformHost& PlatformHost::get() { return *sg_host; }

// A null host puts the built-in one back, so get never returns through a null pointer.
void PlatformHost::set(PlatformHost* host) { sg_host = host ? host : &sg_noHost; }

} // namespace pf
