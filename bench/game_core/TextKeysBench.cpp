#include "GameLimits.h"
#include "LevelFile.h"
#include <gamecrypt/EncryptedFile.h>

#include <lang/Array.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include "support/CrowdedKeys.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>

using namespace testsupport;

namespace {

// Texts the game reads, at the cap of each, whose keys share one hash chain
// of the interpreter (numbers whose halves add up alike, strings of one
// sampled hash, a level's object names), each read beside an ordinary text
// of the same size whose keys spread. The target: within 3 times the
// ordinary text's processor time, or refused in under a second of it.
// "ratio" is the one's time over the other's, "refused" whether the scan
// before compiling refused the text, "text_kib" the size they were read at. Reading an ordinary text at a cap is
// what a game at that cap pays.

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Reads the text, as the game reads its kind; false when it is refused.
using Read = std::function<bool(lua::LuaState& state, const std::string& text)>;

bool readSavedTable(lua::LuaState& state, const std::string& text) {
    lua::LuaTable table(&state);
    try {
        table.readData(text.data(), static_cast<int>(text.size()), "saved.lua");
    } catch (const lua::LuaException&) {
        return false;
    }
    return true;
}

bool readLevel(lua::LuaState& state, const std::string& text) {
    lua::LuaTable level(&state);
    lang::Array<unsigned char> bytes;
    bytes.resize(static_cast<int>(text.size()));
    std::memcpy(bytes.begin(), text.data(), text.size());
    try {
        gamecore::LevelFile::load(level, bytes, "level.lua");
    } catch (const lua::LuaException&) {
        return false;
    }
    return true;
}

void readBeside(benchmark::State& bench, const std::string& crowded, const std::string& spread, const Read& read) {
    lua::LuaState state;
    double crowdedSeconds = 0;
    double spreadSeconds = 0;
    bool refused = false;
    for (auto _ : bench) {
        double start = threadSeconds();
        refused = !read(state, crowded);
        const double crowdedTime = threadSeconds() - start;
        start = threadSeconds();
        const bool spreadRead = read(state, spread);
        spreadSeconds += threadSeconds() - start;
        crowdedSeconds += crowdedTime;
        bench.SetIterationTime(crowdedTime);
        if (!spreadRead) {
            bench.SkipWithError("the ordinary text was refused");
            return;
        }
    }
    bench.counters["ordinary_ms"] = benchmark::Counter(1000 * spreadSeconds / bench.iterations());
    bench.counters["ratio"] = benchmark::Counter(crowdedSeconds / spreadSeconds);
    bench.counters["refused"] = benchmark::Counter(refused);
    bench.counters["text_kib"] = benchmark::Counter(static_cast<double>(crowded.size()) / 1024);
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(crowded.size()));
}

// Texts of keys of one kind, crowded or spread, within a number of bytes.
using Keys = std::function<std::string(size_t bytes, KeySpread spread)>;

// Reads the two texts of keys at the largest size, up to the cap, at which
// the ordinary one reads: a cap of bytes is not the only one (a table of
// numbers at 16 MiB passes the writer's count of values and the reader's
// memory), and a crowded text that the other limits refuse anyway shows
// nothing of its keys.
void readAtCap(benchmark::State& bench, size_t cap, const Keys& keys, const Read& read) {
    lua::LuaState state;
    size_t bytes = cap;
    std::string spread = keys(bytes, KEYS_SPREAD);
    while (!read(state, spread)) {
        bytes -= bytes / 16;
        spread = keys(bytes, KEYS_SPREAD);
    }
    readBeside(bench, keys(bytes, KEYS_IN_ONE_CHAIN), spread, read);
}

// Saved tables and the game service's state alike.
const size_t SAVED_TABLE = gamecrypt::EncryptedFile::MAX_TEXT;
// The text of a level file at its cap, less its padding, in tables as large
// as a level's may be.
const size_t LEVEL = gamecore::GameLimits::MAX_LEVEL_FILE - 16;
const size_t LEVEL_TABLE = 8192;
const size_t ONE_TABLE = SIZE_MAX;

void BM_NumberKeysOfOneChain(benchmark::State& bench, size_t cap, size_t perTable, const Read& read) {
    readAtCap(
        bench, cap, [perTable](size_t bytes, KeySpread spread) { return numberKeysWithin(bytes, spread, perTable); },
        read);
}

