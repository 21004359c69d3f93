// The rating prompt's state file from outside: any bytes count afresh or go
// on counting, and the prompt leaves a state file of its own that counts
// both uses. Input: the player's answer (a byte), the clock (8 bytes), then
// the file.
#include <gamecore/RatingPrompt.h>

#include <io/FileInputStream.h>
#include <io/PropertyParser.h>

#include "support/Scratch.h"
#include "support/Speed.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using gamecore::RatingPrompt;

namespace {

// Nine header bytes: one for the answer and eight for the clock. A shorter input is skipped, and
// an input of exactly 9 bytes leaves the state file empty.
const size_t HEADER = 9;
const char* const VERSION = "1.1.1";

// Filled from the input before the prompt is built, so fixedClock hands the prompt any 64-bit time
// the input chooses, negative ones included.
int64_t s_now = 0;

int64_t fixedClock() { return s_now; }

// A scripted player that counts how often the prompt asks and traps if a store page opens for any
// answer but ANSWER_RATE, or at any address other than reviewAddress followed by storeId.
class Player : public RatingPrompt::Platform {
public:
    explicit Player(RatingPrompt::Answer answer) : m_answer(answer) {}

    RatingPrompt::Answer ask(const lang::String&, const lang::String&, const lang::String&, const lang::String&,
                             const lang::String&) override {
        ++asked;
        return m_answer;
    }

    void openUrl(const lang::String& url) override {
        if (m_answer != RatingPrompt::ANSWER_RATE || !(url == "http://store.example/review?id=kivo"))
            __builtin_trap();
    }

    int asked = 0;

private:
    RatingPrompt::Answer m_answer;
};

std::string readFile(const std::string& path) {
    io::FileInputStream in(path.c_str());
    std::string text(size_t(in.available()), '\0');
    in.read(&text[0], int(text.size()));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER)
        return 0;
    fuzzsupport::skipDiskFlushes();
    // The first byte modulo 4 picks one of four answers, e.g. 6 → 2.
    Player player(RatingPrompt::Answer(data[0] % 4));
    // The clock bytes are copied raw, in host byte order.
    std::memcpy(&s_now, data + 1, sizeof s_now);
    const std::string path = fuzzsupport::writeScratchFile("rating.properties", data + HEADER, size - HEADER);

    RatingPrompt::Settings settings;
    settings.displayName = "Kivo";
    settings.version = VERSION;
    settings.reviewAddress = "http://store.example/review?id=";
    settings.storeId = "kivo";
    RatingPrompt prompt(path.c_str(), settings, &player, fixedClock);
    // Two uses in a row, a launch and then a foreground entry, which is what the check below
    // counts.
    prompt.appLaunched();
    prompt.appEnteredForeground(true);

    // The buffer is sized by available(), so this reads the whole state file that the prompt left
    // behind.
    const std::string saved = readFile(path);
    io::PropertyParser state(saved.c_str(), "saved");
    const char* version = state.getString("version");
    // The saved state must carry this VERSION and at least two uses, and the player must have been
    // asked no more than twice.
    if (!version || std::strcmp(version, VERSION) != 0 || state.getInt("uses") < 2 || player.asked > 2)
        __builtin_trap();
    return 0;
}
