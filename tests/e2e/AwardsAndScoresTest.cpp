#include "GameRun.h"
#include "Scripts.h"

#include "support/Pixels.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

bool drawn(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool drawnPart(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// From now on every text the scripts draw is kept with its box on the screen
// (e2eBoxes: text, x0, y0, x1, y1), and the shots the HUD shows are counted
// (e2eShots); both start afresh with e2eFrame().
const char* const RECORD_BOXES = R"(
  local drawTextBefore, drawTurnedBefore = drawText, drawTurned
  function e2eFrame() e2eBoxes, e2eShots = {}, 0 end
  e2eFrame()
  function drawText(set, id, x, y, scale, vertical, horizontal)
    local s, k = res.getString(set, tostring(id)), scale or 1
    local w, h = res.getStringWidth(s) * k, res.getFontHeight() * k
    local x0 = (horizontal == "HCENTER" and x - w / 2) or (horizontal == "RIGHT" and x - w) or x
    local y0 = (vertical == "VCENTER" and y - h / 2) or y
    e2eBoxes[#e2eBoxes + 1] = { text = s, x0 = x0, y0 = y0, x1 = x0 + w, y1 = y0 + h }
    return drawTextBefore(set, id, x, y, scale, vertical, horizontal)
  end
  function drawTurned(...)
    e2eShots = e2eShots + 1
    return drawTurnedBefore(...)
  end
  -- The texts whose boxes meet that of the text given, "|" after each.
  function e2eMeeting(text)
    local met = ""
    for _, a in ipairs(e2eBoxes) do
      if a.text == text then
        for _, b in ipairs(e2eBoxes) do
          if b ~= a and a.x0 < b.x1 and b.x0 < a.x1 and a.y0 < b.y1 and b.y0 < a.y1 then
            met = met .. b.text .. "|"
          end
        end
      end
    end
    return met
  end
  -- The texts, but the buttons' labels, whose boxes meet the pop-up's row
  -- of buttons, "|" after each.
  function e2eOnPopupButtons()
    local _, h = res.getSpriteBounds("BUTTON")
    local y0, y1 = popup.buttonY - h / 2, popup.buttonY + h / 2
    local x0, x1 = screenWidth / 2 - 320, screenWidth / 2 + 320
    local met = ""
    for _, b in ipairs(e2eBoxes) do
      if b.text ~= text("OK") and b.x0 < x1 and x0 < b.x1 and b.y0 < y1 and y0 < b.y1 then
        met = met .. b.text .. "|"
      end
    end
    return met
  end
  -- The first text starting with the prefix, its box "x0 y0 x1 y1" and
  -- the texts that meet it, a line each; "none" without one.
  function e2eStartingWith(prefix)
    for _, b in ipairs(e2eBoxes) do
      if b.text:sub(1, #prefix) == prefix then
        return b.text .. "\n" .. b.x0 .. " " .. b.y0 .. " " .. b.x1 .. " " .. b.y1 .. "\n" .. e2eMeeting(b.text)
      end
    end
    return "none"
  end
  -- The middle of the first box of the text, "x y".
  function e2eMiddle(text)
    for _, b in ipairs(e2eBoxes) do
      if b.text == text then return (b.x0 + b.x1) / 2 .. " " .. (b.y0 + b.y1) / 2 end
    end
    return "none"
  end
)";

// The star left of an award's row on the awards page, rows from 0.
bool starLit(const testsupport::Pixels& page, int row) {
    const std::uint32_t pixel = page.at(140, 142 + 56 * row);
    const int r = pixel >> 24, g = (pixel >> 16) & 0xff, b = (pixel >> 8) & 0xff;
    return r > 200 && g > 170 && b < 140;
}

TEST(AwardsAndScoresTest, AwardsUnlockAndTheScoresPageShowsTitlesAliasesAndTheTotal) {
    Home home;
    std::string best;
    {
        GameRun run(home);
        run.launch(FIRST_LEVEL_SCRIPT);
        ASSERT_TRUE(run.runUntil(300, [&] { return run.value("play.phase") == "flight"; }));
        // The first shot's award: the service keeps it, the game says so
        // over the level without stopping it.
        ASSERT_TRUE(run.runUntil(
            5, [&] { return run.evaluate("gameCenter.achievements['kivo.lite.firstshot'].completed") == "true"; }));
        EXPECT_EQ("Award won: First shot", run.value("toast.text"));
        EXPECT_EQ("nil", run.value("popup"));
        EXPECT_NE(std::string::npos, home.savedText("gameservice.lua").find("[\"kivo.lite.firstshot\"] = 100"));

        // The level cleared with three stars, its best posted. The award
        // shows clear of the result's heading and texts, over an opaque
        // panel; the HUD shows the one shot left.
        ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "result"; }));
        best = run.value("highscores.level1");
        ASSERT_TRUE(run.runUntil(5, [&] { return run.value("toast.text") == "Award won: Three stars"; }));
        run.script(RECORD_BOXES);
        const std::string result = home.framePath("result.png");
        run.dumpFrame(run.frames(), result);
        ASSERT_TRUE(run.runTo(run.updates() + 1));
        EXPECT_EQ("", run.evaluate("e2eMeeting('Award won: Three stars')"));
        EXPECT_NE("none", run.evaluate("e2eMiddle('Level cleared!')"));
        EXPECT_EQ("1", run.value("e2eShots"));
        keepFrame(result);
        const testsupport::Pixels resultFrame = testsupport::readPng(result);
        EXPECT_EQ(resultFrame.at(220, 200), resultFrame.at(220, 630)) << "the panel over sky and over ground";
        run.tap(MIDDLE, RESULT_MENU);
        ASSERT_EQ("menu", run.value("state.screen"));

        // The awards page: the three won lit, the other two not.
        run.tap(ICON_AWARDS, ICON_ROW);
        const std::string page = home.framePath("awards.png");
        run.dumpFrame(run.updates(), page);
        run.recordTexts();
        const std::vector<std::string> awards = run.textsOfNextUpdate();
        keepFrame(page);
        const testsupport::Pixels pixels = testsupport::readPng(page);
        EXPECT_TRUE(starLit(pixels, 0) && starLit(pixels, 1) && starLit(pixels, 2)) << "first shot, gem, three stars";
        EXPECT_FALSE(starLit(pixels, 3) || starLit(pixels, 4)) << "twenty blocks, level of the day";
        EXPECT_TRUE(drawn(awards, "Three stars"));

        // The scores page: the levels' bests, their total, the ranking of the
        // total under its title with the player's alias.
        run.tap(BOTTOM_RIGHT, BOTTOM_ROW);
        run.tap(ICON_SCORES, ICON_ROW);
        ASSERT_TRUE(run.runUntil(10, [&] {
            return run.evaluate("gameCenter.leaderboards['kivo.lite.total'][1].score") == best;
        })) << "the total posted is the sum of the bests";
        const std::vector<std::string> scores = run.textsOfNextUpdate();
        EXPECT_TRUE(drawn(scores, "Total score"));
        EXPECT_TRUE(drawn(scores, "1. Tester"));
        EXPECT_EQ(3, std::count(scores.begin(), scores.end(), best)) << "level 1, the total, the ranking";
        EXPECT_FALSE(drawnPart(scores, "TotalScore") || drawnPart(scores, "local:")) << "no keys, no player ids";
    }

    // In German the pages name the awards and the total in German, and so
    // do the service's own listings, in the pages' order. An icon held down
    // says what it does.
    GameRun run(home);
    run.presetSave("settings.lua", "language = \"de_DE\"\n");
    run.launch("3 touch down 1 160 720\n6 touch move 1 300 100\n7 touch up 1 300 100\n");
    ASSERT_TRUE(run.runTo(4));
    run.recordTexts();
    EXPECT_TRUE(drawn(run.textsOfNextUpdate(), "Erfolge")) << "the awards button's caption";
    ASSERT_TRUE(run.runTo(8));
    EXPECT_FALSE(drawn(run.textsOfNextUpdate(), "Erfolge")) << "let go";
    const std::string alias = run.value("gameCenter.localPlayerAlias");

    run.tap(ICON_AWARDS, ICON_ROW);
    EXPECT_TRUE(drawn(run.textsOfNextUpdate(), "Erster Schuss"));
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    ASSERT_TRUE(run.runUntil(5, [&] { return run.value("popup.title") != "nil"; }));
    EXPECT_EQ("Erfolge von " + alias, run.value("popup.title"));
    EXPECT_EQ("Erster Schuss: 100%\nEdelsteinjäger: 100%\nDrei Sterne: 100%\nZwanzig Blöcke zerbrochen: 0%\n"
              "Level des Tages: 0%\n",
              run.value("popup.text"));
    run.tap(MIDDLE, popupButtons(run));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);

    run.tap(ICON_SCORES, ICON_ROW);
    const std::vector<std::string> scores = run.textsOfNextUpdate();
    EXPECT_TRUE(drawn(scores, "Gesamtpunktzahl"));
    EXPECT_TRUE(drawn(scores, "Level des Tages")) << "a row of the listing below";
    EXPECT_TRUE(drawn(scores, "Anmelden")) << "the globe's label";
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    ASSERT_TRUE(run.runUntil(5, [&] { return run.value("popup.title") != "nil"; }));
    EXPECT_EQ("Bestenliste von " + alias, run.value("popup.title"));
    EXPECT_EQ("Erste Schritte: " + best + "\nDie Windmühle: -\nKalte Füße: -\nDer Aufzug: -\nLevel des Tages: -\n" +
                  "Gesamtpunktzahl: " + best + "\n",
              run.value("popup.text"));
    run.script(RECORD_BOXES);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    EXPECT_EQ("", run.evaluate("e2eOnPopupButtons()")) << "the listing's last lines above its button";
    EXPECT_NE("none", run.evaluate("e2eMiddle('Gesamtpunktzahl: " + best + "')"));
    run.tap(MIDDLE, popupButtons(run));
    run.tap(BOTTOM_RIGHT, BOTTOM_ROW);

    // The levels' numbers in the middle of their tiles.
    run.tap(MIDDLE, MENU_PLAY);
    run.runTo(run.updates() + 15);
    run.script(RECORD_BOXES);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    EXPECT_EQ(std::to_string(static_cast<int>(levelTile(1))) + " " + std::to_string(static_cast<int>(LEVEL_TILE_ROW)),
              run.evaluate("e2eMiddle('1')"));
}