void BM_StringKeysOfOneHash(benchmark::State& bench, size_t cap, size_t perTable, const Read& read) {
    readAtCap(
        bench, cap, [perTable](size_t bytes, KeySpread spread) { return stringKeysWithin(bytes, spread, perTable); },
        read);
}

// A level at its object cap.
void BM_ObjectNamesOfOneHash(benchmark::State& bench) {
    const int objects = gamecore::GameLimits::MAX_OBJECTS;
    readBeside(bench, levelOfObjects(stringKeys(objects, KEYS_IN_ONE_CHAIN)),
               levelOfObjects(stringKeys(objects, KEYS_SPREAD)), readLevel);
}

// Notes of some 330 bytes that end with a counter, as the writer writes
// them (notesTable), of about that many bytes of text. Make bench counts
// the instructions of their read beside the interpreter's alone
// (scripts/bench-instructions).
const std::string& notesWithin(size_t bytes) {
    static std::map<size_t, std::string> texts;
    std::string& text = texts[bytes];
    if (text.empty()) {
        const int sample = 1000;
        text = notesTable("notes", static_cast<int>(sample * bytes / notesTable("notes", sample).size()));
    }
    return text;
}

// Apart, so that the instruction count of make bench finds them: the
// game's read, false when it refuses the text, and the interpreter's alone.
__attribute__((noinline)) bool readNotes(lua::LuaState& state, const std::string& text) {
    lua::LuaTable table(&state);
    try {
        table.readData(text.data(), static_cast<int>(text.size()), "saved.lua");
    } catch (const lua::LuaException&) {
        return false;
    }
    return table.isTable("notes");
}

__attribute__((noinline)) bool readNotesBare(lua_State* lua, const std::string& text) {
    if (luaL_loadbuffer(lua, text.data(), text.size(), "saved.lua") != 0)
        return false;
    lua_newtable(lua);
    lua_setfenv(lua, -2);
    return lua_pcall(lua, 0, 0, 0) == 0;
}

void BM_LongNotes(benchmark::State& bench, size_t bytes) {
    const std::string& text = notesWithin(bytes);
    lua::LuaState state;
    bool refused = false;
    for (auto _ : bench)
        refused = !readNotes(state, text);
    bench.counters["refused"] = benchmark::Counter(refused);
    bench.counters["text_kib"] = benchmark::Counter(static_cast<double>(text.size()) / 1024);
}

void BM_LongNotesBare(benchmark::State& bench, size_t bytes) {
    const std::string& text = notesWithin(bytes);
    lua::LuaState state;
    lua_State* lua = state.lua();
    for (auto _ : bench) {
        if (!readNotesBare(lua, text)) {
            bench.SkipWithError(lua_tostring(lua, -1));
            return;
        }
        lua_gc(lua, LUA_GCCOLLECT, 0);
    }
}

BENCHMARK_CAPTURE(BM_LongNotes, 8MB, 8000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongNotes, 15.9MB, 15900000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongNotesBare, 8MB, 8000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongNotesBare, 15.9MB, 15900000)->Unit(benchmark::kMillisecond);

// Texts whose chains the interpreter walks for seconds, read as the game
// reads a saved table, or refused, beside the interpreter's read of the
// same text alone, by the processor time of each ("ms" and
// "interpreter_ms"; "refused" whether the game's read refused the text,
// "interpreter_failed" whether the interpreter's failed). The game's is
// to take some 2 s at most on an idle machine, and its verdict is counted,
// not timed. Once each: the interpreter alone takes up to some 20 s.
void BM_ReadBesideTheInterpreter(benchmark::State& bench, const std::function<std::string()>& make) {
    const std::string text = make();
    lua::LuaState state;
    double seconds = 0;
    double interpreterSeconds = 0;
    bool refused = false;
    bool failed = false;
    for (auto _ : bench) {
        double start = threadSeconds();
        refused = !readSavedTable(state, text);
        const double read = threadSeconds() - start;
        lua::LuaState alone;
        start = threadSeconds();
        failed = !readNotesBare(alone.lua(), text);
        interpreterSeconds += threadSeconds() - start;
        seconds += read;
        bench.SetIterationTime(read);
    }
    bench.counters["ms"] = benchmark::Counter(1000 * seconds / bench.iterations());
    bench.counters["interpreter_ms"] = benchmark::Counter(1000 * interpreterSeconds / bench.iterations());
    bench.counters["refused"] = benchmark::Counter(refused);
    bench.counters["interpreter_failed"] = benchmark::Counter(failed);
    bench.counters["text_kib"] = benchmark::Counter(static_cast<double>(text.size()) / 1024);
}

