/*
 * Parses the key-value text of a particle system description into its fields and validates the
 * result. read loads the whole stream into memory and gives it to a PropertyParser. A FieldReader
 * then reads each key with its type: numbers, 3-vectors, value domains given as a type word and
 * parameters, and exact keywords for the enum fields. Any bad or missing value throws an
 * IOException naming the key and the file. check then enforces ranges and excludes conflicting
 * options, and runs after read.
 */
#include <hgr/ParticleSystem.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/PropertyParser.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cctype>
#include <cmath>
#include <initializer_list>

namespace hgr {

namespace {

// The cast to unsigned char keeps std::isspace defined for negative char values.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// True when text, after white space, begins with a decimal number.
bool startsNumber(const char* text) {
    // Accepts text such as " 12", "+3" or "-.5" and rejects "-", "." or "abc": at most one sign
    // and then one dot may come before the first digit.
    while (isSpace(*text))
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    if (*text == '.')
        ++text;
    return *text >= '0' && *text <= '9';
}

// Reads the white-space-delimited number at text and moves text past it.
// lang::Float::parse reports neither a missing number nor, at the end of the
// text, where the number ended, so both are found here.
bool readNumber(const char*& text, float* value) {
    // For " 1.5 2" it reads 1.5 and leaves text at " 2", skipping first the leading space and then
    // the number's characters.
    if (!startsNumber(text))
        return false;
    int err = 0;
    *value = lang::Float::parse(text, nullptr, &err);
    while (isSpace(*text))
        ++text;
    while (*text && !isSpace(*text))
        ++text;
    // A parse error fails the read even though text has already moved past the token.
    return err == 0;
}

// Reads the typed values of a description's keys; every message names the key
// and the description.
class FieldReader {
public:
    FieldReader(const io::PropertyParser& parser, const lang::String& name) : m_parser(parser), m_name(name) {}

    // A domain value is a type word in any letter case followed by exactly as many numbers as the
    // type takes; any text after them is ignored.
    void read(math::Domain& domain, const char* key) const {
        const lang::String value = text(key);
        char word[256];
        const char* end;
        if (lang::String::scanString(value.c_str(), word, sizeof(word), &end) == 0)
            fail("Failed to value domain type string from variable {0} in file {1}", key);
        const math::Domain::DomainType type = math::Domain::toDomainType(lang::String(word).toUpperCase().c_str());
        if (type == math::Domain::DOMAINTYPE_UNKNOWN)
            fail("Invalid value domain type string in variable {0} in file {1}", key);
        domain.setType(type);
        for (int i = 0; i < math::Domain::getParameterCount(type); ++i) {
            float v;
            if (!readNumber(end, &v))
                fail("Failed to parse value domain {0} in file {1}", key);
            domain.setParameter(i, v);
        }
    }

    // Three numbers in x, y, z order; fewer fail, and any after the third are ignored.
    void read(math::float3& v, const char* key) const {
        const lang::String value = text(key);
        const char* end = value.c_str();
        for (float* c : {&v.x, &v.y, &v.z})
            if (!readNumber(end, c))
                fail("Failed to parse 3-vector {0} in file {1}", key);
    }

    // The parser reads a value without a number as 0; these keys must hold one.
    float number(const char* key) const {
        // A missing key is not checked here and goes straight to getFloat.
        if (m_parser.hasKey(key) && !startsNumber(text(key).c_str()))
            fail("Failed to parse number {0} from \"{1}\"", key);
        return m_parser.getFloat(key);
    }

    int integer(const char* key) const {
        if (m_parser.hasKey(key) && !startsNumber(text(key).c_str()))
            fail("Failed to parse integer {0} from \"{1}\"", key);
        return m_parser.getInt(key);
    }

    // Unlike read, a missing key takes def instead of failing.
    void readOpt(math::float3& v, const char* key, const math::float3& def) const {
        if (m_parser.hasKey(key))
            read(v, key);
        else
            v = def;
    }

