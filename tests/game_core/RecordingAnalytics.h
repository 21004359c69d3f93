#pragma once

#include <gamecore/AnalyticsClient.h>
#include <gamecore/GameFlurry.h>

#include <string>
#include <vector>

// An analytics client that keeps what it gets as text: the session calls
// (the key, then the switches) and the events, "name" or
// "name {key=value, ...}". Installed for as long as it lives.
class RecordingAnalytics : public gamecore::AnalyticsClient {
public:
    RecordingAnalytics() { gamecore::GameFlurry::setClient(this); }
    ~RecordingAnalytics() override { gamecore::GameFlurry::setClient(nullptr); }

    void startSession(const lang::String& key) override { sessions.push_back(key.c_str()); }
    void setSessionReportsOnClose(bool send) override {
        sessions.push_back(send ? "reports on close" : "no reports on close");
    }
    void setSessionReportsOnPause(bool send) override {
        sessions.push_back(send ? "reports on pause" : "no reports on pause");
    }

    void logEvent(const lang::String& name) override { events.push_back(name.c_str()); }

    void logEvent(const lang::String& name, const lang::Array<lang::String>& names,
                  const lang::Array<lang::String>& values) override {
        std::string line = std::string(name.c_str()) + " {";
        for (int i = 0; i < names.size(); ++i)
            line += std::string(i ? ", " : "") + names[i].c_str() + "=" + values[i].c_str();
        events.push_back(line + "}");
    }

    std::vector<std::string> sessions;
    std::vector<std::string> events;
};
