/*
 * Tests reading and checking particle system descriptions. A parameterised test runs once for each
 * .txt file in the hgr test data folder. The first line of each file, after the "-- result: "
 * prefix, says either "loads" or gives the exact IOException message that load must throw, with
 * "{file}" standing for the file's path. Further tests compare every parsed field of chosen files,
 * feed read a stream that yields fewer bytes than it reports, and fill a Description by hand to
 * show the order in which check reports unset enumerations.
 */
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <hgr/ParticleSystem.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>

using hgr::ParticleSystem;
using math::Domain;
using Description = ParticleSystem::Description;

namespace {

// sizeof includes the terminating NUL, so sizeof(RESULT) - 1 is the prefix length, 11 characters.
const char RESULT[] = "-- result: ";

// The description files of tests/data/hgr; each starts with the result it must give.
std::vector<std::string> descriptionFiles() {
    std::vector<std::string> names;
    // If the folder cannot be opened the list is empty and the parameterised suite has no cases;
    // TableHoldsEveryCase then fails, so a bad path cannot pass silently.
    DIR* dir = opendir(testsupport::testDataFile("hgr").c_str());
    if (!dir)
        return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The size test rejects a file named just ".txt", and it ensures testName can always strip
        // four characters.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            names.push_back(name);
    }
    closedir(dir);
    // readdir returns entries in no fixed order; sorting keeps test order and names stable between
    // runs.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads and checks the file as the particle system does.
lang::Ptr<Description> load(const std::string& path) {
    lang::Ptr<Description> desc = new Description;
    io::FileInputStream in(path.c_str());
    // read parses the stream, and check then validates the parsed fields; check takes the path
    // only to put it in its messages.
    desc->read(&in);
    desc->check(path.c_str());
    return desc;
}

class DescriptionFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DescriptionFileTest, GivesTheResultItNames) {
    const std::string path = testsupport::testDataFile("hgr/" + GetParam());
    std::ifstream file(path);
    std::string expected;
    std::getline(file, expected);
    // This is an ASSERT, so a file without the prefix stops here instead of comparing a mangled
    // expectation.
    ASSERT_EQ(expected.compare(0, sizeof(RESULT) - 1, RESULT), 0) << "no result line in " << path;
    expected.erase(0, sizeof(RESULT) - 1);
    // Only the first "{file}" is replaced; 6 is the length of that marker.
    const std::string::size_type at = expected.find("{file}");
    if (at != std::string::npos)
        expected.replace(at, 6, path);

    if (expected == "loads")
        EXPECT_NO_THROW(load(path));
    else
        EXPECT_EQ(thrownMessage<io::IOException>([&] { load(path); }), expected);
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    // Drops ".txt" and turns every non-alphanumeric character into '_' so gtest accepts the name,
    // e.g. "domain-extra-number.txt" becomes "domain_extra_number". The cast avoids passing a
    // negative char to isalnum.
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, DescriptionFileTest, ::testing::ValuesIn(descriptionFiles()), testName);

TEST(DescriptionTest, TableHoldsEveryCase) { EXPECT_GE(descriptionFiles().size(), 30u); }

// Only as many parameters as are listed are compared; later entries of d.p are not checked.
void expectDomain(const Domain& d, Domain::DomainType type, std::initializer_list<float> params) {
    EXPECT_EQ(d.type, type);
    int i = 0;
    for (float p : params)
        EXPECT_FLOAT_EQ(d.p[i++], p) << "parameter " << i - 1;
}

TEST(DescriptionTest, ValidFileFillsEveryField) {
    lang::Ptr<Description> d = load(testsupport::testDataFile("hgr/valid.txt"));
    EXPECT_EQ(d->systemMaxEmissions, 4);
    expectDomain(d->systemRate, Domain::DOMAINTYPE_CONSTANT, {2});
    expectDomain(d->systemStopTime, Domain::DOMAINTYPE_RANGE, {1, 3});
    EXPECT_EQ(d->emissionMaxParticles, 16);
    expectDomain(d->emissionRate, Domain::DOMAINTYPE_RANGE, {10, 20});
    expectDomain(d->emissionPosition, Domain::DOMAINTYPE_BOX, {-1, -1, -1, 1, 1, 1});
    expectDomain(d->particleStartVelocity, Domain::DOMAINTYPE_SPHERE, {0, 0, 0, 1, 2});
    expectDomain(d->particleStartColor, Domain::DOMAINTYPE_POINT, {1, 0.5f, 0});
    expectDomain(d->particleSpriteEndRotationSpeed, Domain::DOMAINTYPE_RANGE, {-1, 1});
    EXPECT_FLOAT_EQ(d->gravity, -9.8f);
    EXPECT_FLOAT_EQ(d->wind.x, 1);
    EXPECT_FLOAT_EQ(d->wind.y, 0);
    EXPECT_FLOAT_EQ(d->wind.z, 0.5f);
    EXPECT_FLOAT_EQ(d->textureFrameRate, 10);
    EXPECT_EQ(d->textureFrames, 4);
    EXPECT_EQ(d->textureAnimation, ParticleSystem::ANIMATIONTYPE_LOOP);
    EXPECT_EQ(d->particleView, ParticleSystem::VIEWTYPE_CAMERAUP);
    EXPECT_EQ(d->emissionLimitKill, ParticleSystem::KILLTYPE_OLDEST);
    EXPECT_EQ(d->systemLimitKill, ParticleSystem::KILLTYPE_RANDOM);
    EXPECT_FALSE(d->particleUpdateAlways);
    EXPECT_STREQ(d->textureName.c_str(), "fire.png");
    EXPECT_STREQ(d->shaderName.c_str(), "sprite-alpha");
    // The optional keys are absent.
    EXPECT_FALSE(d->particleAlignedToUserNormal);
    // Without the key the user normal is (0, 1, 0).
    EXPECT_FLOAT_EQ(d->particleUserNormal.x, 0);
    EXPECT_FLOAT_EQ(d->particleUserNormal.y, 1);
    EXPECT_FLOAT_EQ(d->particleUserNormal.z, 0);
}

