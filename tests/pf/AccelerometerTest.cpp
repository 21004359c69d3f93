/*
 * Tests how AccelerometerImpl::setData turns a raw sample into the shared reading and how
 * pf::Accelerometer passes it on. setData remaps the sample into the screen's frame for
 * orientations 0 to 3 and stores it in sm_data, then blends it into sm_dataSmoothed, keeping 0.8
 * of the old value and adding 0.2 of the new. Both are static, so the fixture zeroes them before
 * each test. getDataFiltered gives the smoothed value only while the accelerometer is started, and
 * zero otherwise.
 */
#include <pf/Accelerometer.h>
#include <pf/AccelerometerImpl.h>

#include <gtest/gtest.h>

#include <cmath>

using pf::Accelerometer;
using pf::AccelerometerImpl;

namespace {

class AccelerometerTest : public ::testing::Test {
protected:
    // The reading is process-wide: every test starts it from rest.
    AccelerometerTest() {
        AccelerometerImpl::sm_data = math::float3(0, 0, 0);
        AccelerometerImpl::sm_dataSmoothed = math::float3(0, 0, 0);
    }
};

void expectNear(const math::float3& got, const math::float3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

TEST_F(AccelerometerTest, SampleIsRemappedIntoTheScreenFrameOfEachOrientation) {
    // From the input (0.5, 0.2, -1) the rows show z always negated and x, y mapped as (x, y), (-y,
    // x), (x, -y) and (y, x) for orientations 0 to 3.
    const struct {
        const char* name;
        int orientation;
        math::float3 mapped;
    } rows[] = {
        {"portrait", 0, math::float3(0.5f, 0.2f, 1)},
        {"landscape home right", 1, math::float3(-0.2f, 0.5f, 1)},
        {"upside down", 2, math::float3(0.5f, -0.2f, 1)},
        {"landscape home left", 3, math::float3(0.2f, 0.5f, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AccelerometerImpl::setData(math::float3(0.5f, 0.2f, -1), row.orientation);
        expectNear(AccelerometerImpl::sm_data, row.mapped);
    }
}

TEST_F(AccelerometerTest, UnknownOrientationKeepsTheLastSampleAndFiltersItAgain) {
    AccelerometerImpl::setData(math::float3(0.5f, 0.2f, -1), 3);
    const math::float3 once = AccelerometerImpl::sm_dataSmoothed;
    // Orientation 7 has no mapping, so sm_data keeps the earlier sample, yet the filter still runs
    // once more on it.
    AccelerometerImpl::setData(math::float3(9, 9, 9), 7);
    expectNear(AccelerometerImpl::sm_data, math::float3(0.2f, 0.5f, 1));
    expectNear(AccelerometerImpl::sm_dataSmoothed, once * 0.8f + AccelerometerImpl::sm_data * 0.2f);
}

TEST_F(AccelerometerTest, ConstantSampleIsReachedAsOneMinusPointEightToTheN) {
    // Starting from zero with a constant -1, the smoothed y goes -0.2, then -0.36, then -0.488,
    // that is -(1 - 0.8^n).
    for (int n = 1; n <= 20; ++n) {
        AccelerometerImpl::setData(math::float3(0, -1, 0), 0);
        EXPECT_NEAR(AccelerometerImpl::sm_dataSmoothed.y, -(1 - std::pow(0.8, n)), 1e-5) << "after " << n;
    }
}

TEST_F(AccelerometerTest, OnlyAStartedAccelerometerAnswersTheSharedReading) {
    lang::Ptr<Accelerometer> started = new Accelerometer;
    lang::Ptr<Accelerometer> idle = new Accelerometer;
    started->start();
    for (int i = 0; i < 5; ++i)
        AccelerometerImpl::setData(math::float3(1, 0, 0), 3);
    const math::float3 settled = AccelerometerImpl::sm_dataSmoothed;
    expectNear(started->getDataFiltered(), settled);
    // Never started, this one answers zero even though the shared reading has settled.
    expectNear(idle->getDataFiltered(), math::float3(0, 0, 0));

    // Samples keep filtering while stopped: a restart finds the settled value.
    started->stop();
    AccelerometerImpl::setData(math::float3(1, 0, 0), 3);
    // Stopped, it answers zero even though the sample above was filtered in.
    expectNear(started->getDataFiltered(), math::float3(0, 0, 0));
    started->start();
    expectNear(started->getDataFiltered(), AccelerometerImpl::sm_dataSmoothed);
}

} // namespace
