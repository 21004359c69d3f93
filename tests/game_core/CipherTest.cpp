/*
 * Checks gamecrypt's encrypt and decrypt byte for byte against the openssl command line running
 * AES-256-CBC without salt. It also checks that damaged cipher text or a wrong key makes decrypt
 * return false. For EncryptedFile it checks reading whole streams, the message that names a stream
 * that fails to decrypt, and the 16 MiB text limit enforced on writing and on reading. Keys and
 * texts come from pattern in Bytes.h, with step 13 for keys and 7 for texts, so the two differ.
 */
#include <encrypt.h>
#include <gamecrypt/EncryptedFile.h>

#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>

#include "game_core/Bytes.h"
#include "support/RowName.h"
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using gamecrypt::decrypt;
using gamecrypt::encrypt;
using gamecrypt::EncryptedFile;

using testsupport::TempDir;

namespace {

struct VectorCase {
    const char* name;
    // Sizes in bytes of the text and key that pattern builds for the row.
    int plainSize;
    int keySize;
};

class CipherVector : public testing::TestWithParam<VectorCase> {};

// The same bytes through the openssl command line, with the key as the cipher
// sees it: padded with zeros or cut to 32 bytes.
std::string opensslEncrypt(const TempDir& dir, const std::string& key, const std::string& plain) {
    // The key becomes exactly 32 bytes, which -K takes as 64 hex digits. A 10-byte key gets 22
    // zero bytes appended; a 40-byte key keeps only its first 32.
    std::string hexKey = hex(key.substr(0, 32) + std::string(key.size() < 32 ? 32 - key.size() : 0, '\0'));
    std::string in = dir.write("plain", plain);
    std::string out = dir.file("cipher");
    // The IV is 32 hex zeros, that is 16 zero bytes. -nosalt stops openssl from adding a salt
    // header, so its output is the bare cipher text.
    std::string command = "openssl enc -aes-256-cbc -nosalt -K " + hexKey + " -iv " + std::string(32, '0') + " -in '" +
                          in + "' -out '" + out + "'";
    // The command goes into the failure message, so a missing or failing openssl shows what was
    // run.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return TempDir::read(out);
}

TEST_P(CipherVector, MatchesOpensslAndComesBack) {
    const VectorCase& c = GetParam();
    TempDir dir;
    std::string key = pattern(c.keySize, 13);
    std::string plain = pattern(c.plainSize, 7);
    lang::Array<unsigned char> cipher;
    ASSERT_TRUE(encrypt(bytes(key), bytes(plain), cipher));
    // With padding, the length is the next multiple of 16 strictly above the text length: 0 and 5
    // bytes give 16, 16 gives 32, and 49 gives 64.
    EXPECT_EQ(16 * (c.plainSize / 16 + 1), cipher.size()) << "whole blocks, always a padding block or part of one";
    EXPECT_EQ(hex(opensslEncrypt(dir, key, plain)), hex(text(cipher)));
    lang::Array<unsigned char> back;
    ASSERT_TRUE(decrypt(bytes(key), cipher, back));
    EXPECT_EQ(plain, text(back));
}

INSTANTIATE_TEST_SUITE_P(Cipher, CipherVector,
                         testing::Values(VectorCase{"Empty", 0, 32}, VectorCase{"FiveBytes", 5, 32},
                                         VectorCase{"OneWholeBlock", 16, 32}, VectorCase{"ThreeBlocksAndOne", 49, 32},
                                         VectorCase{"TenByteKeyIsZeroPadded", 5, 10},
                                         VectorCase{"FortyByteKeyIsCut", 20, 40}),
                         testsupport::RowName());

struct RejectCase {
    const char* name;
    // What becomes of a good cipher text of 40 bytes under the key.
    std::string (*damage)(const std::string& cipher);
    // When true, decrypt gets pattern(32, 17) instead of the key that encrypted the text.
    bool otherKey;
};

class CipherRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(CipherRejects, DecryptFails) {
    const RejectCase& c = GetParam();
    std::string key = pattern(32, 13);
    lang::Array<unsigned char> cipher;
    // 40 bytes of text give 48 bytes of cipher text, three blocks, which each row's damage then
    // works on.
    ASSERT_TRUE(encrypt(bytes(key), bytes(pattern(40, 7)), cipher));
    std::string used = c.otherKey ? pattern(32, 17) : key;
    lang::Array<unsigned char> out;
    EXPECT_FALSE(decrypt(bytes(used), bytes(c.damage(text(cipher))), out));
}

// The damaged texts are empty, shorter than one block, not a whole number of blocks, or cut to 32
// bytes. In the last case the final block decrypts to text rather than to padding.
INSTANTIATE_TEST_SUITE_P(
    Cipher, CipherRejects,
    testing::Values(RejectCase{"NoBytes", [](const std::string&) { return std::string(); }, false},
                    RejectCase{"FifteenBytes", [](const std::string& c) { return c.substr(0, 15); }, false},
                    RejectCase{"CutByOneByte", [](const std::string& c) { return c.substr(0, c.size() - 1); }, false},
                    RejectCase{"CutByOneBlock", [](const std::string& c) { return c.substr(0, c.size() - 16); }, false},
                    RejectCase{"WrongKey", [](const std::string& c) { return c; }, true}),
    testsupport::RowName());

TEST(EncryptedFile, ReadsAndWritesWholeFilesAndNamesWhatFails) {
    std::string key = pattern(32, 13);
    // Sixteen bytes make one whole block, so the failure comes from the content, not the length.
    // The message names the stream's class.
    io::ByteArrayInputStream garbage("0123456789abcdef", 16);
    lang::Array<unsigned char> plain;
    EXPECT_EQ("Failed to decrypt ByteArrayInputStream",
              thrownMessage([&] { EncryptedFile::read(garbage, bytes(key), plain); }));

    lang::Array<unsigned char> cipher;
    ASSERT_TRUE(encrypt(bytes(key), bytes("x = 1"), cipher));
    // Valid cipher text is read back through an in-memory stream.
    io::ByteArrayInputStream in(cipher.begin(), cipher.size());
    EncryptedFile::read(in, bytes(key), plain);
    EXPECT_EQ("x = 1", text(plain));
}

// A file holds at most 16 MiB of text, the table writer's cap: its cipher
// text is one block longer. Larger files are refused before they are read,
// more text before anything is written.
TEST(EncryptedFile, HoldsSixteenMebibytesOfTextAndNoMore) {
    // 16777216 is 16 MiB. Its cipher text is 16777232 bytes, one padding block more, which is the
    // size limit the read side checks.
    ASSERT_EQ(16777216, EncryptedFile::MAX_TEXT);
    const std::string key = pattern(32, 13);
    TempDir dir;
    lang::Array<unsigned char> plain;
    plain.resize(EncryptedFile::MAX_TEXT);
    {
        io::FileOutputStream out(dir.file("whole").c_str());
        EncryptedFile::write(out, bytes(key), plain);
    }
    io::FileInputStream whole(dir.file("whole").c_str());
    lang::Array<unsigned char> back;
    EncryptedFile::read(whole, bytes(key), back);
    EXPECT_EQ(EncryptedFile::MAX_TEXT, back.size());

    // One byte over the limit: the write must throw with the path in the message and leave the
    // file empty.
    plain.resize(EncryptedFile::MAX_TEXT + 1);
    io::FileOutputStream out(dir.file("more").c_str());
    EXPECT_EQ(dir.file("more") + " would hold more than 16777216 bytes of text",
              thrownMessage<io::IOException>([&] { EncryptedFile::write(out, bytes(key), plain); }));
    EXPECT_EQ("", TempDir::read(dir.file("more")));

    const std::string path = dir.write("huge", "");
    // Grows the empty file to one byte past the largest valid cipher text without writing data.
    // readAll must refuse it by its size.
    ASSERT_EQ(0, truncate(path.c_str(), 16777232 + 1));
    io::FileInputStream in(path.c_str());
    lang::Array<unsigned char> read;
    EXPECT_EQ(path + " is larger than 16777232 bytes",
              thrownMessage<io::IOException>([&] { EncryptedFile::readAll(in, read); }));
}

} // namespace
