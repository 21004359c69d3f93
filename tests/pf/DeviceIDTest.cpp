/*
 * Checks how DeviceID turns an identifier into digest text, and how DeviceIDImpl derives, stores
 * and overrides the application's own identifier. The digest tests read the text back through
 * decode and the pf::base64Codes alphabet. They compare the result with SHA-1 from the openssl
 * command, cut or zero-padded to the block's length. The identifier tests work in a temporary
 * folder: they pass a machine-id path and a stored-id path to applicationIdentifier, then check
 * when the stored file appears, stays unchanged or causes an IOException.
 */
#include "DeviceIDImpl.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <pf/DeviceID.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using pf::DeviceID;
using pf::DeviceIDImpl;

namespace {

// The SHA-1 digest of bytes as the openssl command computes it.
std::vector<unsigned char> opensslSha1(const std::string& bytes) {
    testsupport::TempDir dir;
    const std::string file = dir.write("id", bytes);
    FILE* pipe = ::popen(("openssl dgst -sha1 -r " + file).c_str(), "r");
    char line[256] = {};
    // read is false both when popen fails and when the command prints nothing; either way the loop
    // below pushes no bytes and an empty vector is returned.
    const bool read = pipe && std::fgets(line, sizeof line, pipe);
    if (pipe)
        ::pclose(pipe);
    EXPECT_TRUE(read) << "openssl dgst gave nothing";
    std::vector<unsigned char> digest;
    // With -r the line starts with the digest as 40 hex digits, so 20 pairs are parsed into 20
    // bytes.
    for (int i = 0; i < 40 && read; i += 2)
        digest.push_back(static_cast<unsigned char>(std::stoi(std::string(line + i, 2), nullptr, 16)));
    return digest;
}

// The bytes a digest text stands for, through the alphabet.
std::vector<unsigned char> decode(const std::string& text) {
    // Each 4 characters carry 24 bits, 6 per character, split high byte first into 3 bytes; a tail
    // shorter than 4 characters is ignored, so 56 characters give 42 bytes.
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        unsigned bits = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char* at = std::strchr(pf::base64Codes, text[i + j]);
            // Only the first 64 characters of the alphabet count as digits; a character past them,
            // or not found, fails the expectation and is taken as zero so decoding goes on.
            EXPECT_TRUE(at && at - pf::base64Codes < 64) << "not in the alphabet: " << text[i + j];
            bits = bits << 6 | static_cast<unsigned>(at ? at - pf::base64Codes : 0);
        }
        bytes.push_back(static_cast<unsigned char>(bits >> 16));
        bytes.push_back(static_cast<unsigned char>(bits >> 8));
        bytes.push_back(static_cast<unsigned char>(bits));
    }
    return bytes;
}