TEST(DescriptionTest, OptionalKeysAreRead) {
    lang::Ptr<Description> d = load(testsupport::testDataFile("hgr/aligned-normal.txt"));
    EXPECT_TRUE(d->particleAlignedToUserNormal);
    EXPECT_TRUE(d->particleUpdateAlways);
    EXPECT_FLOAT_EQ(d->particleUserNormal.y, 0);
    EXPECT_FLOAT_EQ(d->particleUserNormal.z, 1);
}

TEST(DescriptionTest, KeysAndDomainTypesIgnoreLetterCase) {
    lang::Ptr<Description> d = load(testsupport::testDataFile("hgr/mixed-case.txt"));
    EXPECT_EQ(d->systemMaxEmissions, 4);
    expectDomain(d->emissionRate, Domain::DOMAINTYPE_RANGE, {10, 20});
    EXPECT_EQ(d->particleView, ParticleSystem::VIEWTYPE_WORLDUP);
}

TEST(DescriptionTest, NumbersBeyondTheDomainsParametersAreIgnored) {
    lang::Ptr<Description> d = load(testsupport::testDataFile("hgr/domain-extra-number.txt"));
    // The file gives a constant an extra number; p[1] staying 0 shows the extra number was not
    // stored.
    expectDomain(d->systemRate, Domain::DOMAINTYPE_CONSTANT, {5, 0});
}

// Announces more bytes than it delivers.
class ShortStream : public io::InputStream {
public:
    // Each call delivers at most one '-' byte while available claims 100, so any read that needs
    // more than one byte in a single call comes up short. toString supplies the name seen in the
    // error message.
    int read(void* data, int size) override { return size > 0 ? (static_cast<char*>(data)[0] = '-', 1) : 0; }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return 100; }
    lang::String toString() const override { return "ShortStream"; }
};

TEST(DescriptionTest, StreamShorterThanAnnouncedFails) {
    lang::Ptr<Description> d = new Description;
    ShortStream in;
    EXPECT_EQ(thrownMessage<io::IOException>([&] { d->read(&in); }), "Failed to read particle system ShortStream");
}

TEST(DescriptionTest, CheckCatchesEnumerationsNeverRead) {
    // Fields in range, as read would leave them, but with the enumerations unset.
    lang::Ptr<Description> d = new Description;
    d->systemMaxEmissions = 1;
    d->emissionMaxParticles = 1;
    d->textureFrames = 1;
    for (Domain* dom : {&d->particleSpriteElasticity, &d->particleSpriteRotation, &d->particleSpriteStartRotationSpeed})
        dom->setType(Domain::DOMAINTYPE_CONSTANT);
    const auto message = [&] { return thrownMessage<io::IOException>([&] { d->check("f"); }); };
    // The sequence shows check tests systemLimitKill, then emissionLimitKill, textureAnimation and
    // particleView, and reports only the first invalid one.
    EXPECT_EQ(message(), "Invalid value  in \"f\": systemLimitKill invalid");
    d->systemLimitKill = ParticleSystem::KILLTYPE_NONE;
    // KILLTYPE_UNSET is rejected just as a field left at its default is.
    d->emissionLimitKill = ParticleSystem::KILLTYPE_UNSET;
    EXPECT_EQ(message(), "Invalid value  in \"f\": emissionLimitKill invalid");
    d->emissionLimitKill = ParticleSystem::KILLTYPE_NONE;
    EXPECT_EQ(message(), "Invalid value  in \"f\": textureAnimation invalid");
    d->textureAnimation = ParticleSystem::ANIMATIONTYPE_LIFE;
    EXPECT_EQ(message(), "Invalid value  in \"f\": particleView invalid");
    d->particleView = ParticleSystem::VIEWTYPE_CAMERAUP;
    EXPECT_NO_THROW(d->check("f"));
}

} // namespace
