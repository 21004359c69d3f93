#pragma once

namespace gamecore {

// The banner-ad switch that the scripts' "enableiAds" and "disableiAds" turn.
// Main thread only.
class AdSwitch {
public:
    // What the switch hands itself to while it lives (the game object).
    class Holder {
    public:
        // The switch, or null once it goes. Not owned.
        virtual void prepareiAd(AdSwitch* ads) = 0;

    protected:
        ~Holder() = default;
    };

    virtual void enableAds() = 0;
    virtual void disableAds() = 0;

protected:
    ~AdSwitch() = default;
};

} // namespace gamecore
