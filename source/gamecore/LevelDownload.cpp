/*
 * Runs level downloads on a worker thread and hands their results to the main thread. Each start
 * raises a generation counter in a locked Shared record, cancels and joins the previous Job's
 * thread, and launches a new Job that holds the record by counted reference. A Job's publish
 * writes only while its generation is still the newest, so a superseded job's late results vanish.
 * The Job fetches the server reply and publishes its fields, then fetches the level, checks it on
 * an interpreter of its own, stores the file, and publishes status 3 with the text, or -1 on any
 * exception. The main thread polls status and takes the text once with takeLevel.
 */
#include "LevelDownload.h"

#include "GameLimits.h"
#include "LevelFile.h"
#include "LevelServerReply.h"
#include <gamecrypt/CipherKey.h>

#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Functor.h>
#include <lang/Mutex.h>
#include <lang/Thread.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <net/Cancellation.h>
#include <net/HttpFileInputStream.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>

namespace gamecore {

// What the main thread and the download thread share; every field but the
// key, which nobody changes, only under the lock.
struct LevelDownload::Shared : public lang::Object {
    // Mutable so that the const status() can take it.
    mutable lang::Mutex lock;
    Status status;
    lang::Array<unsigned char> text;
    // The address the text came from.
    lang::String name;
    // A level was fetched and not yet handed over; the user's-folder file it
    // came from or went to.
    bool fetched = false;
    lang::String keptPath;
    // Of the newest request; a job of another publishes nothing.
    unsigned generation = 0;
    // Filled once by the constructor before any thread starts, which is why the download thread
    // reads it without the lock.
    gamecrypt::CipherKey key;
};

// One request, run once on its own thread.
class LevelDownload::Job : public lang::Object {
public:
    // Each job gets its own cancellation, so cancelling one request never marks the next; the hook
    // is copied here, so a hook set after start reaches only later requests.
    Job(Shared* shared, unsigned generation, const lang::String& queryUrl, const lang::String& filePath,
        const std::function<void(const net::Cancellation&)>& checkedHook)
        : m_shared(shared), m_cancellation(new net::Cancellation), m_generation(generation), m_queryUrl(queryUrl),
          m_filePath(filePath), m_checkedHook(checkedHook) {}

    // Any thread.
    void cancel() { m_cancellation->cancel(); }

    // The thread's call: nothing leaves it.
    void run() {
        lang::Debug::printf("Trying to load level: %s\n", m_queryUrl.c_str());
        // Both exception families are caught so that every failure, from the network, the reply,
        // the decryption or the check, ends as -1 rather than leaving the thread.
        try {
            download();
        } catch (const lang::Throwable& e) {
            lang::Debug::printf("Level download failed: %s\n", e.getMessage().format().c_str());
            // fail goes through publish, so a superseded job's failure is dropped and does not
            // overwrite the newer request's status.
            fail();
        } catch (const std::exception& e) {
            lang::Debug::printf("Level download failed: %s\n", e.what());
            fail();
        }
    }

private:
    lang::Ptr<Shared> m_shared;
    lang::Ptr<net::Cancellation> m_cancellation;
    unsigned m_generation;
    lang::String m_queryUrl;
    lang::String m_filePath;
    std::function<void(const net::Cancellation&)> m_checkedHook;

