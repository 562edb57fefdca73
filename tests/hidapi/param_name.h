#pragma once

#include <string>

#include <gtest/gtest.h>

// Names a parameterised test after the Name field of its case.
struct ParamName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& param) const
    {
        return param.param.Name;
    }
};
