/*
 * Tests a download that reads an HTTP file with net::HttpFileInputStream and writes it with
 * io::AppDataOutputStream under a temporary root, run on a lang::Thread that is never joined. The
 * worker calls loadOnline, which stores the file and then records STATUS_DONE or STATUS_FAILED
 * with the exception's message under a mutex. The test thread polls that status through
 * waitForEnd. The fixture points the data root at a TempDir and shortens the socket time-out for
 * each test, and puts both back afterwards.
 */
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Functor.h>
#include <lang/Mutex.h>
#include <lang/String.h>
#include <lang/Thread.h>
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>

#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackHttpServer;

// The shape of the game's level download: run on a thread nobody joins, it
// stores the file in the user's folder and reports through a guarded status.
class LevelDownload {
public:
    enum Status { STATUS_RUNNING, STATUS_DONE, STATUS_FAILED };

    // Any lang::Exception from the download or the write becomes STATUS_FAILED with its formatted
    // message; on success the error is left empty.
    void loadOnline(lang::String url, lang::String fileName) {
        try {
            store(url, fileName);
            finish(STATUS_DONE, lang::String());
        } catch (const lang::Exception& e) {
            finish(STATUS_FAILED, e.getMessage().format());
        }
    }

    // Polls the way the game's script does; STATUS_RUNNING when the download hangs.
    Status waitForEnd(std::string& error) {
        Status status = STATUS_RUNNING;
        testsupport::waitUntil([&] {
            // The worker writes status and error together under the same mutex, so both are copied
            // inside one lock to see a matching pair.
            m_mutex.lock();
            status = m_status;
            error = m_error.c_str();
            m_mutex.unlock();
            return status != STATUS_RUNNING;
        });
        return status;
    }

private:
    lang::Mutex m_mutex;
    Status m_status = STATUS_RUNNING;
    lang::String m_error;

    // Both streams are closed on return, before the status says done.
    static void store(const lang::String& url, const lang::String& fileName) {
        net::HttpFileInputStream in(url);
        // The buffer is sized from available() and filled by one read; only the count that read
        // returns is written.
        std::vector<char> level(in.available());
        int size = in.read(level.data(), static_cast<int>(level.size()));
        // The output file is opened only after the read has succeeded, so a download that throws
        // earlier, like the 500 reply below, creates no file.
        io::AppDataOutputStream out(fileName);
        out.write(level.data(), size);
    }

    void finish(Status status, const lang::String& error) {
        m_mutex.lock();
        m_status = status;
        m_error = error;
        m_mutex.unlock();
    }
};

// Binds a member function of LevelDownload to an object pointer and two string arguments, so the
// thread can run loadOnline(url, fileName).
typedef lang::Func3<void, void (LevelDownload::*)(lang::String, lang::String), LevelDownload*, lang::String,
                    lang::String>
    DownloadCall;

void startDownload(LevelDownload& download, const std::string& url, const char* fileName) {
    // The download is passed by pointer, so it must outlive the thread; the fixture member does,
    // for the whole test.
    lang::Thread thread(
        lang::Functor(new DownloadCall(&LevelDownload::loadOnline, &download, url.c_str(), lang::String(fileName))),
        false);
}

class LevelDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::InetSocket::setTimeout(2000);
        io::AppDataOutputStream::setRootPath(m_documents.path().c_str());
    }
    void TearDown() override {
        io::AppDataOutputStream::setRootPath("");
        net::InetSocket::setTimeout(10000);
    }

    testsupport::TempDir m_documents;
    LoopbackHttpServer m_server;
    LevelDownload m_download;
};

TEST_F(LevelDownloadTest, StoresTheLevelByteForByte) {
    std::string level(64 * 1024, '\0');
    // A fixed start value makes the content the same on every run, while the recurrence varies the
    // bytes so that any byte lost or changed fails the comparison.
    unsigned state = 12345;
    for (char& c : level)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    m_server.push(LoopbackHttpServer::ok(level));

    startDownload(m_download, m_server.url("/levels/day.lua"), "level-7.lua");

    std::string error;
    ASSERT_EQ(m_download.waitForEnd(error), LevelDownload::STATUS_DONE) << error;
    EXPECT_TRUE(testsupport::TempDir::read(m_documents.file("level-7.lua")) == level);
}

TEST_F(LevelDownloadTest, FailureIsReportedAndStoresNothing) {
    // whole sends this text as the entire response, so the stream sees a 500 status; the error
    // must name the status and the URL.
    m_server.push(LoopbackHttpServer::whole("HTTP/1.1 500 Oops\r\n\r\n"));
    const std::string url = m_server.url("/levels/day.lua");

    startDownload(m_download, url, "level-7.lua");

    std::string error;
    ASSERT_EQ(m_download.waitForEnd(error), LevelDownload::STATUS_FAILED);
    EXPECT_EQ(error, "HTTP status 500 from " + url);
    EXPECT_FALSE(std::filesystem::exists(m_documents.file("level-7.lua")));
}

} // namespace
