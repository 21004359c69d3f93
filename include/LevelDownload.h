#pragma once

#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <memory>

namespace lang {
class Thread;
}

// The level-load status that "loadLevelFile" sets and "getLoadStatus"
// reports, and the thread that downloads a level from the level server with
// the level text it hands to "loadLevel". The thread shares them through a
// locked record that it holds by counted reference, and holds the lock only
// while it copies fields. Each new outcome (a download started, a level read
// on the main thread) cancels the download under way and waits for its
// thread, and only the newest request publishes. Main thread only.
class LevelDownload {
public:
    // The largest reply to a level query and the largest level file, in bytes.
    static int const MAX_REPLY = 64 * 1024;
    static int const MAX_LEVEL = 8 * 1024 * 1024;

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
    // read locally (which the caller holds), or -1. Cancels the download under
    // way and drops its text.
    void finish(int outcome);

    // Cancels the download under way, sets status 0 with the server's fields
    // cleared and no level text, and starts a thread that fetches the reply
    // to queryUrl, publishes its fields, fetches the level at its "url",
    // checks it (LevelFile::read, on an interpreter of its own), writes the
    // file as it came to filePath (atomically), and publishes status 3 with
    // the text; any failure publishes -1. Throws lang::Exception when no
    // thread can be started.
    void start(const lang::String& queryUrl, const lang::String& filePath);

    Status status() const;

    // Hands the level text over, leaving none.
    void takeText(lang::Array<unsigned char>& text);

private:
    struct Shared;
    class Job;

    lang::Ptr<Shared> m_shared;
    lang::Ptr<Job> m_job;
    std::unique_ptr<lang::Thread> m_thread;

    // Makes the running download's results stale, cancels it and waits for
    // its thread; returns the new request's generation.
    unsigned supersede();
};
