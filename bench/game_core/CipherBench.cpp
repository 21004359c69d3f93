/*
 * Times decryption beside baselines that skip the cipher: one mebibyte decrypted against a plain
 * memcpy of the same bytes, and a settings table read from ciphertext against the same table read
 * from plain text. Each benchmark encrypts its input once before its loop with the one shared key,
 * so the timed work is decryption, plus parsing for the settings. Each reports bytes processed per
 * iteration, so rates can be set side by side.
 */
#include <encrypt.h>
#include <gamecrypt/EncryptedFile.h>

#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using gamecrypt::decrypt;
using gamecrypt::encrypt;
using gamecrypt::EncryptedFile;

namespace {

const int MIB = 1024 * 1024;

// Copies the string's bytes into an array of the same length, without a terminator.
lang::Array<unsigned char> bytes(const std::string& s) {
    lang::Array<unsigned char> a;
    a.resize(static_cast<int>(s.size()));
    std::memcpy(a.begin(), s.data(), s.size());
    return a;
}

// Built once on first call and reused, so every benchmark encrypts and decrypts with the same
// bytes.
const lang::Array<unsigned char>& key() {
    static const lang::Array<unsigned char> k = bytes("0123456789abcdefghijklmnopqrstuv");
    return k;
}

void BM_DecryptOneMiB(benchmark::State& bench) {
    lang::Array<unsigned char> cipher;
    encrypt(key(), bytes(std::string(MIB, 'x')), cipher);
    lang::Array<unsigned char> plain;
    // The output array lives outside the loop and is reused by each decryption.
    for (auto _ : bench) {
        decrypt(key(), cipher, plain);
        benchmark::DoNotOptimize(plain.begin());
    }
    bench.SetBytesProcessed(bench.iterations() * MIB);
}
BENCHMARK(BM_DecryptOneMiB);

// The baseline: only moving the same bytes.
void BM_MemcpyOneMiB(benchmark::State& bench) {
    lang::Array<unsigned char> from = bytes(std::string(MIB, 'x'));
    lang::Array<unsigned char> to;
    to.resize(MIB);
    for (auto _ : bench) {
        std::memcpy(to.begin(), from.begin(), MIB);
        benchmark::DoNotOptimize(to.begin());
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(bench.iterations() * MIB);
}
BENCHMARK(BM_MemcpyOneMiB);

// A settings table the size a player's would grow to: switches, the player's
// identifier and a record per level.
std::string settingsText() {
    std::string text = "audioEnabled = true\nvolume = 0.7\nuid = \"3f2a9c1e77d04b5a\"\nlanguage = \"en_EN\"\n"
                       "playtime = 123456\ntutorialSeen = true\nlevels = {\n";
    // 120 level records; level 3, for example, gets score 3 × 1375 = 4125 and stars 3 % 4 = 3.
    for (int i = 1; i <= 120; ++i)
        text += "    level" + std::to_string(i) + " = {\n        score = " + std::to_string(i * 1375) +
                ",\n        stars = " + std::to_string(i % 4) + ",\n        solved = true,\n    },\n";
    return text + "}\n";
}

void BM_LoadSettingsEncrypted(benchmark::State& bench) {
    lua::LuaState state;
    lang::Array<unsigned char> cipher;
    encrypt(key(), bytes(settingsText()), cipher);
    for (auto _ : bench) {
        io::ByteArrayInputStream file(cipher.begin(), cipher.size());
        lang::Array<unsigned char> plain;
        EncryptedFile::read(file, key(), plain);
        io::ByteArrayInputStream text(plain.begin(), plain.size());
        // A fresh table for each read, while the interpreter state is shared by all iterations.
        lua::LuaTable table(&state);
        table.read(&text);
    }
    // Counts ciphertext bytes, whereas the plain baseline counts text bytes.
    bench.SetBytesProcessed(bench.iterations() * cipher.size());
}
BENCHMARK(BM_LoadSettingsEncrypted);

// The baseline: the same table read from plain text.
void BM_LoadSettingsPlain(benchmark::State& bench) {
    lua::LuaState state;
    const std::string plain = settingsText();
    for (auto _ : bench) {
        io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
        lua::LuaTable table(&state);
        table.read(&text);
    }
    bench.SetBytesProcessed(bench.iterations() * plain.size());
}
BENCHMARK(BM_LoadSettingsPlain);

} // namespace
