#pragma once

#include <gamecore/AnalyticsClient.h>

namespace gamecore {

// The analytics client of this system: appends one line of JSON per call to
// a file, {"session":"start"} for a session and {"event":NAME} or
// {"event":NAME,"params":{NAME:VALUE,...}} for an event. Texts are written as
// JSON strings, with bytes that are no UTF-8 as U+FFFD. The application key is
// never written. The file is opened as the user's files are: a link is not
// followed, and what stands in its place and is no regular file (a link, a
// folder, a pipe) is set aside (gamecrypt::UnreadableFiles, one line on
// standard error) for a new file. A file that cannot be opened or written
// loses the lines without a word: analytics never stops the game.
class JsonLinesAnalytics : public AnalyticsClient {
public:
    // Appends to the file, creating it when missing.
    explicit JsonLinesAnalytics(const lang::String& path);
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void startSession(const lang::String& key) override;
    // It writes no session reports: each call is its own line.
    void setSessionReportsOnClose(bool) override {}
    void setSessionReportsOnPause(bool) override {}
    void logEvent(const lang::String& name) override;
    void logEvent(const lang::String& name, const lang::Array<lang::String>& names,
                  const lang::Array<lang::String>& values) override;

private:
    int m_fd;

    void writeLine(const lang::String& line);
};

} // namespace gamecore
