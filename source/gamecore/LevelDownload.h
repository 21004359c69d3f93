#pragma once

#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <functional>
#include <memory>

namespace lang {
class Thread;
}

namespace net {
class Cancellation;
}

namespace gamecore {

// The level-load status that "loadLevelFile" sets and "getLoadStatus"
// reports, and the thread that downloads a level from the level server with
// the level text it hands to "loadLevel". The thread shares them through a
// locked record that it holds by counted reference, and holds the lock only
// while it copies fields. Each new outcome (a download started, a level read
// on the main thread) cancels the download under way and waits for its
// thread, and only the newest request publishes. Main thread only.
class LevelDownload {
public:
    // The largest reply to a level query, in bytes; a level file keeps to
    // GameLimits::MAX_LEVEL_FILE, whatever its source.
    static int const MAX_REPLY = 64 * 1024;

    // What "getLoadStatus" reports.
    struct Status {
        // 0 while a download runs, 1 read from the game data, 2 from the
        // user's folder, 3 downloaded, -1 when every source failed.
        int status = 0;
        // The level server's reply (LevelServerReply), cleared when a
        // download starts.
        int error = 0;
        int secondsToNext = -1;
        lang::String url;
        lang::String today;
        lang::String errorMessage;
        lang::String playerId;
    };

    // Copies the bundle data key for the download thread.
    explicit LevelDownload(const lang::Array<unsigned char>& key);
    // Cancels the download under way and waits for its thread.
    ~LevelDownload();

    LevelDownload(const LevelDownload&) = delete;
    LevelDownload& operator=(const LevelDownload&) = delete;

    // The outcome of a load on the main thread: status 1 or 2 for a level
    // read locally (which the caller holds), or -1; keptPath is the level's
    // file in the user's folder, for 2. Cancels the download under way and
    // drops its text.
    void finish(int outcome, const lang::String& keptPath = lang::String());

    // Cancels the download under way, sets status 0 with the server's fields
    // cleared and no level text, and starts a thread that fetches the reply
    // to queryUrl, publishes its fields, fetches the level at its "url",
    // checks it (LevelFile::read, on an interpreter of its own), writes the
    // file as it came to filePath (atomically), and publishes status 3 with
    // the text; any failure publishes -1. Throws lang::Exception when no
    // thread can be started.
    void start(const lang::String& queryUrl, const lang::String& filePath);

    Status status() const;

    // Waits for the download under way, if any, to publish its outcome.
    void wait();

    // Hands the level over for "loadLevel": text becomes the downloaded
    // text (none for a level read on the main thread), leaving none, and
    // name the address it came from. False when no level was fetched since
    // the last hand-over.
    bool takeLevel(lang::Array<unsigned char>& text, lang::String& name);

    // The level handed over last was refused: its file in the user's folder
    // (read from there or stored by the download), if it has one, is set
    // aside (setAside). Nothing once a request started.
    void setAsideRefused();

    // A level file of the user's folder that was refused for the reason
    // given goes out of the way, so that the next request asks the level
    // server: it is renamed to path + ".refused", replacing an earlier file
    // of that name, or, when that cannot be done (a folder of that name), it
    // is removed. Says on standard error what became of it.
    static void setAside(const lang::String& path, const lang::String& reason);

    // For tests: called on the download thread once a downloaded level has
    // passed its check, before it is stored, with the request's cancellation.
    // Set before start.
    void setCheckedHook(std::function<void(const net::Cancellation&)> hook);

private:
    struct Shared;
    class Job;

    lang::Ptr<Shared> m_shared;
    lang::Ptr<Job> m_job;
    std::unique_ptr<lang::Thread> m_thread;
    std::function<void(const net::Cancellation&)> m_checkedHook;
    // The user's-folder file of the level handed over last; empty for none.
    lang::String m_handedOver;

    // Makes the running download's results stale, cancels it and waits for
    // its thread; returns the new request's generation.
    unsigned supersede();
};

} // namespace gamecore