    void download() {
        lang::Array<unsigned char> bytes;
        // bytes is reused for the level file below; fetch clears it before filling.
        fetch(m_queryUrl, MAX_REPLY, bytes);
        // %.*s prints exactly size bytes, since the body carries no terminating zero.
        lang::Debug::printf("Got response: %.*s\n", bytes.size(), reinterpret_cast<const char*>(bytes.begin()));
        const LevelServerReply reply =
            LevelServerReply::parse(reinterpret_cast<const char*>(bytes.begin()), bytes.size());
        // The server's fields go out before the level is fetched, so status() can already show
        // error or secondsToNext while status is still 0.
        publish([&](Shared& shared) {
            shared.status.url = reply.url;
            shared.status.today = reply.today;
            shared.status.secondsToNext = reply.secondsToNext;
            shared.status.error = reply.error;
            shared.status.errorMessage = reply.errorMessage;
            shared.status.playerId = reply.playerId;
        });

        // levelUrl throws for a reported error, a missing url or a non-http address; run then
        // publishes -1, with the fields above already published.
        const lang::String levelUrl = reply.levelUrl();
        fetch(levelUrl, GameLimits::MAX_LEVEL_FILE, bytes);
        io::ByteArrayInputStream in(bytes.begin(), bytes.size());
        lang::Array<unsigned char> text;
        // The game's interpreter belongs to the main thread: the level is
        // checked on one of the download's own and run again when it is loaded.
        lua::LuaState state;
        lua::LuaTable check(&state);
        // The level runs into a throwaway table only to be checked; only the decrypted text is
        // kept. A level that fails the check throws here, before anything is stored.
        LevelFile::read(in, levelUrl, m_shared->key, check, text);
        if (m_checkedHook)
            m_checkedHook(*m_cancellation);
        // Storing comes after the check, so a refused level never reaches filePath; a failed store
        // still delivers the level, just with no kept path.
        const bool stored = store(bytes);
        publish([&](Shared& shared) {
            // Status 3, the text and fetched change under one lock, so takeLevel never sees some
            // of them without the others.
            shared.status.status = 3;
            shared.text = text;
            shared.name = levelUrl;
            shared.fetched = true;
            // An empty keptPath makes setAsideRefused do nothing for this level.
            shared.keptPath = stored ? m_filePath : lang::String();
        });
    }

    void fail() {
        publish([](Shared& shared) { shared.status.status = -1; });
    }

    // The whole body, within limit bytes.
    void fetch(const lang::String& url, int limit, lang::Array<unsigned char>& body) {
        net::HttpFileInputStream in(url, limit, m_cancellation);
        body.clear();
        unsigned char buffer[16 * 1024];
        // A read of 0 or less ends the loop; each chunk of up to 16 KiB is appended by growing
        // body and copying the chunk in after the old end.
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;) {
            const int size = body.size();
            body.resize(size + n);
            std::memcpy(body.begin() + size, buffer, n);
        }
    }

    // The level file as it came, for the next load of the same level; true
    // when it is stored. A cancelled request writes nothing.
    bool store(const lang::Array<unsigned char>& file) {
        // Checked here as well because the checked hook may have cancelled the request.
        if (m_cancellation->cancelled())
            return false;
        try {
            io::AtomicFileOutputStream out(m_filePath);
            out.write(file.begin(), file.size());
            out.commit();
            return true;
        } catch (const io::IOException&) {
            lang::Debug::printf("Saving level locally failed\n");
            return false;
        }
    }

    template <class Change>
    void publish(Change change) {
        std::lock_guard<lang::Mutex> guard(m_shared->lock);
        // The check and the change share one lock with supersede's increment, so a superseding
        // call either comes first and the change is discarded, or waits until the whole change is
        // done.
        if (m_shared->generation == m_generation)
            change(*m_shared);
    }
};

LevelDownload::LevelDownload(const lang::Array<unsigned char>& key) : m_shared(new Shared) {
    m_shared->key.resize(key.size());
    for (int i = 0; i < key.size(); ++i)
        m_shared->key[i] = key[i];
}

LevelDownload::~LevelDownload() { supersede(); }

// The counter rises before the cancel and the join, so from here on every publish of the old job
// is discarded, even one that races the join.
unsigned LevelDownload::supersede() {
    // Cleared first so that setAsideRefused does nothing once a new request or outcome begins.
    m_handedOver = lang::String();
    unsigned generation;
    {
        std::lock_guard<lang::Mutex> guard(m_shared->lock);
        generation = ++m_shared->generation;
    }
    if (m_job) {
        m_job->cancel();
        // Cancel comes before the join so the job can see it while it still runs; the reset then
        // blocks until run returns.
        m_thread.reset();
        m_job = nullptr;
    }
    return generation;
}

