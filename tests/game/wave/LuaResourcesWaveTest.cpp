// A script that loads, draws and plays through "res", seen on the headless
// GL context and heard through OpenAL Soft's wave-file device.
#include "../ResScriptTest.h"
#include "WaveCapture.h"

#include "support/AudioFiles.h"
#include "support/WaitUntil.h"

#include <lang/Thread.h>

namespace {

class LuaResourcesWave : public ResScriptTest {
protected:
    LuaResourcesWave() { gamewave::capture(); }
};

} // namespace

TEST_F(LuaResourcesWave, AScriptLoadsDrawsAndPlays) {
    // A fifth of a second of a tone at 12000.
    m_dir.write("sounds/tone.wav", testsupport::WavBuilder()
                                       .fmt(2, 16, gamewave::RATE)
                                       .data(testsupport::tonePcm16(gamewave::RATE / 5, 2, gamewave::RATE, 440))
                                       .bytes());
    m_context->clear(CLEAR_GREY, true, false, false);
    runScript("res-scene.lua");
    m_context->present();

    const testsupport::Pixels& frame = m_gl->lastFrame();
    // Probes inside the button (10, 10, 32 x 16) and the stretched "42" (50, 10, 20 x 20).
    EXPECT_EQ(frame.at(15, 15), RED);
    EXPECT_EQ(frame.at(38, 22), RED);
    EXPECT_EQ(frame.at(44, 15), GREY);
    EXPECT_EQ(frame.at(15, 28), GREY);
    EXPECT_EQ(frame.at(55, 15), BLUE);
    EXPECT_EQ(frame.at(65, 25), BLUE);
    EXPECT_EQ(frame.at(72, 32), GREY);
    int lit = 0;
    for (int y = 40; y < HEIGHT; ++y)
        for (int x = 80; x < WIDTH; ++x)
            lit += frame.at(x, y) == 0xFFFFFFFF;
    EXPECT_GT(lit, 20) << "the title";

    // Played once, at full volume.
    const int tone = int(number("tone"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_res->getResources().isAudioPlaying(tone); }));
    lang::Thread::sleep(400);
    m_res.reset();
    const std::vector<int16_t> samples = gamewave::heard();
    EXPECT_GT(gamewave::peak(samples), 11000);
    EXPECT_LE(gamewave::peak(samples), 12000);
    EXPECT_GT(gamewave::silentFramesAtEnd(samples), gamewave::RATE / 10);
}
