/*
 * Helpers over the one shared audio capture. capture() makes it on first use, heard() reads the
 * last device's samples, and the two measures inspect those samples.
 */
#include "WaveCapture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace gamewave {

testsupport::OpenALCapture& capture() {
    // A function-local static, so it is built on the first call and shared by every test.
    static testsupport::OpenALCapture c(2, RATE);
    return c;
}

std::vector<int16_t> heard() {
    const testsupport::OpenALCapture::Capture c = capture().read();
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.rate, RATE);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ifstream in(capture().file(), std::ios::binary);
    std::ofstream(testsupport::testOutputDir() + "/" + name + ".wav", std::ios::binary) << in.rdbuf();
    return c.samples;
}

int peak(const std::vector<int16_t>& samples) {
    int most = 0;
    // The int cast comes before abs so that −32768 gives 32768.
    for (int16_t s : samples)
        most = std::max(most, std::abs(int(s)));
    return most;
}

int silentFramesAtEnd(const std::vector<int16_t>& samples) {
    // Rounds down to whole stereo frames, then walks back while both samples of a frame are zero.
    // For example, {5, 0, 0, 0, 0} stops at end 2 and gives (5 - 2) / 2 = 1.
    size_t end = samples.size() & ~size_t(1);
    while (end >= 2 && samples[end - 1] == 0 && samples[end - 2] == 0)
        end -= 2;
    return int((samples.size() - end) / 2);
}

} // namespace gamewave