// Superseding first keeps any late job from publishing over this outcome. fetched is true for 1
// and 2, so takeLevel then returns true with empty text and hands over keptPath; for -1 it returns
// false.
void LevelDownload::finish(int outcome, const lang::String& keptPath) {
    supersede();
    std::lock_guard<lang::Mutex> guard(m_shared->lock);
    m_shared->status.status = outcome;
    m_shared->text.clear();
    m_shared->fetched = outcome > 0;
    m_shared->keptPath = keptPath;
}

void LevelDownload::start(const lang::String& queryUrl, const lang::String& filePath) {
    const unsigned generation = supersede();
    {
        std::lock_guard<lang::Mutex> guard(m_shared->lock);
        // A default Status resets every server field (error 0, secondsToNext -1) and sets status
        // 0.
        m_shared->status = Status();
        m_shared->text.clear();
        m_shared->fetched = false;
        m_shared->keptPath = lang::String();
    }
    lang::Ptr<Job> job = new Job(m_shared, generation, queryUrl, filePath, m_checkedHook);
    // The bound call holds the job, and through it the shared record, by
    // counted reference.
    typedef lang::Func1<void, void (Job::*)(), lang::Ptr<Job>> Call;
    m_thread.reset(new lang::Thread(lang::Functor(new Call(&Job::run, job)), true));
    // m_job is set only once the thread exists, so supersede cancels and joins only a job that was
    // started.
    m_job = job;
}

void LevelDownload::wait() {
    // The thread is made to be joined: its end is the wait.
    m_thread.reset();
    m_job = nullptr;
}

LevelDownload::Status LevelDownload::status() const {
    std::lock_guard<lang::Mutex> guard(m_shared->lock);
    return m_shared->status;
}

// The text is handed out and cleared even when nothing was fetched. Since fetched is cleared, a
// second call returns false.
bool LevelDownload::takeLevel(lang::Array<unsigned char>& text, lang::String& name) {
    std::lock_guard<lang::Mutex> guard(m_shared->lock);
    text = m_shared->text;
    name = m_shared->name;
    m_shared->text.clear();
    if (!m_shared->fetched)
        return false;
    m_shared->fetched = false;
    // Remembered so setAsideRefused can move this file if the scripts refuse the level.
    m_handedOver = m_shared->keptPath;
    return true;
}

void LevelDownload::setAsideRefused() {
    if (m_handedOver.length() == 0)
        return;
    setAside(m_handedOver, "the game's scripts refused it");
    m_handedOver = lang::String();
}

void LevelDownload::setAside(const lang::String& path, const lang::String& reason) {
    const lang::String aside = path + ".refused";
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        lang::Debug::report("Level %s refused (%s): set aside as %s\n", path.c_str(), reason.c_str(), aside.c_str());
        return;
    }
    // errno is copied now because unlink below may overwrite it.
    const std::string renameError = std::strerror(errno);
    if (::unlink(path.c_str()) == 0) {
        lang::Debug::report("Level %s refused (%s): it cannot be set aside as %s (%s) and is removed\n", path.c_str(),
                            reason.c_str(), aside.c_str(), renameError.c_str());
        return;
    }
    lang::Debug::report("Level %s refused (%s): it can neither be set aside as %s (%s) nor removed (%s)\n",
                        path.c_str(), reason.c_str(), aside.c_str(), renameError.c_str(), std::strerror(errno));
}

// start copies the hook into each Job, so a change reaches only requests started after it.
void LevelDownload::setCheckedHook(std::function<void(const net::Cancellation&)> hook) {
    m_checkedHook = std::move(hook);
}

} // namespace gamecore
