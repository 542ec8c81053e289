// Tests run at each display depth: a fixture with the display brought up at
// the test's depth, and names for the runs ("8bpp", "16bpp", ...).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Display.h"
#include "TestClock.h"

// The display at GetParam() bits per pixel; the clock starts at 1000 ms.
class DepthTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { test_clock::set(1000); }
  Display display{GetParam()};
};

// The name of a run at one depth, for INSTANTIATE_TEST_SUITE_P.
inline std::string depth_name(const ::testing::TestParamInfo<int>& info) {
  return std::to_string(info.param) + "bpp";
}