// The text is 4 characters per 3 bytes of a block as long as the identifier rounded up to a
// multiple of 3: 40 → 42 → 56, 19 → 21 → 28, 3 → 3 → 4, 0 → 0. The 20-byte SHA-1 is cut to 3 bytes
// for abc and padded with one zero byte for 19 bytes.
TEST(DeviceID, DigestTextIsTheSha1CutOrZeroPaddedToTheIdentifiersLengthRoundedUpToThrees) {
    const struct {
        const char* name;
        std::string identifier;
        size_t length;
    } rows[] = {
        {"40 bytes", "0123456789abcdef0123456789abcdef01234567", 56},
        {"19 bytes", "nineteen bytes long", 28},
        {"3 bytes", "abc", 4},
        {"empty", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = DeviceID::hashIdentifier(row.identifier.c_str()).c_str();
        ASSERT_EQ(text.size(), row.length);
        // An empty identifier gives empty text, so there is nothing to decode or compare.
        if (row.length == 0)
            continue;
        const std::vector<unsigned char> block = decode(text);
        std::vector<unsigned char> want = opensslSha1(row.identifier);
        want.resize(block.size(), 0);
        EXPECT_EQ(block, want);
    }
    // 42 bytes of block: the last 29 characters encode only zero bits.
    const std::string forty = DeviceID::hashIdentifier(rows[0].identifier.c_str()).c_str();
    // The 20 digest bytes end inside the 27th character, which holds 162 bits; characters 27 to 55
    // carry 174 bits, all zero, and a zero 6-bit group is the alphabet's first character.
    EXPECT_EQ(forty.substr(27), std::string(29, pf::base64Codes[0]));
}

TEST(DeviceID, AlphabetIsFixedAndSoIsEveryDigest) {
    // The alphabet is fixed as a literal, so changing it changes every digest text; only its first
    // 64 characters are checked for being distinct, since decode uses only those.
    EXPECT_STREQ(pf::base64Codes, "CaiTL5F3yXqBrIzEmxOj2D1woQGusW9nYVMg78_AH6KSNUhbZPdJ0-fRkpc4evtl=");
    EXPECT_EQ(std::set<char>(pf::base64Codes, pf::base64Codes + 64).size(), 64u);
    EXPECT_STREQ(DeviceID::hashIdentifier("abc").c_str(), "KQ7t");
    EXPECT_STREQ(DeviceID::hashIdentifier("abd").c_str(), DeviceID::hashIdentifier("abd").c_str());
    EXPECT_STRNE(DeviceID::hashIdentifier("abd").c_str(), DeviceID::hashIdentifier("abc").c_str());
}

// True only for text of exactly length characters, each a digit or a lowercase a to f.
bool isLowerHex(const std::string& text, size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceIDImpl, MachineIdBecomesAnIdOfThisApplicationThatDoesNotShowIt) {
    testsupport::TempDir dir;
    // The derived id must be 40 lowercase hex digits without the machine id's first 8 characters.
    // It must repeat for the same machine id and change when only the last digit differs. No
    // stored file may be left behind.
    const std::string machineId = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    const std::string first = dir.write("machine-id", machineId + "\n");
    const std::string second = dir.write("other-machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda5\n");
    const std::string stored = dir.file("device-id");
    const std::string id = DeviceIDImpl::applicationIdentifier(first.c_str(), stored.c_str()).c_str();
    EXPECT_TRUE(isLowerHex(id, 40)) << id;
    EXPECT_EQ(id.find(machineId.substr(0, 8)), std::string::npos);
    EXPECT_EQ(DeviceIDImpl::applicationIdentifier(first.c_str(), stored.c_str()).c_str(), id);
    EXPECT_NE(DeviceIDImpl::applicationIdentifier(second.c_str(), stored.c_str()).c_str(), id);
    EXPECT_NE(::access(stored.c_str(), F_OK), 0) << "a machine with an id stores none";
}

// Each row is a machine id that must not be used: absent, the word uninitialized, upper-case hex,
// or only 8 digits. The random id must be stored with a trailing newline, and a second call must
// return it rather than make a new one.
TEST(DeviceIDImpl, WithoutAUsableMachineIdARandomIdIsStoredOnceAndKept) {
    const struct {
        const char* name;
        const char* machineId;
    } rows[] = {
        {"missing", nullptr},
        {"uninitialized", "uninitialized\n"},
        {"upper case", "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"},
        {"short", "3d1219c7\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder per row keeps one row's stored id from being read by the next.
        testsupport::TempDir dir;
        const std::string machine = row.machineId ? dir.write("machine-id", row.machineId) : dir.file("machine-id");
        const std::string stored = dir.file("device-id");
        const std::string id = DeviceIDImpl::applicationIdentifier(machine.c_str(), stored.c_str()).c_str();
        EXPECT_TRUE(isLowerHex(id, 40)) << id;
        EXPECT_EQ(testsupport::TempDir::read(stored), id + "\n");
        EXPECT_EQ(DeviceIDImpl::applicationIdentifier(machine.c_str(), stored.c_str()).c_str(), id);
    }
}

// 16 hex digits without a newline are no valid stored id: the call throws with the path in the
// message and leaves the file's bytes unchanged. An empty stored path throws a message of its own.
TEST(DeviceIDImpl, CorruptStoredIdThrowsAndStaysAsItWas) {
    testsupport::TempDir dir;
    const std::string machine = dir.file("machine-id");
    const std::string stored = dir.write("device-id", "0123456789abcdef");
    EXPECT_EQ(
        thrownMessage<io::IOException>([&] { DeviceIDImpl::applicationIdentifier(machine.c_str(), stored.c_str()); }),
        "The device identifier in " + stored + " is corrupt");
    EXPECT_EQ(testsupport::TempDir::read(stored), "0123456789abcdef");
    EXPECT_EQ(thrownMessage<io::IOException>([&] { DeviceIDImpl::applicationIdentifier(machine.c_str(), ""); }),
              "No user folder to keep the device identifier in");
}

// Neither identifier is waited on: what is no file, in the place of either,
// is not read (the stored one fails as a corrupt one does).
TEST(DeviceIDImpl, NoFileIsWaitedOn) {
    // Both paths are made the same kind of non-file; the expected message names only the stored
    // path, so the machine-id path is passed over like a missing one and reading the stored one
    // fails.
    for (const testsupport::NoFileRow& row : testsupport::NO_FILES) {
        SCOPED_TRACE(row.name);
        testsupport::TempDir dir;
        const std::string machine = dir.makeNoFile("machine-id", row.kind);
        const std::string stored = dir.makeNoFile("device-id", row.kind);
        EXPECT_EQ(thrownMessage<io::IOException>(
                      [&] { DeviceIDImpl::applicationIdentifier(machine.c_str(), stored.c_str()); }),
                  "Failed to read " + stored);
    }
}

TEST(DeviceIDImpl, SetIdentifierStandsForTheDevicesUntilCleared) {
    testsupport::TempDir dir;
    // Points the app-data root at the temporary folder, so an id the code stores lands there.
    io::AppDataOutputStream::setRootPath(dir.path().c_str());
    // The object exists before the identifier is set, yet its hash must follow the later setting.
    lang::Ptr<DeviceID> id = new DeviceID;
    DeviceIDImpl::setIdentifier("a tablet of the tests");
    EXPECT_STREQ(id->getDeviceIDHash().c_str(), DeviceID::hashIdentifier("a tablet of the tests").c_str());
    // An empty identifier clears the override; the device's own 40-character id then gives 40 → 42
    // → 56 characters of digest text.
    DeviceIDImpl::setIdentifier("");
    // This machine's own: 40 hex digits whether or not it has a machine id.
    EXPECT_EQ(id->getDeviceIDHash().length(), 56);
    // Resets the root so later tests don't use this folder after dir goes out of scope.
    io::AppDataOutputStream::setRootPath("");
}

} // namespace
