#include <GameLimits.h>
#include <GameLua.h>
#include <LevelDownload.h>
#include <Particles.h>

#include <lang/Thread.h>
#include <lua/LuaLimits.h>
#include <net/Cancellation.h>
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>

#include "game_core/PhysicsFixture.h"
#include "support/CrowdedKeys.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingHost.h"
#include "support/RowName.h"
#include "support/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <future>
#include <string>

using gamecore::GameLua;
using gamecore::LevelDownload;
using gamecore::Particles;

using testsupport::LoopbackHttpServer;
using testsupport::TempDir;

namespace {

const std::string LEVEL_A = "theme = 'summer' world = {a1 = {name = 'a1', definition = 'wood', x = 1, y = 2, "
                            "angle = 0}, a2 = {name = 'a2', definition = 'wood', x = 3, y = 2, angle = 0}}";
const std::string LEVEL_B =
    "theme = 'winter' world = {b1 = {name = 'b1', definition = 'ice', x = 5, y = 2, angle = 0}}";

// A game object whose level server is a loopback server answering
// "/level?date=..." and serving levels by name.
class GameLuaLevels : public PhysicsFixture {
protected:
    GameLuaLevels() {
        net::InetSocket::setTimeout(testsupport::HANG_SECONDS * 1000);
        writeDataScript("scripts/blocks.lua", "wood = {density = 1}");
        run("scriptPath = 'scripts' levelURLbase = '" + server.url("/level?") +
            "' "
            "function build() "
            "    for _, o in _G.pairs(loadedObjects.world) do "
            "        createBox(o.name, '', o.x, o.y, 1, 1, 1, 0.5, 0, true, false, 0) "
            "    end "
            "end");
    }
    ~GameLuaLevels() override { net::InetSocket::setTimeout(10000); }

    // The server's reply to a level query that points at the level file of that name.
    LoopbackHttpServer::Reply query(const std::string& today, const std::string& levelFile) {
        return LoopbackHttpServer::ok("url," + server.url("/" + levelFile) + ",today," + today +
                                      ",seconds-to-next,3600,error,0,uid,p7,extra,ignored");
    }

    // The status fields as "getLoadStatus" reports them, in one line.
    std::string status() {
        return evaluate("(function() local s = getLoadStatus() "
                        "return 'status=' .. s.status .. ' url=' .. s.url .. ' today=' .. s.today .. "
                        "' timeToNext=' .. s.timeToNext .. ' error=' .. s.error .. ' errorMsg=' .. s.errorMsg .. "
                        "' uid=' .. s.uid end)()");
    }

    // Polls "getLoadStatus" as the game's scripts do until the fetch has
    // ended; 0 when it hangs.
    int finalStatus() {
        int value = 0;
        testsupport::waitUntil([&] { return (value = std::stoi(evaluate("getLoadStatus().status"))) != 0; });
        return value;
    }

    // The names in the game table, the bodies and the files of the user's folder.
    std::string gameState() {
        std::string snapshot = evaluate("(function() local keys = {} "
                                        "for k in _G.pairs(this) do keys[#keys + 1] = _G.tostring(k) end "
                                        "_G.table.sort(keys) return _G.table.concat(keys, ',') end)()");
        snapshot += "|" + evaluate("(function() local n = 0 for _ in _G.pairs(objects.world) do n = n + 1 end "
                                   "return n end)()");
        for (const auto& entry : std::filesystem::directory_iterator(user.path()))
            snapshot += "|" + entry.path().filename().string() + "=" + TempDir::read(entry.path().string());
        return snapshot;
    }

    bool userFileExists(const std::string& name) { return std::filesystem::exists(user.file(name)); }