// A text taller than the screen holds is cut above the button, its last
// line shown as a mark.
TEST(AwardsAndScoresTest, APopupTallerThanTheScreenIsCutWithAMarkAboveItsButton) {
    Home home;
    GameRun run(home);
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.script(RECORD_BOXES);
    run.script("local t = {} for i = 1, 40 do t[i] = 'line ' .. i end showPopup('Long', table.concat(t, '\\n'))");
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    EXPECT_EQ("", run.evaluate("e2eOnPopupButtons()"));
    EXPECT_NE("none", run.evaluate("e2eMiddle('line 1')"));
    EXPECT_NE("none", run.evaluate("e2eMiddle('...')"));
    EXPECT_EQ("none", run.evaluate("e2eMiddle('line 40')"));
}

// A drawn text as e2eStartingWith tells of it.
struct DrawnText {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string meeting;
};

DrawnText drawnStartingWith(GameRun& run, const std::string& prefix) {
    std::istringstream lines(run.evaluate("e2eStartingWith('" + prefix + "')"));
    DrawnText drawn;
    std::string box;
    std::getline(lines, drawn.text);
    std::getline(lines, box);
    std::getline(lines, drawn.meeting);
    std::istringstream(box) >> drawn.x0 >> drawn.y0 >> drawn.x1 >> drawn.y1;
    return drawn;
}

