#pragma once

#include <lang/String.h>

namespace gamecore {

// A banner of the ad network. Once made it asks for ads by itself and tells
// its listener, on the main thread between frames, when an ad arrived, when
// none came, and when the player opens an ad (an ad action) and closes it.
class AdBanner {
public:
    class Listener {
    public:
        virtual void bannerDidLoadAd() = 0;
        virtual void bannerDidFailToReceiveAd(const lang::String& error) = 0;
        // true lets the action begin.
        virtual bool bannerActionShouldBegin(bool willLeaveApplication) = 0;
        virtual void bannerActionDidFinish() = 0;

    protected:
        virtual ~Listener() {}
    };

    virtual ~AdBanner() {}

    // The listener told from now on; null tells nobody. Not owned.
    virtual void setListener(Listener* listener) = 0;
    // Whether the banner holds an ad it can show.
    virtual bool isBannerLoaded() const = 0;
    // In points.
    virtual float height() const = 0;
};

} // namespace gamecore