    LoopbackHttpServer server;
};

enum Source { GAME_DATA, USER_FOLDER, LEVEL_SERVER };

struct SourceRow {
    const char* name;
    Source source;
    int status;
};

class GameLuaLevelSources : public GameLuaLevels, public testing::WithParamInterface<SourceRow> {};

TEST_P(GameLuaLevelSources, EachSourceGivesItsStatusAndTheLevel) {
    const std::string file = bundleEncrypted(LEVEL_A);
    switch (GetParam().source) {
    case GAME_DATA:
        data.write("levels/day1.lua", file);
        break;
    case USER_FOLDER:
        user.write("day1.lua", file);
        break;
    case LEVEL_SERVER:
        server.push(query("2010-12-24", "files/day1.lua"));
        server.push(LoopbackHttpServer::ok(file));
        break;
    }
    run("loadLevelFile('levels/day1', 'day1')");
    // Local sources answer before the call returns.
    if (GetParam().source != LEVEL_SERVER) {
        EXPECT_EQ(std::to_string(GetParam().status), evaluate("getLoadStatus().status"));
    }

    ASSERT_EQ(GetParam().status, finalStatus());
    run("loadLevel('day1')");
    EXPECT_EQ("summer wood 3", evaluate("loadedObjects.theme .. ' ' .. loadedObjects.world.a1.definition .. ' ' .. "
                                        "loadedObjects.world.a2.x"));
    if (GetParam().source == LEVEL_SERVER) {
        EXPECT_EQ(0u, server.request(0).find("GET /level?date=day1&version=1.1.1 HTTP/1.1\r\n"));
        EXPECT_EQ(0u, server.request(1).find("GET /files/day1.lua HTTP/1.1\r\n"));
        EXPECT_TRUE(TempDir::read(user.file("day1.lua")) == file) << "the copy holds the bytes served";
        EXPECT_EQ("status=3 url=" + server.url("/files/day1.lua") +
                      " today=2010-12-24 timeToNext=3600 error=0 errorMsg= uid=p7",
                  status());
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GameLuaLevelSources,
                         testing::Values(SourceRow{"GameData", GAME_DATA, 1}, SourceRow{"UserFolder", USER_FOLDER, 2},
                                         SourceRow{"LevelServer", LEVEL_SERVER, 3}),
                         testsupport::RowName());

TEST_F(GameLuaLevels, TheGameDataComesFirstThenTheUserFolder) {
    data.write("levels/day1.lua", bundleEncrypted(LEVEL_A));
    user.write("day1.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/day1', 'day1') loadLevel('')");
    EXPECT_EQ("1 summer", evaluate("getLoadStatus().status .. ' ' .. loadedObjects.theme"));

    run("loadLevelFile('levels/day2', 'day1') loadLevel('')");
    EXPECT_EQ("2 winter", evaluate("getLoadStatus().status .. ' ' .. loadedObjects.theme"));
}

struct ReplyRow {
    const char* name;
    // The reply to the query, {level} standing for the level file's URL.
    std::string reply;
    // What the level file's address serves, when it is asked.
    LoopbackHttpServer::Reply level;
    // getLoadStatus at the end, {level} as above.
    std::string status;
};

class GameLuaLevelReplies : public GameLuaLevels, public testing::WithParamInterface<ReplyRow> {};

std::string replaced(std::string text, const std::string& level) {
    for (size_t at; (at = text.find("{level}")) != std::string::npos;)
        text.replace(at, 7, level);
    return text;
}

TEST_P(GameLuaLevelReplies, FailAndKeepNothing) {
    const std::string level = server.url("/l.lua");
    server.push(LoopbackHttpServer::ok(replaced(GetParam().reply, level)));
    server.push(GetParam().level);
    // The level download keeps to its own limit, whatever the process-wide one.
    net::HttpFileInputStream::setBodyLimit(INT_MAX);

    run("loadLevelFile('levels/day1', 'day1')");
    const int outcome = finalStatus();
    net::HttpFileInputStream::setBodyLimit(4 << 20);

    EXPECT_EQ(replaced(GetParam().status, level), status());
    EXPECT_EQ(-1, outcome);
    EXPECT_FALSE(userFileExists("day1.lua"));
    EXPECT_TRUE(user.filesStartingWith("day1.lua.tmp").empty());
}

LoopbackHttpServer::Reply heldOpen(const std::string& bytes) {
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole(bytes);
    reply.holdOpen = true;
    return reply;
}

const std::string OK_REPLY = "url,{level},today,T,seconds-to-next,3600,error,0";

// The text with 'y' added up to size bytes.
std::string padded(const std::string& text, size_t size) { return text + std::string(size - text.size(), 'y'); }

const std::string OK_LEVEL_STATUS = "status=-1 url={level} today=T timeToNext=3600 error=0 errorMsg= uid=";

INSTANTIATE_TEST_SUITE_P(
    Levels, GameLuaLevelReplies,
    testing::Values(ReplyRow{"ThreeParts", "url,{level},today", LoopbackHttpServer::Reply(),
                             "status=-1 url= today= timeToNext=-1 error=0 errorMsg= uid="},
                    ReplyRow{"EmptyReply", "", LoopbackHttpServer::Reply(),
                             "status=-1 url= today= timeToNext=-1 error=0 errorMsg= uid="},
                    ReplyRow{"ServerError", "error,2,error-message,M", LoopbackHttpServer::Reply(),
                             "status=-1 url= today= timeToNext=-1 error=2 errorMsg=M uid="},
                    ReplyRow{"NoUrl", "today,T,error,0", LoopbackHttpServer::Reply(),
                             "status=-1 url= today=T timeToNext=-1 error=0 errorMsg= uid="},
                    ReplyRow{"UrlNotHttp", "url,file:///etc/passwd,error,0", LoopbackHttpServer::Reply(),
                             "status=-1 url=file:///etc/passwd today= timeToNext=-1 error=0 errorMsg= uid="},
                    ReplyRow{"LevelNotFound", OK_REPLY, LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\n\r\n"),
                             OK_LEVEL_STATUS},
                    ReplyRow{"LevelNotEncrypted", OK_REPLY, LoopbackHttpServer::ok(LEVEL_A), OK_LEVEL_STATUS},
                    ReplyRow{"LevelEmpty", OK_REPLY, LoopbackHttpServer::ok(""), OK_LEVEL_STATUS},
                    ReplyRow{"LevelCutShort", OK_REPLY,
                             LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"),
                             OK_LEVEL_STATUS},
                    // Refused from the header alone, with nothing allocated for it: a
                    // stream that waited for the body would wait for the time-out.
                    ReplyRow{"HugeContentLength", OK_REPLY,
                             heldOpen("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n"), OK_LEVEL_STATUS}),
    testsupport::RowName());

// Hostile level texts, served by every source in turn: each source must
// refuse them for the next to be asked.
struct HostileRow {
    const char* name;
    std::string text;
    // What the refusals say of it.
    const char* reason;
};

class GameLuaHostileLevels : public GameLuaLevels, public testing::WithParamInterface<HostileRow> {};

TEST_P(GameLuaHostileLevels, AreRefusedByEverySourceAndChangeNothing) {
    const std::string file = bundleEncrypted(GetParam().text);
    data.write("levels/bad.lua", file);
    user.write("bad.lua", file);
    server.push(query("T", "bad.lua"));
    server.push(LoopbackHttpServer::ok(file));
    run("loadedObjects = {kept = true}");
    const std::string before = gameState();

    testing::internal::CaptureStderr();
    run("loadLevelFile('levels/bad', 'bad')");
    EXPECT_EQ(-1, finalStatus());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(GetParam().reason));
    EXPECT_EQ(0u, server.request(1).find("GET /bad.lua ")) << "the server's copy was fetched";
    // The copy of the user's folder is set aside, and nothing else changes.
    EXPECT_FALSE(userFileExists("bad.lua"));
    std::filesystem::rename(user.file("bad.lua.refused"), user.file("bad.lua"));
    EXPECT_EQ(before, gameState());
    run("loadLevel('bad')");
    EXPECT_EQ("0", evaluate("(function() local n = 0 for _ in _G.pairs(loadedObjects) do n = n + 1 end "
                            "return n end)()"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GameLuaHostileLevels,
    testing::Values(
        HostileRow{"Precompiled", std::string("\x1bLuaQ\0\1\4\4\4\x08\0", 12) + "world = {}",
                   "Refused to load precompiled chunk"},
        HostileRow{"EndlessLoop", "world = {} while true do end", "took more than 1000000 instructions"},
        HostileRow{"StringRepInALoop", "local t = {} for i = 1, 1000 do t[i] = string.rep('x', 1e6) end",
                   "attempt to index global 'string' (a nil value)"},
        HostileRow{"StringMethodInALoop", "local t = {} for i = 1, 1000 do t[i] = ('x'):rep(1e6) end",
                   "attempt to index a string value"},
        HostileRow{"DoublingText", "local s = 'x' while true do s = s .. s end",
                   "asked for more than 524288 bytes at once"},
        HostileRow{"HalfAMillionSmallTables", "world = {} for i = 1, 500000 do world[i] = {} end",
                   "asked for more than 524288 bytes at once"},
        HostileRow{"CallsAGameFunction", "createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
                   "attempt to call global 'createBox' (a nil value)"},
        HostileRow{"CallsALibraryFunction", "os.remove('bad.lua')", "attempt to index global 'os' (a nil value)"},
        HostileRow{"WritesTheGameTable", "this.loadedObjects = nil _G.hacked = true",
                   "attempt to index global 'this' (a nil value)"},
        HostileRow{"SyntaxError", "world = {", "unexpected symbol near '<eof>'"},
        // Keys that spread in a table of 65,536 nodes and share
        // one chain of 131,072: the compiler's table of
        // constants grows to it in one step.
        HostileRow{
            "ConstantsSharingAChainOnceTheirTableGrows",
            testsupport::keyedTable("world", testsupport::numberKeys(65600, 131072, testsupport::KEYS_IN_ONE_CHAIN)),
            "holds constants that crowd the interpreter's hash chains on line 65537"},
        // The game's scripts look up the objects by name at every frame.
        HostileRow{"ObjectNamesOfOneHash",
                   testsupport::levelOfObjects(testsupport::stringKeys(4999, testsupport::KEYS_IN_ONE_CHAIN)),
                   "holds strings that crowd the interpreter's hash chains on line 3808"},
        HostileRow{"ObjectNamesMadeOfOneHash",
                   "local d = {'a','b','c','d','e','f','g','h','i','j','k','l','m','n','o','p','q','r','s',"
                   "'t','u','v','w','x','y','z'} "
                   "local pad = '" +
                       std::string(59, '_') +
                       "' world = {} "
                       "for i = 0, 4998 do "
                       "    local a = i % 26 local b = (i - a) / 26 % 26 local c = (i - a - 26 * b) / 676 "
                       "    local name = '_' .. d[a + 1] .. d[b + 1] .. '_' .. d[c + 1] .. pad "
                       "    world[name] = {name = name, definition = 'woodBox', x = 0, y = 0, angle = 0} "
                       "end",
                   "holds keys that crowd the interpreter's hash chains"}),
    testsupport::RowName());

// Each compare of two strings of 480 KiB (a level's largest block is 512
// KiB) reads them in one instruction: the bytes of strings the level's
// instructions read, counted, stop the loop. A level so refused is run
// once: the game data's is not read again while the game runs, the user's
// folder's is set aside, and the level server is asked. Each refusal names
// its file.
TEST_F(GameLuaLevels, AHostileLoopIsRunOnce) {
    const auto reason = [&](const std::string& file) {
        return "Running " + file + " read more than 67108864 bytes of strings";
    };
    const std::string file =
        bundleEncrypted("local a = 'x' for i = 1, 15 do a = a .. a end "
                        "local b = a .. a local c = b .. b local d = c .. c local e = d .. c .. b .. a "
                        "local f = e .. 'b' e = e .. 'a' while e < f do end");
    data.write("levels/slow.lua", file);
    user.write("slow.lua", file);
    server.push(query("T", "good.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    testing::internal::CaptureStderr();
    run("loadLevelFile('levels/slow', 'slow')");
    EXPECT_EQ("kivo: Level " + data.file("levels/slow.lua") + " refused (" + reason(data.file("levels/slow.lua")) +
                  "): it is not read again while the game runs\n"
                  "kivo: Level " +
                  user.file("slow.lua") + " refused (" + reason(user.file("slow.lua")) + "): set aside as " +
                  user.file("slow.lua.refused") + "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(3, finalStatus());

    // The download's copy now comes after the game data's, which is not run.
    testing::internal::CaptureStderr();
    run("loadLevelFile('levels/slow', 'slow')");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("2", evaluate("getLoadStatus().status"));
}

struct IdRow {
    const char* name;
    // Lua code that gives the id.
    std::string id;
};

class GameLuaLevelIds : public GameLuaLevels, public testing::WithParamInterface<IdRow> {};

TEST_P(GameLuaLevelIds, OutsideTheirPatternFailAndTouchNothing) {
    data.write("levels/day1.lua", bundleEncrypted(LEVEL_A));
    user.write("x.lua", bundleEncrypted(LEVEL_A));
    const std::string before = gameState();

    run("loadLevelFile('levels/day1', " + GetParam().id + ")");
    EXPECT_EQ("-1", evaluate("getLoadStatus().status")) << "refused at once, nothing requested";
    EXPECT_EQ(before, gameState());
}

INSTANTIATE_TEST_SUITE_P(Levels, GameLuaLevelIds,
                         testing::Values(IdRow{"ClimbsOut", "'../x'"}, IdRow{"Empty", "''"},
                                         IdRow{"LongerThan64", "_G.string.rep('a', 65)"}, IdRow{"Folder", "'a/x'"},
                                         IdRow{"Space", "'a x'"}, IdRow{"Dot", "'x.lua'"}, IdRow{"Query", "'x&uid=1'"},
                                         IdRow{"NotAscii", "'\\195\\164'"}),
                         testsupport::RowName());

TEST_F(GameLuaLevels, IdsOfTheirPatternAreAccepted) {
    const std::string longest(64, 'Z');
    user.write(longest + ".lua", bundleEncrypted(LEVEL_A));
    user.write("a-Z_09.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/none', '" + longest + "')");
    EXPECT_EQ("2", evaluate("getLoadStatus().status"));
    run("loadLevelFile('levels/none', 'a-Z_09')");
    EXPECT_EQ("2", evaluate("getLoadStatus().status"));
}

struct QueryRow {
    const char* name;
    // Lua code that sets settings.uid.
    const char* uid;
    // The query's path, or empty when no download may start.
    const char* path;
};

class GameLuaLevelQueries : public GameLuaLevels, public testing::WithParamInterface<QueryRow> {};

TEST_P(GameLuaLevelQueries, CarryThePlayerIdEncoded) {
    server.push(LoopbackHttpServer::ok("error,1"));
    run(GetParam().uid);
    run("loadLevelFile('levels/day1', 'day1')");
    EXPECT_EQ(-1, finalStatus());
    if (*GetParam().path) {
        const std::string request = server.request(0);
        EXPECT_EQ("GET " + std::string(GetParam().path) + " HTTP/1.1", request.substr(0, request.find('\r')));
    } else {
        EXPECT_EQ("status=-1 url= today= timeToNext=-1 error=0 errorMsg= uid=", status());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GameLuaLevelQueries,
    testing::Values(QueryRow{"NoUid", "settings.uid = nil", "/level?date=day1&version=1.1.1"},
                    QueryRow{"EmptyUid", "settings.uid = ''", "/level?date=day1&version=1.1.1"},
                    QueryRow{"BooleanUid", "settings.uid = true", "/level?date=day1&version=1.1.1"},
                    QueryRow{"TableUid", "settings.uid = {}", "/level?date=day1&version=1.1.1"},
                    QueryRow{"TextUid", "settings.uid = 'p7'", "/level?date=day1&version=1.1.1&uid=p7"},
                    QueryRow{"UidWithQueryCharacters", "settings.uid = 'a b&c=d/\\195\\169'",
                             "/level?date=day1&version=1.1.1&uid=a%20b%26c%3Dd%2F%C3%A9"},
                    QueryRow{"NumberUid", "settings.uid = 12", ""}, QueryRow{"NoServer", "levelURLbase = nil", ""},
                    QueryRow{"NoSettings", "settings = nil", ""}),
    testsupport::RowName());

// The server reads the request and then says nothing until the client goes.
LoopbackHttpServer::Reply stall() {
    LoopbackHttpServer::Reply reply;
    reply.holdOpen = true;
    reply.untilClosed = true;
    return reply;
}

// A superseded download is cancelled before it is waited for: the call ends
// in far less than the socket's time-out, which the tests set to what only a
// hang reaches, so that no machine is too busy for the call to end in time.
constexpr double PROMPTLY = testsupport::HANG_SECONDS / 2.0;

template <class F>
double secondsFor(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(GameLuaLevels, StatusAnswersAtOnceWhileTheServerStallsAndDestructionEndsTheDownload) {
    server.push(stall());
    run("loadLevelFile('levels/day1', 'day1')");
    server.request(0);
    // The download thread waits for the reply now: were the lock held across
    // the network, these would wait with it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("status=0 url= today= timeToNext=-1 error=0 errorMsg= uid=", status());

    EXPECT_LT(secondsFor([&] { stop(); }), PROMPTLY);
    EXPECT_TRUE(server.waitClosed(1));
    EXPECT_FALSE(userFileExists("day1.lua"));
}

// The neighbour of the stall above: on a fixed-step clock the first request
// waits for the download, however long the server takes.
TEST_F(GameLuaLevels, OnAFixedStepClockTheFirstStatusRequestWaitsForTheDownload) {
    testsupport::RecordingHost platform;
    platform.fixed = true;
    LoopbackHttpServer::Reply slow = query("2010-12-24", "files/day1.lua");
    slow.pauseMs = 300;
    server.push(slow);
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    run("loadLevelFile('levels/day1', 'day1')");
    EXPECT_EQ("3 2010-12-24", evaluate("getLoadStatus().status .. ' ' .. getLoadStatus().today"));
    EXPECT_TRUE(userFileExists("day1.lua"));
}

TEST_F(GameLuaLevels, OfTwoQuickRequestsOnlyTheSecondPublishes) {
    server.push(stall());
    server.push(query("second", "second.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_B)));
    run("loadLevelFile('levels/first', 'first')");
    server.request(0);

    EXPECT_LT(secondsFor([&] { run("loadLevelFile('levels/second', 'second')"); }), PROMPTLY);
    ASSERT_EQ(3, finalStatus());
    EXPECT_EQ("second", evaluate("getLoadStatus().today"));
    run("loadLevel('second')");
    EXPECT_EQ("winter", evaluate("loadedObjects.theme"));
    EXPECT_FALSE(userFileExists("first.lua"));
    EXPECT_TRUE(userFileExists("second.lua"));
}

TEST_F(GameLuaLevels, EachRequestStartsWithTheServersFieldsCleared) {
    server.push(query("first", "first.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    server.push(LoopbackHttpServer::ok("error,2"));
    run("loadLevelFile('levels/first', 'first')");
    ASSERT_EQ(3, finalStatus());

    run("loadLevelFile('levels/second', 'second')");
    ASSERT_EQ(-1, finalStatus());
    EXPECT_EQ("status=-1 url= today= timeToNext=-1 error=2 errorMsg= uid=", status());
}

TEST_F(GameLuaLevels, ALocalLevelEndsTheDownloadUnderWay) {
    server.push(stall());
    data.write("levels/day2.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/day1', 'day1')");
    server.request(0);

    EXPECT_LT(secondsFor([&] { run("loadLevelFile('levels/day2', 'day2')"); }), PROMPTLY);
    EXPECT_TRUE(server.waitClosed(1));
    EXPECT_EQ("1", evaluate("getLoadStatus().status"));
    run("loadLevel('')");
    EXPECT_EQ("winter", evaluate("loadedObjects.theme"));
}

TEST_F(GameLuaLevels, ADownloadCancelledWhileItsLevelIsReadStoresNothing) {
    server.push(query("day1", "day1.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    lang::Array<unsigned char> key;
    for (char c : bundleKey)
        key.add(static_cast<unsigned char>(c));
    LevelDownload download(key);
    // The download holds its checked level until the newer request has cancelled it.
    std::promise<void> checked;
    download.setCheckedHook([&](const net::Cancellation& cancellation) {
        checked.set_value();
        while (!cancellation.cancelled())
            lang::Thread::sleep(1);
    });
    download.start(server.url("/level?date=day1").c_str(), user.file("day1.lua").c_str());
    checked.get_future().wait();

    download.finish(1);
    EXPECT_FALSE(userFileExists("day1.lua"));
    EXPECT_EQ(1, download.status().status);
}

// A good reply padded to 64 KiB passes, one byte more does not; a good level
// file of 2 MiB passes, one cipher block more does not.
TEST_F(GameLuaLevels, RepliesAndLevelFilesPastTheirLimitsAreRefused) {
    // Level files are the standing reply: only the queries are queued.
    server.setStandingReply(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    const std::string reply = "url," + server.url("/l.lua") + ",today,T,seconds-to-next,3600,error,0,pad,";
    server.push(LoopbackHttpServer::ok(padded(reply, 65536 + 1)));
    run("loadLevelFile('levels/day1', 'day1')");
    EXPECT_EQ(-1, finalStatus());
    EXPECT_EQ("status=-1 url= today= timeToNext=-1 error=0 errorMsg= uid=", status());

    server.push(LoopbackHttpServer::ok(padded(reply, 65536)));
    run("loadLevelFile('levels/day1', 'day1')");
    EXPECT_EQ(3, finalStatus());

    server.setStandingReply(LoopbackHttpServer::ok(bundleEncrypted(padded(LEVEL_A + "\n--", 2097152))));
    server.push(LoopbackHttpServer::ok(reply + "x"));
    run("loadLevelFile('levels/day2', 'day2')");
    EXPECT_EQ(-1, finalStatus());
    EXPECT_FALSE(userFileExists("day2.lua"));
}

// Level files of 2 MiB are read from every source; one byte more (a cipher
// block more) from none.
TEST_F(GameLuaLevels, AFileOfMoreThanTwoMebibytesIsRefusedBeforeItIsRead) {
    const std::string over = bundleEncrypted(padded(LEVEL_A + "\n--", 2097152));
    const std::string at = bundleEncrypted(padded(LEVEL_A + "\n--", 2097152 - 1));
    ASSERT_EQ(2097152u + 16, over.size());
    ASSERT_EQ(2097152u, at.size());

    data.write("levels/over.lua", over);
    user.write("over.lua", over);
    run("loadLevelFile('levels/over', 'over')");
    EXPECT_EQ(-1, finalStatus()) << "the server has nothing to give";

    data.write("levels/at.lua", at);
    user.write("at.lua", at);
    run("loadLevelFile('levels/at', 'at')");
    EXPECT_EQ(1, finalStatus());
    std::filesystem::remove(data.file("levels/at.lua"));
    run("loadLevelFile('levels/at', 'at')");
    EXPECT_EQ(2, finalStatus());
    std::filesystem::remove(user.file("at.lua"));
    server.push(query("T", "at.lua"));
    server.push(LoopbackHttpServer::ok(at));
    run("loadLevelFile('levels/at', 'at')");
    EXPECT_EQ(3, finalStatus());
    run("loadLevel('at')");
    EXPECT_EQ("summer", evaluate("loadedObjects.theme"));
}

// The scripts empty the world with a second "loadLevel" once they refuse the
// level the first handed over: a copy in the user's folder is set aside then.
TEST_F(GameLuaLevels, ARefusedLevelOfTheUserFolderIsSetAside) {
    server.push(query("T", "day1.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    run("loadLevelFile('levels/day1', 'day1')");
    ASSERT_EQ(3, finalStatus());
    run("loadLevel('day1') loadLevel('day1')");
    EXPECT_FALSE(userFileExists("day1.lua"));
    EXPECT_EQ(bundleEncrypted(LEVEL_A), TempDir::read(user.file("day1.lua.refused")));

    user.write("day2.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/day2', 'day2') loadLevel('day2') loadLevel('day2')");
    EXPECT_FALSE(userFileExists("day2.lua"));

    // A level played, then another fetched: nothing is set aside.
    user.write("day3.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/day3', 'day3') loadLevel('day3') loadLevelFile('levels/day3', 'day3') "
        "loadLevel('day3')");
    EXPECT_TRUE(userFileExists("day3.lua"));
}

// When the ".refused" name is taken by what a rename cannot replace, the
// copy the scripts refused is removed: it is not read again, and the next
// load asks the level server.
TEST_F(GameLuaLevels, ARefusedCopyThatCannotBeSetAsideIsRemoved) {
    const std::string copy = user.file("day1.lua");
    user.makeNoFile("day1.lua.refused", TempDir::NOFILE_FOLDER);
    for (int i = 0; i < 2; ++i) {
        server.push(query("T", "day1.lua"));
        server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    }
    run("loadLevelFile('levels/day1', 'day1')");
    ASSERT_EQ(3, finalStatus());
    testing::internal::CaptureStderr();
    run("loadLevel('day1') loadLevel('day1')");
    EXPECT_EQ("kivo: Level " + copy + " refused (the game's scripts refused it): it cannot be set aside as " + copy +
                  ".refused (Is a directory) and is removed\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(userFileExists("day1.lua"));
    run("loadLevelFile('levels/day1', 'day1')");
    EXPECT_EQ(3, finalStatus());
}

// What is no file, in the place of a level of the game data or of its copy
// in the user's folder, is never waited on: the copy's is set aside with one
// line, and the level server is asked.
class GameLuaNoLevelFile : public GameLuaLevels, public testing::WithParamInterface<testsupport::NoFileRow> {};

TEST_P(GameLuaNoLevelFile, IsSetAsideAndTheServerAsked) {
    data.makeNoFile("levels/day1.lua", GetParam().kind);
    const std::string copy = user.makeNoFile("day1.lua", GetParam().kind);
    server.push(query("T", "day1.lua"));
    server.push(LoopbackHttpServer::ok(bundleEncrypted(LEVEL_A)));
    testing::internal::CaptureStderr();
    run("loadLevelFile('levels/day1', 'day1')");
    const char* reason =
        GetParam().kind == TempDir::NOFILE_FOLDER ? " is a folder, not a file" : " is not a regular file";
    EXPECT_EQ("kivo: Level " + copy + " refused (" + copy + reason + "): set aside as " + copy + ".refused\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(3, finalStatus());
    EXPECT_EQ(bundleEncrypted(LEVEL_A), TempDir::read(copy));
}

INSTANTIATE_TEST_SUITE_P(Levels, GameLuaNoLevelFile, testing::ValuesIn(testsupport::NO_FILES), testsupport::RowName());

// A level's text runs within 1,000,000 instructions, 16 MiB of memory, 32
// MiB allocated in all, blocks of 512 KiB and 64 MiB of strings read whole,
// which a level file of 2 MiB of data does not come near: each text passes only one of them, and the
// limits for other data let all of them run.
struct RunLimitRow {
    const char* name;
    std::string text;
    const char* limit;
};

class GameLuaLevelRunLimits : public GameLuaLevels, public testing::WithParamInterface<RunLimitRow> {};

TEST_P(GameLuaLevelRunLimits, StopALevelsText) {
    const std::string path = user.write("loop.lua", bundleEncrypted(GetParam().text + " world = {}"));
    testing::internal::CaptureStderr();
    run("loadLevelFile('levels/loop', 'loop')");
    EXPECT_EQ("kivo: Level " + path + " refused (Running " + path + " " + GetParam().limit + "): set aside as " + path +
                  ".refused\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(-1, finalStatus());
}

// 448 KiB, a string well within a block.
#define BIG_STRING "local a = 'x' for i = 1, 16 do a = a .. a end local b = a .. a local c = b .. b a = c .. b .. a "

INSTANTIATE_TEST_SUITE_P(
    Levels, GameLuaLevelRunLimits,
    testing::Values(RunLimitRow{"AMillionSteps", "local n = 0 for i = 1, 1000000 do n = n + 1 end",
                                "took more than 1000000 instructions"},
                    // Forty such strings, all kept.
                    RunLimitRow{"FortyStringsKept", BIG_STRING "local t = {} for i = 1, 40 do t[i] = a .. i end",
                                "took more than 16777216 bytes of memory"},
                    // Eighty such strings made one after the other, each garbage at once;
                    // the loop on a line of its own, since the strings that the joins of
                    // a line read are counted at each visit of the line.
                    RunLimitRow{"EightyStringsGone", BIG_STRING "\nfor i = 1, 80 do local b = a .. i end",
                                "allocated more than 33554432 bytes"},
                    // The keys of a table's hash part past 8,192 take more than
                    // 512 KiB in one block.
                    RunLimitRow{"ATableOfMoreThan8192Keys", "local t = {} for i = 1, 8193 do t[i + 0.5] = true end",
                                "asked for more than 524288 bytes at once"}),
    testsupport::RowName());

#undef BIG_STRING

TEST_F(GameLuaLevels, LoadingTwiceLeavesOnlyTheSecondLevelsObjects) {
    data.write("levels/a.lua", bundleEncrypted(LEVEL_A));
    data.write("levels/b.lua", bundleEncrypted(LEVEL_B));
    run("loadLevelFile('levels/a', 'a') loadLevel('a') build()");
    ASSERT_NE(nullptr, game().findObject("a1"));
    ASSERT_NE(nullptr, game().findObject("a2"));

    run("loadLevelFile('levels/b', 'b') loadLevel('b') objects.world = {} build()");
    EXPECT_EQ(nullptr, game().findObject("a1"));
    EXPECT_EQ(nullptr, game().findObject("a2"));
    EXPECT_NE(nullptr, game().findObject("b1"));
    runFor(0.5f);
    EXPECT_NE(nullptr, game().findObject("b1"));
}

TEST_F(GameLuaLevels, LoadingResetsTheWorldAndTakesTheText) {
    data.write("levels/a.lua", bundleEncrypted(LEVEL_A));
    run("createBox('old', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setMaxTranslation(3) blockTable = nil "
        "loadLevelFile('levels/a', 'a')");
    frame(0.02f);
    ASSERT_GT(game().stepAccumulator(), 0);

    run("loadLevel('a')");
    EXPECT_EQ(nullptr, game().findObject("old"));
    EXPECT_EQ(0, game().stepAccumulator());
    EXPECT_EQ(2.0f, GameLua::sm_maxTranslation);
    EXPECT_EQ(4.0f, GameLua::sm_maxTranslationSquared);
    EXPECT_EQ("1", evaluate("blockTable.wood.density")) << "the blocks are read at every load";
    EXPECT_EQ("summer", evaluate("loadedObjects.theme"));

    run("loadLevel('a')");
    EXPECT_EQ("nil", evaluate("_G.next(loadedObjects)")) << "the text went with the first load";
}

TEST_F(GameLuaLevels, LoadingEmptiesTheParticlesAndBothShotsTrajectories) {
    data.write("levels/a.lua", bundleEncrypted(LEVEL_A));
    run("particleTable = {particles = {p = {gravityX = 0, gravityY = 0, minVelX = 0, maxVelX = 0, minVelY = 0, "
        "    maxVelY = 0, minAngleVel = 0, maxAngleVel = 0, minScaleBegin = 1, maxScaleBegin = 1, "
        "    minScaleEnd = 1, maxScaleEnd = 1, lifeTime = 1, sheet = 'none', sprites = {'s'}}}} "
        "_G.particles.setSoftLimit(5, 1) _G.particles.setHardLimit(6) "
        "_G.particles.addParticles('p', 2, 0, 0, 0, 0, 0, false, false) "
        "_G.particles.addParticles('p', 2, 0, 0, 0, 0, 0, false, true) "
        "addToTrajectory(1, 1, 1) addPuffToTrajectory(3, 1, 1) startNewTrajectory() addToTrajectory(2, 1, 1) "
        "loadLevelFile('levels/a', 'a') loadLevel('a')");

    Particles& particles = game().particles();
    EXPECT_EQ(0, particles.regular().size());
    EXPECT_EQ(0, particles.weather().size());
    EXPECT_EQ(40, particles.softLimit());
    EXPECT_EQ(0.5f, particles.softLimitFactor());
    EXPECT_EQ(125, particles.hardLimit());
    for (int k = 0; k < GameLua::TRAJECTORY_LISTS; ++k) {
        EXPECT_EQ(0, game().trajectoryPoints(k).size()) << k;
        EXPECT_EQ(0, game().trajectoryPuffs(k).size()) << k;
    }
    run("addToTrajectory(1, 1, 1)");
    EXPECT_EQ(1, game().trajectoryPoints(3).size()) << "the second shot stays current";
}

TEST_F(GameLuaLevels, LoadingWhileTheDownloadRunsGivesAnEmptyLevel) {
    server.push(stall());
    run("loadLevelFile('levels/day1', 'day1')");
    server.request(0);
    run("loadLevel('day1')");
    EXPECT_EQ("nil", evaluate("_G.next(loadedObjects)"));
}

TEST_F(GameLuaLevels, ASavedLevelLoadsBackToTheSameObjects) {
    run("objects.theme = 'autumn' objects.physicsToWorld = 20 objects.doNotWaitForMovingObjects = true "
        "objects.levelWeather = {rain = 3} objects.counts = {kivos = 4} objects.joints = {j1 = {x1 = 1}} "
        "objects.kivoCameraData = {x = 1} objects.castleCameraData = {y = 2} objects.themeSprites = {{s = 'sun'}} "
        "objects.world = {box = {name = 'box', definition = 'wood', x = 1.5, y = -2, angle = 0.25, strength = 30, "
        "                        owner = 2, startNumber = 7, material = 'dropped'}, "
        "                 [3] = {name = 'three', definition = 'ice', x = 0, y = 0, angle = 0}, "
        "                 skipped = 'not a table'}");
    run("saveLevel('saved')");
    data.write("levels/copy.lua", bundleEncrypted(TempDir::read(data.file("saved.lua"))));

    run("loadLevelFile('levels/copy', 'copy') loadLevel('copy') l = loadedObjects w = l.world");
    EXPECT_EQ("autumn 20 true 3 4 1 1 2 sun",
              evaluate("l.theme .. ' ' .. l.physicsToWorld .. ' ' .. "
                       "_G.tostring(l.doNotWaitForMovingObjects) .. ' ' .. "
                       "l.weather.rain .. ' ' .. l.counts.kivos .. ' ' .. l.joints.j1.x1 .. "
                       "' ' .. l.kivoCameraData.x .. ' ' .. l.castleCameraData.y .. "
                       "' ' .. l.themeSprites[1].s"));
    EXPECT_EQ("box wood 1.5 -2 0.25 30 2 7 nil",
              evaluate("w.box.name .. ' ' .. w.box.definition .. ' ' .. w.box.x .. "
                       "' ' .. w.box.y .. ' ' .. w.box.angle .. ' ' .. w.box.strength .. "
                       "' ' .. w.box.owner .. ' ' .. w.box.startNumber .. ' ' .. "
                       "_G.tostring(w.box.material)"));
    EXPECT_EQ("three nil", evaluate("w['3'].name .. ' ' .. _G.tostring(w.skipped)"));
    EXPECT_TRUE(data.filesStartingWith("saved.lua.tmp").empty());
}

TEST_F(GameLuaLevels, SavingKeepsOnlyFieldsOfTheirType) {
    run("objects.theme = true objects.physicsToWorld = 'far' objects.counts = 3 objects.world = nil objects.joints = nil "
        "saveLevel('saved')");
    data.write("levels/copy.lua", bundleEncrypted(TempDir::read(data.file("saved.lua"))));
    run("loadLevelFile('levels/copy', 'copy') loadLevel('copy')");
    EXPECT_EQ("world", evaluate("(function() local keys = {} for k in _G.pairs(loadedObjects) do "
                                "keys[#keys + 1] = k end return _G.table.concat(keys, ',') end)()"));
}

TEST_F(GameLuaLevels, ANameClimbingAboveTheRootIsRefused) {
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "../";
    name += "tmp/kivo-climbed";
    const std::string error = errorOf("saveLevel('" + name + "')");
    EXPECT_EQ(0u, error.find("Path name climbs above the root: ")) << error;
    EXPECT_FALSE(std::filesystem::exists("tmp/kivo-climbed.lua"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kivo-climbed.lua"));
}

struct RefusedSaveRow {
    const char* name;
    const char* objects;
    const char* error;
};

class GameLuaRefusedSaves : public GameLuaLevels, public testing::WithParamInterface<RefusedSaveRow> {};

TEST_P(GameLuaRefusedSaves, LeaveTheOldFile) {
    data.write("saved.lua", "theme = 'old'");
    run(GetParam().objects);
    EXPECT_EQ(GetParam().error, errorOf("saveLevel('saved')"));
    EXPECT_EQ("theme = 'old'", TempDir::read(data.file("saved.lua")));
    EXPECT_TRUE(data.filesStartingWith("saved.lua.tmp").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GameLuaRefusedSaves,
    testing::Values(
        RefusedSaveRow{"WorldEntryWithoutX", "objects.world = {b = {name = 'b', definition = 'd', y = 0, angle = 0}}",
                       "Tried to get value x from table, but type was NIL instead of NUMBER"},
        RefusedSaveRow{"ThemeANumber", "objects.theme = 5",
                       "Tried to get value theme from table, but type was NUMBER instead of STRING"},
        RefusedSaveRow{"StrengthANumericText",
                       "objects.world = {b = {name = 'b', definition = 'd', x = 0, y = 0, angle = 0, strength = '5'}}",
                       "Tried to get value strength from table, but type was STRING instead of NUMBER"},
        RefusedSaveRow{"JointsContainingThemselves", "objects.joints = {} objects.joints.self = objects.joints",
                       "Cannot write a table that contains itself"}),
    testsupport::RowName());

// A level at its object and theme-sprite caps, with 1,000 joints, each part
// with every field the game writes, as "saveLevel" writes it: its file and its
// run keep within the level limits.
TEST_F(GameLuaLevels, ALevelAtItsObjectCapKeepsWithinTheFileAndRunLimits) {
    run("objects.world = {} objects.joints = {} objects.themeSprites = {} "
        "for i = 1, 5000 do "
        "    objects.world['block' .. i] = {name = 'block' .. i, definition = 'woodTriangle', x = -1234.5678 + i, "
        "                                   y = 0.1234567, angle = 3.1415927, strength = 12.5, owner = 1, "
        "                                   startNumber = i} "
        "end "
        "for i = 1, 1000 do "
        "    objects.joints['joint' .. i] = {name = 'joint' .. i, end1 = 'block' .. i, end2 = 'block' .. i + 1, "
        "        type = 4, coordType = 0, x1 = -1234.5678, y1 = 0.1234567, x2 = 1234.5678, y2 = -0.1234567, "
        "        limit = true, lowerLimit = -0.1234567, upperLimit = 5.1234567, motor = true, "
        "        motorSpeed = -1.2345678, maxTorque = 10000, worldAxisX = 0.7071068, worldAxisY = -0.7071068, "
        "        collideConnected = false, backAndForth = true} "
        "end "
        "for i = 1, 1000 do "
        "    objects.themeSprites[i] = {name = 'sprite' .. i, sprite = 'CLOUD_GREY', x = 1234.5678, y = -345.25, "
        "                               scaleX = 0.75, scaleY = 0.75, angle = 0.5, layer = 1} "
        "end "
        "saveLevel('full')");
    const std::string text = TempDir::read(data.file("full.lua"));
    // Some 1.9 MB: the level comes near the file cap.
    ASSERT_GT(text.size(), 1800000u);
    user.write("full.lua", bundleEncrypted(text));
    run("loadLevelFile('levels/full', 'full')");
    EXPECT_EQ(2, finalStatus());
}

} // namespace
