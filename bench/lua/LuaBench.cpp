#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaLimits.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const int CALLS = 1000;

class Adder : public lua::LuaObject {
public:
    explicit Adder(lua::LuaState* state) : lua::LuaObject(state) { registerMethod("add", this, &Adder::add); }
    void add(float a, float b, float c) { m_sum += a + b + c; }

    float m_sum = 0;
};

// The limit: the same work written by hand against the raw interface: the
// object from the closure, each argument exactly a number, then the call.
int rawAdd(lua_State* lua) {
    Adder* adder = static_cast<Adder*>(lua_touserdata(lua, lua_upvalueindex(1)));
    float args[3];
    for (int i = 0; i < 3; ++i) {
        if (lua_type(lua, i + 1) != LUA_TNUMBER)
            return luaL_typerror(lua, i + 1, "number");
        args[i] = static_cast<float>(lua_tonumber(lua, i + 1));
    }
    adder->add(args[0], args[1], args[2]);
    return 0;
}

const char LOOP[] = "function loop(n) for i = 1, n do add(i, 2, 3) end end";

void BM_ScriptCallsTypedMethod(benchmark::State& bench) {
    lua::LuaState state;
    Adder adder(&state);
    state.compile(LOOP, sizeof(LOOP) - 1, "loop", &adder);
    for (auto _ : bench)
        adder.call("loop", static_cast<float>(CALLS));
    benchmark::DoNotOptimize(adder.m_sum);
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}
BENCHMARK(BM_ScriptCallsTypedMethod);

void BM_ScriptCallsRawCFunction(benchmark::State& bench) {
    lua::LuaState state;
    Adder adder(&state);
    lua_State* lua = state.lua();
    lua::LuaState::pushTable(lua, &adder);
    lua_pushlightuserdata(lua, &adder);
    lua_pushcclosure(lua, rawAdd, 1);
    lua_setfield(lua, -2, "add");
    lua_pop(lua, 1);
    state.compile(LOOP, sizeof(LOOP) - 1, "loop", &adder);
    for (auto _ : bench)
        adder.call("loop", static_cast<float>(CALLS));
    benchmark::DoNotOptimize(adder.m_sum);
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}
BENCHMARK(BM_ScriptCallsRawCFunction);

const char NUMBERS[] = "t = {} for i = 1, 100 do t[i] = i * 0.5 end";

void BM_TableHandleReads100Numbers(benchmark::State& bench) {
    lua::LuaState state;
    lua::LuaTable env(&state);
    state.compile(NUMBERS, sizeof(NUMBERS) - 1, "numbers", &env);
    lua::LuaTable table = env.getTable("t");
    for (auto _ : bench) {
        float sum = 0;
        for (int i = 1; i <= 100; ++i)
            sum += table.getNumber(i);
        benchmark::DoNotOptimize(sum);
    }
    bench.SetItemsProcessed(bench.iterations() * 100);
}
BENCHMARK(BM_TableHandleReads100Numbers);

// The same work by hand: fetch the table by its reference, read, check, restore.
void BM_RawApiReads100Numbers(benchmark::State& bench) {
    lua::LuaState state;
    lua::LuaTable env(&state);
    state.compile(NUMBERS, sizeof(NUMBERS) - 1, "numbers", &env);
    lua_State* lua = state.lua();
    lua::LuaState::pushTable(lua, &env);
    lua_getfield(lua, -1, "t");
    int ref = luaL_ref(lua, LUA_REGISTRYINDEX);
    lua_pop(lua, 1);
    for (auto _ : bench) {
        float sum = 0;
        for (int i = 1; i <= 100; ++i) {
            lua_rawgeti(lua, LUA_REGISTRYINDEX, ref);
            lua_rawgeti(lua, -1, i);
            if (lua_type(lua, -1) == LUA_TNUMBER)
                sum += static_cast<float>(lua_tonumber(lua, -1));
            lua_pop(lua, 2);
        }
        benchmark::DoNotOptimize(sum);
    }
    luaL_unref(lua, LUA_REGISTRYINDEX, ref);
    bench.SetItemsProcessed(bench.iterations() * 100);
}
BENCHMARK(BM_RawApiReads100Numbers);