// A piece of a table whose strings of that many bytes come in groups of 32
// of one hash, in statements of groups of that many.
std::string stringsOfOneHashInAPiece(int groups, int bytes, size_t perGroup) {
    std::vector<std::string> statements;
    for (const std::string& key : stringsOfOneHash(groups, 32, bytes))
        statements.push_back("t[" + key + "] = 1\n");
    return pieceTable("t", statements, perGroup);
}

// 32,767 names, then nil given to new names: each store makes the
// interpreter rehash the full table of globals.
std::string nilGivenToNewNames(int names) {
    std::string text;
    for (int i = 1; i <= 32767; ++i)
        text += "n" + std::to_string(i) + " = 1\n";
    for (int i = 1; i <= names; ++i)
        text += "m" + std::to_string(i) + " = nil\n";
    return text;
}

#define READ_BESIDE(name, make) \
    BENCHMARK_CAPTURE(BM_ReadBesideTheInterpreter, name, make) \
        ->UseManualTime() \
        ->Iterations(1) \
        ->Repetitions(1) \
        ->Unit(benchmark::kMillisecond)
READ_BESIDE(WritersNotes8MB, [] { return notesWithin(8000000); });
READ_BESIDE(WritersNotes15 .9MB, [] { return notesWithin(15900000); });
// 4,000 groups of strings of 40 bytes, 6.4 MB.
READ_BESIDE(OneHashPiece6 .4MB, [] { return stringsOfOneHashInAPiece(4000, 40, GROUP_KEYS); });
// 12,000 groups of strings of 33 bytes in one function, 384,000 constants
// and the piece's 1: past the 262,143 the interpreter's compiler numbers.
READ_BESIDE(OneHashPiece16 .5MB, [] { return stringsOfOneHashInAPiece(12000, 33, 384000); });
READ_BESIDE(NilGivenToNewNames452KB, [] { return nilGivenToNewNames(9000); });

// Texts that store nil to keys a full table lacks, which makes the
// interpreter rehash the table at every store: a table of 131,072 items
// given nil at 100,000 keys (each rehash counts the items), and 32,767
// names then nil given to two more in turn, 15,000 times (each rehash puts
// the names back), beside the same texts with 1 in place of nil.
std::string namesEmptiedAsTheyFill(const char* value) {
    std::string text;
    for (int i = 1; i <= 32767; ++i)
        text += "n" + std::to_string(i) + " = 1\n";
    for (int i = 0; i < 15000; ++i)
        text += std::string(i % 2 == 0 ? "a = " : "b = ") + value + "\n";
    return text;
}

void BM_TableEmptiedAsItFills(benchmark::State& bench) {
    const std::string emptied = emptiedAsItFills("t", 131072, 100000);
    std::string filled = emptied;
    for (size_t at = filled.find("= nil"); at != std::string::npos; at = filled.find("= nil", at))
        filled.replace(at, 5, "= 1  ");
    readBeside(bench, emptied, filled, readSavedTable);
}

void BM_NamesEmptiedAsTheyFill(benchmark::State& bench) {
    readBeside(bench, namesEmptiedAsTheyFill("nil"), namesEmptiedAsTheyFill("1  "), readSavedTable);
}

BENCHMARK(BM_TableEmptiedAsItFills)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamesEmptiedAsTheyFill)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_NumberKeysOfOneChain, SavedTable16MiB, SAVED_TABLE, ONE_TABLE, readSavedTable)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StringKeysOfOneHash, SavedTable16MiB, SAVED_TABLE, ONE_TABLE, readSavedTable)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NumberKeysOfOneChain, Level2MiB, LEVEL, LEVEL_TABLE, readLevel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StringKeysOfOneHash, Level2MiB, LEVEL, LEVEL_TABLE, readLevel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectNamesOfOneHash)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