    // The index of the matching name becomes the enum value, so NONE, OLDEST and RANDOM must be 0,
    // 1 and 2 of KillType; the same holds for the two readers below.
    void read(ParticleSystem::KillType& kill, const char* key) const {
        static const char* const names[] = {"NONE", "OLDEST", "RANDOM"};
        kill = static_cast<ParticleSystem::KillType>(keyword(key, names, 3, "Failed to read KillType {0} from {1}"));
    }

    void read(ParticleSystem::ViewType& view, const char* key) const {
        static const char* const names[] = {"CAMERAUP", "WORLDUP"};
        view = static_cast<ParticleSystem::ViewType>(keyword(key, names, 2, "Failed to read ViewType {0} from {1}"));
    }

    void read(ParticleSystem::AnimationType& animation, const char* key) const {
        static const char* const names[] = {"LOOP", "LIFE", "RANDOM"};
        animation = static_cast<ParticleSystem::AnimationType>(
            keyword(key, names, 3, "Failed to read AnimationType {0} from {1}"));
    }

    // The value text of key; a missing key has no text to read, so it fails.
    lang::String text(const char* key) const {
        const char* value = m_parser.getString(key);
        if (!value)
            fail("Missing key {0} in \"{1}\"", key);
        return value;
    }

private:
    const io::PropertyParser& m_parser;
    // Held by reference, so the reader must not outlive the name it was built with.
    const lang::String& m_name;

    [[noreturn]] void fail(const char* pattern, const char* key) const {
        lang::throwError(io::IOException(lang::Format(pattern, key, m_name)));
    }