struct NameFitRow {
    const char* name;
    int letters;
    bool cut;
};

class AwardsAndScoresNameFit : public ::testing::TestWithParam<NameFitRow> {};

// A name of W's (6 pixels each, 5 for the last, at scale 1) where it is
// drawn at scale 2 outside the pop-ups: the menu's "Player:" label has 406
// pixels up to the quit button, the scores page's ranking row 404 up to its
// score. 33 letters fit both whole; 35, which fit at scale 1, and 72 are cut
// with a mark; either way the text stays on the screen and over no other
// text.
TEST_P(AwardsAndScoresNameFit, ANameIsDrawnWholeOrCutBeforeWhatFollowsIt) {
    const std::string name(static_cast<size_t>(GetParam().letters), 'W');
    const auto expectFitted = [&](const std::string& drawn, const std::string& before) {
        if (GetParam().cut) {
            EXPECT_EQ("...", drawn.substr(drawn.size() - 3)) << drawn;
        } else {
            EXPECT_EQ(before + name, drawn);
        }
    };
    Home home;
    GameRun run(home);
    run.presetSave("gameservice.lua", "player = { id = \"local:long\", alias = \"" + name +
                                          "\" }\nscores = { [\"kivo.lite.total\"] = 1234 }\n");
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.script(RECORD_BOXES);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    const DrawnText label = drawnStartingWith(run, "WWW");
    const double quitLeft = std::stod(run.evaluate("iconButtonRect(screenWidth - 80, screenHeight - 48)"));
    expectFitted(label.text, "");
    EXPECT_LE(label.x1, quitLeft) << label.text;
    EXPECT_EQ("", label.meeting);

    run.tap(ICON_SCORES, ICON_ROW);
    ASSERT_TRUE(run.runUntil(
        10, [&] { return run.evaluate("gameCenter.leaderboards['kivo.lite.total'][1].score") == "1234"; }));
    run.script("e2eFrame()");
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    const DrawnText row = drawnStartingWith(run, "1. WWW");
    expectFitted(row.text, "1. ");
    EXPECT_GE(row.x0, 0);
    EXPECT_LE(row.x1, std::stod(run.value("screenWidth")));
    EXPECT_EQ("", row.meeting) << "texts the row runs over";
    EXPECT_NE("none", run.evaluate("e2eMiddle('1234')")) << "the row's score";
}

