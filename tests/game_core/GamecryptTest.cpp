/*
 * Runs the gamecrypt tool as a child process and checks its exit status, what it writes on
 * standard error, and its output files. The fixture writes a 32-byte key into a temporary folder.
 * run builds a shell command from the GAMECRYPT path, sends standard error to a file, and reads
 * that file into errors after each call. A file the tool encrypts must equal what the library's
 * encrypt gives for the same key and text, and must decrypt back. A failed run leaves an existing
 * output as it was, and bad arguments give status 2 and the usage line.
 */
#include <encrypt.h>

#include "game_core/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

using gamecrypt::encrypt;

using testsupport::TempDir;

namespace {

class Gamecrypt : public testing::Test {
protected:
    TempDir dir;
    // Members are set up in declaration order, so dir exists before key, and key before keyFile,
    // which writes it into dir.
    std::string key = pattern(32, 13);
    std::string keyFile = dir.write("game.key", key);

    // The tool's exit status; what it wrote on standard error goes to errors.
    int run(const std::string& arguments) {
        std::string command = std::string(GAMECRYPT) + " " + arguments + " 2>'" + dir.file("stderr") + "'";
        int status = std::system(command.c_str());
        errors = TempDir::read(dir.file("stderr"));
        // A tool stopped by a signal has no exit status; it then gives -1, which no expectation
        // here accepts.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errors;
};

TEST_F(Gamecrypt, EncryptsAsTheGameDoesAndDecryptsBack) {
    std::string plain = "settings = {\n    volume = 0.5\n}\n";
    std::string in = dir.write("plain.lua", plain);
    ASSERT_EQ(0, run("enc " + keyFile + " " + in + " " + dir.file("cipher.lua"))) << errors;
    lang::Array<unsigned char> cipher;
    // The library's own encrypt on the same key and text gives the expected bytes, so the tool's
    // file must match it byte for byte.
    ASSERT_TRUE(encrypt(bytes(key), bytes(plain), cipher));
    EXPECT_EQ(text(cipher), TempDir::read(dir.file("cipher.lua")));

    ASSERT_EQ(0, run("dec " + keyFile + " " + dir.file("cipher.lua") + " " + dir.file("back.lua"))) << errors;
    EXPECT_EQ(plain, TempDir::read(dir.file("back.lua")));
}

TEST_F(Gamecrypt, AFailureLeavesTheOutputAsItWas) {
    // Thirty-two bytes of 'g' are no cipher text of this key, so dec must fail without touching
    // out.
    std::string in = dir.write("garbage", std::string(32, 'g'));
    std::string out = dir.write("out", "earlier output");
    EXPECT_EQ(1, run("dec " + keyFile + " " + in + " " + out));
    EXPECT_EQ("gamecrypt: Failed to decrypt " + in + "\n", errors);
    EXPECT_EQ("earlier output", TempDir::read(out));

    std::string shortKey = dir.write("short.key", "too short");
    EXPECT_EQ(1, run("enc " + shortKey + " " + in + " " + out));
    EXPECT_EQ("gamecrypt: Key file " + shortKey + " gives no key: it holds 9 bytes instead of 32\n", errors);
    EXPECT_EQ("earlier output", TempDir::read(out));
}

TEST_F(Gamecrypt, UsageErrors) {
    // An empty command line, a mode without files, an unknown mode, and one argument too many each
    // get the usage line.
    for (const char* arguments : {"", "enc", "swap k i o", "enc k i o extra"}) {
        EXPECT_EQ(2, run(arguments)) << arguments;
        EXPECT_EQ("usage: gamecrypt enc|dec KEYFILE INPUT OUTPUT\n", errors);
    }
}

} // namespace
