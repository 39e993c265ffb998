#include <gtest/gtest.h>

#include "console/number_format.hpp"

namespace kap {
namespace {

TEST(FormatNumber, Smoke) {
  EXPECT_EQ(formatNumber(0.1f).view(), " .1000000014901161 ");
  EXPECT_EQ(formatNumber(1000.0001220703125f).view(), " 1000.000122070312 ");
  EXPECT_EQ(formatNumber(1e16f).view(), " 1.000000027256422E+016 ");
  EXPECT_EQ(formatNumber(0.0625f).view(), " 6.25E-002 ");
  EXPECT_EQ(formatNumber(-0.5f).view(), "-.5 ");
  EXPECT_EQ(formatNumber(2050).view(), " 2050 ");
}

}  // namespace
}  // namespace kap
