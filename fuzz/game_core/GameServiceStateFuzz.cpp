// The local game service's state file as the user's folder may hold it
// (damaged, cut, written by something else, or in the plain text of earlier
// versions, which is how the input is read), then the requests the game
// makes of the service. Nothing may throw out of a request, and a change the
// service reports saved must read back. Everything it writes goes to its
// scratch folder.
#include <gamecore/LocalGameService.h>
#include <gamecore/SavedTables.h>
#include <gamecrypt/CipherKey.h>

#include "support/Scratch.h"
#include "support/Speed.h"

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using gamecore::GameService;
using gamecore::LocalGameService;
using gamecore::SavedTables;

namespace {

const char STATE_FILE[] = "gameservice.lua";

// The user's folder, the scratch folder, and its saves under a key of zeros.
struct UserFolder {
    gamecrypt::CipherKey key;
    SavedTables saves{key};

    UserFolder() {
        io::AppDataInputStream::setRootPath(fuzzsupport::scratchFolder());
        io::AppDataOutputStream::setRootPath(fuzzsupport::scratchFolder());
        key.resize(32, 0);
    }
};

// The service's views and alerts go nowhere.
void show(const lang::String&, const lang::String&) {}

LocalGameService::Catalogue catalogue() {
    LocalGameService::Catalogue c;
    c.leaderboards.add(GameService::Category{"board", "Board"});
    c.achievements.add(GameService::AchievementDescription{"award", "Award", "Won"});
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::skipDiskFlushes();
    static UserFolder user;
    fuzzsupport::writeScratchFile(STATE_FILE, data, size);

    bool scoreSaved = false;
    bool awardSaved = false;
    {
        LocalGameService service(STATE_FILE, user.saves, catalogue(), show);
        service.authenticate([](const GameService::Error&) {});
        if (!service.localPlayer().authenticated)
            __builtin_trap();
        service.reportScore("board", 42, [&](const GameService::Error& e) { scoreSaved = !e; });
        service.reportAchievement("award", 50, [&](const GameService::Error& e) { awardSaved = !e; });
        service.loadScores(
            "board", 1, 10,
            [](const GameService::Error&, const lang::Array<GameService::Score>&, const GameService::Leaderboard&) {});
    }

    LocalGameService again(STATE_FILE, user.saves, catalogue(), show);
    again.authenticate([](const GameService::Error&) {});
    int64_t best = 0;
    again.loadScores("board", 1, 1,
                     [&](const GameService::Error&, const lang::Array<GameService::Score>&,
                         const GameService::Leaderboard& board) { best = board.localValue; });
    double percent = 0;
    again.loadAchievements(
        [&](const GameService::Error&, const std::optional<lang::Array<GameService::AchievementProgress>>& progress) {
            for (int i = 0; progress && i < progress->size(); ++i)
                percent = (*progress)[i].percentComplete;
        });
    if ((scoreSaved && best < 42) || (awardSaved && percent < 50))
        __builtin_trap();
    return 0;
}
