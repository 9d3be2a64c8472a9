#pragma once
#include <gtest/gtest.h>

#include <string>

namespace mvs::test {

/// Names each case of a TEST_P table by the `name` field of its row.
struct ParamName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace mvs::test