// The floor: the table kept on the stack across all hundred reads.
void BM_RawApiReads100NumbersTableOnStack(benchmark::State& bench) {
    lua::LuaState state;
    lua::LuaTable env(&state);
    state.compile(NUMBERS, sizeof(NUMBERS) - 1, "numbers", &env);
    lua_State* lua = state.lua();
    lua::LuaState::pushTable(lua, &env);
    lua_getfield(lua, -1, "t");
    for (auto _ : bench) {
        float sum = 0;
        for (int i = 1; i <= 100; ++i) {
            lua_rawgeti(lua, -1, i);
            sum += static_cast<float>(lua_tonumber(lua, -1));
            lua_pop(lua, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    lua_pop(lua, 2);
    bench.SetItemsProcessed(bench.iterations() * 100);
}
BENCHMARK(BM_RawApiReads100NumbersTableOnStack);

// Scores by level as the game saves them: levels of 5 fields, about 115
// bytes of saved text each, and a note of that many bytes when asked.
void fillScores(lua::LuaState& state, lua::LuaTable& saved, int levels, int noteBytes = 0) {
    const char scores[] = "for i = 1, levels do\n"
                          "    scores['level' .. i] = {best = i * 37, stars = i % 4, time = i * 0.25,\n"
                          "                            name = 'player' .. i % 50, done = i % 2 == 0, note = note}\n"
                          "end";
    saved.setTable("scores", lua::LuaTable(&state));
    saved.setNumber("levels", static_cast<float>(levels));
    if (noteBytes > 0)
        saved.setString("note", std::string(static_cast<size_t>(noteBytes), 'n').c_str());
    state.compile(scores, sizeof(scores) - 1, "scores", &saved);
    saved.remove("levels");
    saved.remove("note");
}

std::string writtenText(const lua::LuaTable& table) {
    io::ByteArrayOutputStream out(0);
    table.write(&out, 0, false);
    return std::string(out.buffer().begin(), out.buffer().size());
}

// Saved tables of about 10 KB, 1 MB and 16 MiB (as much as the writer's
// cap of values leaves room for: a note of 100 bytes a level at that size).
const int SAVED_10KB = 0;
const int SAVED_1MB = 1;
const int SAVED_16MIB = 2;

const std::string& savedTable(int size) {
    static std::string texts[3];
    std::string& text = texts[size];
    if (text.empty()) {
        lua::LuaState state;
        lua::LuaTable saved(&state);
        const int levels[] = {87, 9000, 59000};
        fillScores(state, saved, levels[size], size == SAVED_16MIB ? 100 : 0);
        text = writtenText(saved);
    }
    return text;
}

// The reader: scanned, compiled, checked, run within limits, stored.
// Apart, so that the instruction count of make bench finds it.
__attribute__((noinline)) void readSaved(lua::LuaTable& table, const std::string& text) {
    table.readData(text.data(), static_cast<int>(text.size()), "saved.lua");
}

// Its baseline: the interpreter alone compiles and runs the same text in a
// table of its own; false when it fails.
__attribute__((noinline)) bool readBare(lua_State* lua, const std::string& text) {
    if (luaL_loadbuffer(lua, text.data(), text.size(), "saved.lua") != 0)
        return false;
    lua_newtable(lua);
    lua_setfenv(lua, -2);
    return lua_pcall(lua, 0, 0, 0) == 0;
}

// Other ordinary texts, read beside the interpreter alike: the game's
// settings with its scores and stars by level, a list of floats of up to 17
// digits, a list of short strings (each as the writer writes it), a text
// written by hand with comments and its own layout, tables nested deep,
// notes of some 330 bytes of one text that end or begin with a counter, or
// hold it after 60 bytes (Lua 5.1 hashes every 11th byte of them, so a few
// chains of its table of strings hold them all, and a compare reads up to
// the counter), settings of non-ASCII names a third of whose values are
// such notes, and a sparse list (keys 1, 3, 7, 13, ...).
enum Shape {
    SHAPE_SETTINGS,
    SHAPE_FLOATS,
    SHAPE_STRINGS,
    SHAPE_HANDMADE,
    SHAPE_NESTED,
    SHAPE_NOTES_COUNTER_LAST,
    SHAPE_NOTES_COUNTER_FIRST,
    SHAPE_NON_ASCII_SETTINGS,
    SHAPE_SPARSE,
    SHAPE_NOTES_AFTER_PREFIX,
};

#define NOTE \
    "'The player cleared the level of the second world with three stars, breaking every block of '" \
    " .. 'the tower before the last bird flew, and kept the score of that shot for the table of the week; the game '" \
    " .. 'keeps this note with the others it saves so that the screen of scores can show it again at the next '" \
    " .. 'start, message number '"

// The shapes the writer writes: what fills the table, count items of it.
const char* const SHAPE_SCRIPTS[] = {
    "settings = {audioEnabled = true, musicOn = false, language = 'fi', playtime = 98765, broken = 12,\n"
    "            volume = 0.7, uid = 'c0ffee11-2233-4455-6677-8899aabbccdd', levelServer = 'http://127.0.0.1:8080/'}\n"
    "highscores, levelStarTable = {}, {}\n"
    "for i = 1, count do\n"
    "    highscores['level' .. i] = i * 7919 % 100000\n"
    "    highscores['edited_level' .. i] = i * 37\n"
    "    levelStarTable['level' .. i] = i % 4\n"
    "end",
    "floats = {} for i = 1, count do floats[i] = i / 7 * 10 ^ (i % 9 - 5) end",
    "words = {} for i = 1, count do words[i] = 'w' .. i * 7919 % 1000003 end",
    "",
    "nested = {} for i = 1, count do\n"
    "    local t = {leaf = i}\n"
    "    for depth = 1, 30 do t = {t, depth = depth} end\n"
    "    nested[i] = t\n"
    "end",
    "notes = {} for i = 1, count do notes['message' .. i] = " NOTE " .. i end",
    "notes = {} for i = 1, count do notes['message' .. i] = i .. ' ' .. " NOTE " end",
    "settings = {} for i = 1, count do\n"
    "    settings['äänitaso_' .. i] = i % 3 == 0 and " NOTE " .. i or i * 7919 % 100000\n"
    "    settings['größe_' .. i] = i % 2 == 0\n"
    "end",
    "sparse = {} for i = 1, count do sparse[i * (i - 1) + 1] = i * 37 end",
    "notes = {} for i = 1, count do\n"
    "    notes['message' .. i] = 'Kept by the game for the screen of scores of this week: no. ' .. i .. ' ' .. " NOTE
    "\n"
    "end",
};

#undef NOTE

// A text as a person writes it: comments, a layout of its own, each field
// form.
std::string handmadeText(int count) {
    std::string text = "-- Scores by level, kept by hand\nscores = {\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += "  -- level " + n + ": beaten on day " + std::to_string(i % 30 + 1) + "\n";
        text += "  level" + n + " = { best = " + std::to_string(i * 37) + ", stars = " + std::to_string(i % 4) +
                ";\ttime = " + std::to_string(i % 97) + ".25, name = \"player " + std::to_string(i % 50) +
                "\", done = " + (i % 2 == 0 ? "true" : "false") + " },\n";
        text += "  [\"hint " + n + "\"] = 'tap twice',  -- " + n + "\n";
    }
    return text + "}\n";
}

std::string shapeText(Shape shape, int count) {
    if (shape == SHAPE_HANDMADE)
        return handmadeText(count);
    lua::LuaState state;
    lua::LuaTable saved(&state);
    saved.setNumber("count", static_cast<float>(count));
    const char* script = SHAPE_SCRIPTS[shape];
    state.compile(script, static_cast<int>(std::strlen(script)), "shape", &saved);
    saved.remove("count");
    return writtenText(saved);
}

// The shape's text of about that many bytes.
const std::string& shapedText(Shape shape, size_t bytes) {
    static std::map<std::pair<Shape, size_t>, std::string> texts;
    std::string& text = texts[{shape, bytes}];
    if (text.empty()) {
        const int sample = 10;
        text = shapeText(shape, std::max(1, static_cast<int>(sample * bytes / shapeText(shape, sample).size())));
    }
    return text;
}

void readSavedText(benchmark::State& bench, const std::string& text) {
    lua::LuaState state;
    for (auto _ : bench) {
        lua::LuaTable table(&state);
        try {
            readSaved(table, text);
        } catch (const lua::LuaException& e) {
            bench.SkipWithError(e.getMessage().format().c_str());
            return;
        }
        benchmark::DoNotOptimize(table.isTable("scores"));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(text.size()));
}

void readSavedTextBare(benchmark::State& bench, const std::string& text) {
    lua::LuaState state;
    lua_State* lua = state.lua();
    for (auto _ : bench) {
        if (!readBare(lua, text)) {
            bench.SkipWithError(lua_tostring(lua, -1));
            return;
        }
        lua_gc(lua, LUA_GCCOLLECT, 0);
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadSavedTable(benchmark::State& bench, int size) { readSavedText(bench, savedTable(size)); }
BENCHMARK_CAPTURE(BM_ReadSavedTable, 10KB, SAVED_10KB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSavedTable, 1MB, SAVED_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSavedTable, 16MiB, SAVED_16MIB)->Unit(benchmark::kMillisecond);

void BM_ReadSavedTableBare(benchmark::State& bench, int size) { readSavedTextBare(bench, savedTable(size)); }
BENCHMARK_CAPTURE(BM_ReadSavedTableBare, 10KB, SAVED_10KB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSavedTableBare, 1MB, SAVED_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSavedTableBare, 16MiB, SAVED_16MIB)->Unit(benchmark::kMillisecond);

const size_t KB_10 = 10 << 10;
const size_t MB_1 = 1 << 20;

void BM_ReadShape(benchmark::State& bench, Shape shape, size_t bytes) {
    readSavedText(bench, shapedText(shape, bytes));
}
void BM_ReadShapeBare(benchmark::State& bench, Shape shape, size_t bytes) {
    readSavedTextBare(bench, shapedText(shape, bytes));
}

#define SHAPE_PAIR(name, shape) \
    BENCHMARK_CAPTURE(BM_ReadShape, name##_10KB, shape, KB_10)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ReadShape, name##_1MB, shape, MB_1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ReadShapeBare, name##_10KB, shape, KB_10)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ReadShapeBare, name##_1MB, shape, MB_1)->Unit(benchmark::kMillisecond)
SHAPE_PAIR(settings, SHAPE_SETTINGS);
SHAPE_PAIR(floats, SHAPE_FLOATS);
SHAPE_PAIR(strings, SHAPE_STRINGS);
SHAPE_PAIR(handmade, SHAPE_HANDMADE);
SHAPE_PAIR(nested, SHAPE_NESTED);
SHAPE_PAIR(notesCounterLast, SHAPE_NOTES_COUNTER_LAST);
SHAPE_PAIR(notesCounterFirst, SHAPE_NOTES_COUNTER_FIRST);
SHAPE_PAIR(nonAsciiSettings, SHAPE_NON_ASCII_SETTINGS);
SHAPE_PAIR(sparse, SHAPE_SPARSE);
SHAPE_PAIR(notesAfterPrefix, SHAPE_NOTES_AFTER_PREFIX);

// Writing costs the same per byte whatever the table's size: a table of 100
// levels (about 12 KB of text) is the baseline of one of 9000 (about 1 MB).
// Written again and again, the small table and its text stay in the first
// cache while the large one is read from memory, so each pair is also timed
// as a game writes its save, after a frame has filled the caches with other
// data: both tables then start from memory.
void writeSavedTable(benchmark::State& bench, int levels, bool cold) {
    lua::LuaState state;
    lua::LuaTable saved(&state);
    fillScores(state, saved, levels);
    int64_t size = static_cast<int64_t>(writtenText(saved).size());
    std::vector<char> other(cold ? 64 << 20 : 0);
    for (auto _ : bench) {
        if (cold) {
            bench.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 64)
                ++other[i];
            benchmark::ClobberMemory();
            bench.ResumeTiming();
        }
        io::ByteArrayOutputStream out(0);
        saved.write(&out, 0, false);
        benchmark::DoNotOptimize(out.buffer().begin());
    }
    bench.SetBytesProcessed(bench.iterations() * size);
}

void BM_WriteSavedTable12KB(benchmark::State& bench) { writeSavedTable(bench, 100, false); }
BENCHMARK(BM_WriteSavedTable12KB)->Unit(benchmark::kMicrosecond);

void BM_WriteSavedTable1MB(benchmark::State& bench) { writeSavedTable(bench, 9000, false); }
BENCHMARK(BM_WriteSavedTable1MB)->Unit(benchmark::kMillisecond);

void BM_WriteSavedTable12KBCold(benchmark::State& bench) { writeSavedTable(bench, 100, true); }
BENCHMARK(BM_WriteSavedTable12KBCold)->Unit(benchmark::kMicrosecond);

void BM_WriteSavedTable1MBCold(benchmark::State& bench) { writeSavedTable(bench, 9000, true); }
BENCHMARK(BM_WriteSavedTable1MBCold)->Unit(benchmark::kMillisecond);

// A hostile text that computes data, copying a growing string at every
// step and holding little at any time: the allocation limit stops it once it
// has copied about that many bytes.
void BM_ReadComputedDataStopsACopyingLoop(benchmark::State& bench) {
    const char text[] = "local s = 'x' while true do s = s .. 'x' end";
    lua::LuaState state;
    for (auto _ : bench) {
        lua::LuaTable table(&state);
        try {
            table.readComputedData(text, sizeof(text) - 1, "hostile", lua::LuaLimits());
        } catch (const lua::LuaException&) {
        }
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(lua::LuaLimits().allocation));
}
BENCHMARK(BM_ReadComputedDataStopsACopyingLoop)->Unit(benchmark::kMillisecond);

// The baseline: the allocation limit's bytes copied by memcpy, in pieces of
// the loop's average string.
void BM_CopyTheAllocationLimit(benchmark::State& bench) {
    const size_t limit = lua::LuaLimits().allocation;
    const size_t piece = 16 << 10;
    std::vector<char> from(piece, 'x'), to(piece);
    for (auto _ : bench) {
        for (size_t copied = 0; copied < limit; copied += piece) {
            std::memcpy(to.data(), from.data(), piece);
            benchmark::ClobberMemory();
        }
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(limit));
}
BENCHMARK(BM_CopyTheAllocationLimit)->Unit(benchmark::kMillisecond);

} // namespace