INSTANTIATE_TEST_SUITE_P(Names, AwardsAndScoresNameFit,
                         ::testing::Values(NameFitRow{"Of33", 33, false}, NameFitRow{"Of35", 35, true},
                                           NameFitRow{"Of72", 72, true}),
                         testsupport::RowName());

struct LongNameRow {
    const char* name;
    const char* settings;
    const char* heading;
    std::string alias;
    // What of the title is drawn at the end of a line: the whole name, or a
    // mark where the title is cut.
    std::string lineEnd;
};

class AwardsAndScoresLongName : public ::testing::TestWithParam<LongNameRow> {};

bool drawnEnding(const std::vector<std::string>& texts, const std::string& end) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    });
}

// A player's long name: the scores listing's title stays inside its panel,
// the listing drawn with its title and again without it differs inside the
// panel and nowhere left or right of it.
TEST_P(AwardsAndScoresLongName, TheListingsTitleStaysInsideItsPanel) {
    const std::string& alias = GetParam().alias;
    Home home;
    GameRun run(home);
    run.presetSave("gameservice.lua", "player = { id = \"local:long\", alias = \"" + alias + "\" }\n");
    run.presetSave("settings.lua", GetParam().settings);
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.tap(ICON_SCORES, ICON_ROW);
    run.tap(BOTTOM_LEFT, BOTTOM_ROW);
    ASSERT_TRUE(run.runUntil(5, [&] { return run.value("popup.title") != "nil"; }));
    ASSERT_EQ(GetParam().heading + alias, run.value("popup.title"));
    run.recordTexts();
    const std::string titled = home.framePath("long-name.png");
    run.dumpFrame(run.frames(), titled);
    EXPECT_TRUE(drawnEnding(run.textsOfNextUpdate(), GetParam().lineEnd));
    run.script("popup.title = ''");
    const std::string untitled = home.framePath("long-name-untitled.png");
    run.dumpFrame(run.frames(), untitled);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    keepFrame(titled);
    const testsupport::Pixels with = testsupport::readPng(titled);
    const testsupport::Pixels without = testsupport::readPng(untitled);
    const int panelLeft = with.width / 2 - 320, panelRight = with.width / 2 + 320;
    int outside = 0, inside = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (with.at(x, y) != without.at(x, y))
                ++(x < panelLeft || x >= panelRight ? outside : inside);
        }
    }
    EXPECT_EQ(0, outside) << "pixels of the title left or right of the panel";
    EXPECT_GT(inside, 0) << "no title drawn";
}

const std::string NAME_OF_32 = "MaximilianeWilhelmineVonHohenber";

