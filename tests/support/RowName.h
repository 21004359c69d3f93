#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Names each row of a parameterised test after the row's `name`, so a test
// keeps its name from build to build (unnamed rows are shown by their bytes).
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

} // namespace testsupport
