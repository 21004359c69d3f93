#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

// A pop-up's title of one word too long for two lines is cut inside the
// word, its mark "..." drawn at the end of the second line: each line as
// drawn, centred, spans at most the 560 pixels of the panel's text column,
// 40 inside each edge of the 640-pixel panel, the mark included.
TEST(PopupTitle, OneLongWordKeepsItsMarkInsideThePanel) {
    Home home;
    GameRun run(home);
    run.launch("");
    ASSERT_TRUE(run.runTo(3));
    run.script("showPopup(string.rep('W', 120), 'A message.')");
    run.recordTexts();
    const std::vector<std::string> texts = run.textsOfNextUpdate();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0 &&
               text.find_first_not_of('W') == text.size() - 3;
    })) << "no line of the word cut with its mark";
    EXPECT_EQ("2", run.evaluate("#popupTitle(popup.title)"));
    EXPECT_EQ("true", run.evaluate("(function()\n"
                                   "  local lines, scale = popupTitle(popup.title)\n"
                                   "  for _, line in ipairs(lines) do\n"
                                   "    if res.getStringWidth(line) * scale > 560 then return false end\n"
                                   "  end\n"
                                   "  return true\n"
                                   "end)()"))
        << "a title line wider than the panel's text column";
}

} // namespace