INSTANTIATE_TEST_SUITE_P(Languages, AwardsAndScoresLongName,
                         ::testing::Values(LongNameRow{"English", "", "Scores of ", NAME_OF_32, NAME_OF_32},
                                           LongNameRow{"German", "language = \"de_DE\"\n", "Bestenliste von ",
                                                       NAME_OF_32, NAME_OF_32},
                                           // Past two lines of the text's width.
                                           LongNameRow{"GermanNameOf96", "language = \"de_DE\"\n", "Bestenliste von ",
                                                       NAME_OF_32 + NAME_OF_32 + NAME_OF_32, "..."}),
                         testsupport::RowName());

struct StarRow {
    const char* name;
    const char* limits;
    const char* won;
};

class AwardsAndScoresStars : public ::testing::TestWithParam<StarRow> {};

// Only a clear with all three stars wins the three-star award.
TEST_P(AwardsAndScoresStars, WinTheThreeStarAwardOnlyWithThree) {
    Home home;
    GameRun run(home);
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    ASSERT_TRUE(enterLevel(run, 1));
    run.script(std::string("starTable.level1 = ") + GetParam().limits + " play.gems = 0 finishLevel(true)");
    ASSERT_TRUE(run.runTo(run.updates() + 3));
    EXPECT_EQ(GetParam().won, run.evaluate("gameCenter.achievements['kivo.lite.threestars'].completed == true"))
        << run.value("play.result.stars") << " stars";
}

INSTANTIATE_TEST_SUITE_P(Rows, AwardsAndScoresStars,
                         ::testing::Values(StarRow{"TwoStars", "{0, 0, 1e9}", "false"},
                                           StarRow{"ThreeStars", "{0, 0, 0}", "true"}),
                         testsupport::RowName());

struct NewPlayerRow {
    const char* name;
    const char* settings;
    const char* noScores;
    const char* ranking;
};

class AwardsAndScoresNewPlayer : public ::testing::TestWithParam<NewPlayerRow> {};

// The service lists nobody yet: the page says so instead of a heading over nothing.
TEST_P(AwardsAndScoresNewPlayer, TheScoresPageSaysThereAreNoScoresYet) {
    Home home;
    GameRun run(home);
    run.presetSave("settings.lua", GetParam().settings);
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.recordTexts();
    run.tap(ICON_SCORES, ICON_ROW);
    ASSERT_TRUE(run.runTo(run.updates() + 10));
    const std::vector<std::string> scores = run.textsOfNextUpdate();
    EXPECT_TRUE(drawn(scores, GetParam().noScores));
    EXPECT_FALSE(drawn(scores, GetParam().ranking));
}

INSTANTIATE_TEST_SUITE_P(Languages, AwardsAndScoresNewPlayer,
                         ::testing::Values(NewPlayerRow{"English", "", "No scores yet", "Ranking"},
                                           NewPlayerRow{"German", "language = \"de_DE\"\n", "Noch keine Ergebnisse",
                                                        "Rangliste"}),
                         testsupport::RowName());

TEST(AwardsAndScoresTest, ALostLevelKeepsTheEarlierBestAndRetriesFromTheMiddle) {
    Home home;
    GameRun run(home);
    run.presetSave("highscores.lua", "level1 = 7000\n");
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    ASSERT_TRUE(enterLevel(run, 1));
    // Three weak shots lose the level.
    for (int shot = 1; shot <= 3; ++shot) {
        ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "aim"; }));
        run.drag(SLING_X, SLING_Y, 110, 510);
    }
    ASSERT_TRUE(run.runUntil(900, [&] { return run.value("play.phase") == "result"; }));
    EXPECT_EQ("false", run.value("play.result.cleared"));
    EXPECT_EQ("false", run.value("play.result.newBest"));
    EXPECT_EQ("7000", run.value("highscores.level1"));
    run.recordTexts();
    const std::vector<std::string> result = run.textsOfNextUpdate();
    EXPECT_TRUE(drawn(result, "The gems hold out"));
    EXPECT_FALSE(drawn(result, "New best score!"));
    EXPECT_EQ(std::string::npos, home.savedText("gameservice.lua").find("kivo.lite.level1")) << "nothing posted";

    run.tap(MIDDLE, RESULT_BUTTONS);
    EXPECT_EQ("intro", run.value("play.phase")) << "the level again";
}

} // namespace