    // Keywords compare exactly, letter case included.
    int keyword(const char* key, const char* const* names, int count, const char* pattern) const {
        const lang::String value = text(key);
        for (int i = 0; i < count; ++i)
            if (value == names[i])
                return i;
        // fail never returns, so no value is needed after the loop.
        fail(pattern, key);
    }
};

// n > 0; the root is rounded in single precision.
bool isSquare(int n) {
    // 16 gives side 4 and true; 15 gives sqrt 3.87 plus 0.5, truncated to 4, and 16 != 15 gives
    // false.
    const int side = static_cast<int>(std::sqrt(static_cast<float>(n)) + 0.5f);
    return side * side == n;
}

// Only a constant domain with first parameter 0 counts; any other domain type counts as non-zero
// whatever its parameters.
bool isConstantZero(const math::Domain& d) { return d.type == math::Domain::DOMAINTYPE_CONSTANT && d.p[0] == 0; }

[[noreturn]] void invalid(const char* pattern, const lang::String& fileName) {
    lang::throwError(io::IOException(lang::Format(pattern, fileName)));
}

// max defaults to 0 for patterns that show only {1}.
[[noreturn]] void invalid(const char* pattern, const lang::String& fileName, double value, double max = 0) {
    lang::throwError(io::IOException(lang::Format(pattern, fileName, value, max)));
}

} // namespace

void ParticleSystem::Description::read(io::InputStream* in) {
    // available() is taken as the full size of the description, and reading fewer bytes than that
    // throws.
    const int n = in->available();
    lang::ByteTempBuffer buf(n + 1);
    // The stream's text names the file in error messages.
    const lang::String name = in->toString();
    if (in->read(buf.m_buf, n) < n)
        lang::throwError(io::IOException(lang::Format("Failed to read particle system {0}", name)));
    lang::String text;
    text.assign(reinterpret_cast<const char*>(buf.m_buf), static_cast<unsigned>(n));
    const io::PropertyParser parser(text, name);
    const FieldReader r(parser, name);

    systemMaxEmissions = r.integer("systemmaxemissions");
    r.read(systemRate, "systemrate");
    r.read(systemStopTime, "systemstoptime");
    r.read(systemLifeTime, "systemlifetime");
    emissionMaxParticles = r.integer("emissionmaxparticles");
    r.read(emissionRate, "emissionrate");
    r.read(emissionStopTime, "emissionstoptime");
    r.read(emissionLifeTime, "emissionlifetime");
    r.read(emissionPosition, "emissionposition");
    // An absent key reads as false rather than failing.
    particleAlignedToUserNormal =
        parser.hasKey("particlealignedtousernormal") && parser.getBoolean("particlealignedtousernormal");
    // An absent user normal defaults to (0, 1, 0).
    r.readOpt(particleUserNormal, "particleusernormal", math::float3(0, 1, 0));
    r.read(particleLifeTime, "particlelifetime");
    r.read(particleStartVelocity, "particlestartvelocity");
    r.read(particleStartPosition, "particlestartposition");
    r.read(particleStartSize, "particlestartsize");
    r.read(particleEndSize, "particleendsize");
    r.read(particleStartAlpha, "particlestartalpha");
    r.read(particleEndAlpha, "particleendalpha");
    r.read(particleStartColor, "particlestartcolor");
    r.read(particleEndColor, "particleendcolor");
    r.read(particleSpriteElasticity, "particlespriteelasticity");
    r.read(particleSpriteRotation, "particlespriterotation");
    r.read(particleSpriteStartRotationSpeed, "particlespritestartrotationspeed");
    r.read(particleSpriteEndRotationSpeed, "particlespriteendrotationspeed");
    gravity = r.number("gravity");
    r.read(wind, "wind");
    textureFrameRate = r.number("textureframerate");
    textureFrames = r.integer("textureframes");
    r.read(textureAnimation, "textureanimation");
    // The view type is read from the key textureview.
    r.read(particleView, "textureview");
    r.read(emissionLimitKill, "emissionlimitkill");
    r.read(systemLimitKill, "systemlimitkill");
    particleUpdateAlways = parser.getBoolean("particleupdatealways");
    // Both names are required; load resolves them against the texture and shader folders.
    textureName = r.text("texturename");
    shaderName = r.text("shadername");
}

void ParticleSystem::Description::check(const lang::String& fileName) const {
    // Rotation counts as used when either the rotation or its start speed is not a constant zero.
    const bool rotation = !isConstantZero(particleSpriteRotation) || !isConstantZero(particleSpriteStartRotationSpeed);
    // Both counts must lie in 1 to MAX_COUNT.
    if (systemMaxEmissions < 1 || systemMaxEmissions > MAX_COUNT)
        invalid("Invalid value in \"{0}\": SystemMaxEmissions={1} (out-of-range, max is {2})", fileName,
                systemMaxEmissions, MAX_COUNT);
    if (systemLimitKill == KILLTYPE_UNSET)
        invalid("Invalid value  in \"{0}\": systemLimitKill invalid", fileName);
    if (emissionMaxParticles < 1 || emissionMaxParticles > MAX_COUNT)
        invalid("Invalid value in \"{0}\": MaxParticles={1} (out-of-range, max is {2})", fileName, emissionMaxParticles,
                MAX_COUNT);
    if (emissionLimitKill == KILLTYPE_UNSET)
        invalid("Invalid value  in \"{0}\": emissionLimitKill invalid", fileName);
    // Non-zero elasticity excludes sprite rotation and alignment to the user normal.
    if (!isConstantZero(particleSpriteElasticity)) {
        if (rotation)
            invalid("Invalid combination in \"{0}\": Sprite rotation and elasticity are mutually exclusive", fileName);
        if (particleAlignedToUserNormal)
            invalid("Invalid combination in \"{0}\": particleAlignedToUserNormal and elasticity are mutually exclusive",
                    fileName);
    }
    // Written negated so that a NaN rate, which fails both comparisons, is rejected too.
    if (!(textureFrameRate >= 0 && textureFrameRate <= 100))
        invalid("Invalid value in \"{0}\": textureFrameRate={1} (out-of-range 0-100)", fileName, textureFrameRate);
    // Frames must fill a square grid such as 1, 4, 9 or 16; the <= 0 test runs first so isSquare
    // only sees n > 0.
    if (textureFrames <= 0 || !isSquare(textureFrames))
        invalid("Invalid value in \"{0}\": TextureFrames={1} (not square of integer)", fileName, textureFrames);
    if (textureAnimation == ANIMATIONTYPE_UNSET)
        invalid("Invalid value  in \"{0}\": textureAnimation invalid", fileName);
    if (particleView == VIEWTYPE_UNSET)
        invalid("Invalid value  in \"{0}\": particleView invalid", fileName);
}

} // namespace hgr
