// The arithmetic of the calculations: formulas on a 64-bit significand, one
// rounding to the stored 32-bit value, and the failures of a statement.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "console/arith.hpp"
#include "console/errors.hpp"
#include "tests/console/console_fixture.hpp"

namespace kap::test {
namespace {

// Powers of two as 32-bit values, exact.
float pow2(int e) { return std::ldexp(1.0f, e); }

struct StatementCase {
  const char* name;
  float (*statement)();
  std::optional<float> stored;                // the value stored, or nothing on failure
  ErrorNumber error = ErrorNumber::Overflow;  // the failure, when nothing is stored
};

TEST_F(ConsoleTest, StatementsStoreOrFail) {
  const StatementCase cases[] = {
      // Division by zero, whatever the dividend and the sign of the zero.
      {"division by zero", [] { return store(Wide{1.0f} / 0.0f); }, {}, ErrorNumber::DivisionByZero},
      {"zero divided by zero", [] { return store(Wide{0.0f} / 0.0f); }, {}, ErrorNumber::DivisionByZero},
      {"negative zero divisor", [] { return store(Wide{-5.0f} / -0.0f); }, {}, ErrorNumber::DivisionByZero},
      {"divisor that becomes zero inside the formula",
       [] { return store(1.0_wide / (Wide{2.5f} - 2.5f)); },
       {},
       ErrorNumber::DivisionByZero},
      {"the division comes first, before an overflow of the same statement",
       [] { return store(Wide{FLT_MAX} * FLT_MAX + Wide{1.0f} / 0.0f); },
       {},
       ErrorNumber::DivisionByZero},
      // Overflow is a matter of the stored, rounded value only.
      {"product too large to store", [] { return store(Wide{1e38f} * 10.0f); }, {}, ErrorNumber::Overflow},
      {"negative product too large", [] { return store(Wide{-1e38f} * 10.0f); }, {}, ErrorNumber::Overflow},
      {"an intermediate beyond the 32-bit range is no failure", [] { return store(Wide{1e38f} * 1e38f / 1e38f); },
       1e38f},
      {"just under halfway above the largest value rounds down to it",
       [] { return store(Wide{FLT_MAX} + pow2(103) - pow2(80)); }, FLT_MAX},
      {"halfway above the largest value rounds to even, beyond the range",
       [] { return store(Wide{FLT_MAX} + pow2(103)); },
       {},
       ErrorNumber::Overflow},
      {"the same below the negative end", [] { return store(Wide{-FLT_MAX} - pow2(103) + pow2(80)); }, -FLT_MAX},
      // Too small is no failure: a subnormal value, or 0.
      {"underflow to a subnormal value", [] { return store(Wide{FLT_MIN} / 4.0f); }, FLT_MIN / 4},
      {"underflow to zero", [] { return store(Wide{1e-30f} * 1e-30f); }, 0.0f},
      {"negative underflow to zero", [] { return store(Wide{-1e-30f} * 1e-30f); }, -0.0f},
      // The formula keeps 64 significant bits; the store rounds once.
      {"a 64-bit significand keeps 2^53 + 1", [] { return store((Wide{pow2(53)} + 1.0f) - pow2(53)); }, 1.0f},
      {"a 64-bit significand keeps 2^62 + 1", [] { return store((Wide{pow2(62)} + 1.0f) - pow2(62)); }, 1.0f},
      {"one rounding: 1 + 2^-24 + 2^-60 lies above the tie", [] { return store(Wide{1.0f} + pow2(-24) + pow2(-60)); },
       1.0f + pow2(-23)},
      {"a tie goes down to the even value", [] { return store(Wide{1.0f} + pow2(-24)); }, 1.0f},
      {"a tie goes up to the even value", [] { return store(Wide{1.0f} + 3 * pow2(-24)); }, 1.0f + pow2(-22)},
      {"10 / 3", [] { return store(Wide{10.0f} / 3.0f); }, 10.0f / 3.0f},
      // No formula of the program can make one, but a value that is not a
      // number is an invalid operation, not an overflow.
      {"not a number", [] { return store(Wide{std::nanf("")} + 1.0f); }, {}, ErrorNumber::IllegalFunctionCall},
      {"infinity minus infinity",
       [] { return store(Wide{INFINITY} - INFINITY); },
       {},
       ErrorNumber::IllegalFunctionCall},
      {"zero times infinity", [] { return store(Wide{0.0f} * INFINITY); }, {}, ErrorNumber::IllegalFunctionCall},
      {"an infinity is too large to store", [] { return store(Wide{-INFINITY} * 2.0f); }, {}, ErrorNumber::Overflow},
      {"a product beyond the 64-bit format's range",
       [] { return store(Wide::fromParts(false, 1, 16383 + 63) * 2.0f * 1e-38f); },
       {},
       ErrorNumber::Overflow},
  };
  for (const StatementCase& c : cases) {
    SCOPED_TRACE(c.name);
    armErrorTrap([] {});
    float target = 7.0f;
    std::optional<ErrorNumber> failure;
    try {
      target = c.statement();
    } catch (const TrappedFailure& f) {
      failure = f.error;
    }
    if (c.stored) {
      EXPECT_FALSE(failure.has_value()) << "error " << static_cast<int>(*failure);
      EXPECT_EQ(std::signbit(target), std::signbit(*c.stored));
      EXPECT_EQ(target, *c.stored) << std::hexfloat << target;
    } else {
      ASSERT_TRUE(failure.has_value()) << "stored " << target;
      EXPECT_EQ(*failure, c.error);
      EXPECT_EQ(target, 7.0f);  // the failing statement stores nothing
    }
    EXPECT_FALSE(con.trap().failurePending);
  }
}

// A division by zero is raised where its statement is stored, with the line
// of that statement; the statement after it starts with nothing pending.
TEST_F(ConsoleTest, FailureIsRaisedAtItsOwnStatementOnly) {
  armErrorTrap([] {});
  float R = 0.0f;
  const Wide quotient = Wide{5.0f} / R;  // recorded, not yet raised
  EXPECT_TRUE(con.trap().failurePending);
  const int line = __LINE__ + 2;
  try {
    (void)store(quotient * 2.0f);
    FAIL() << "no failure";
  } catch (const TrappedFailure& f) {
    EXPECT_EQ(f.error, ErrorNumber::DivisionByZero);
    EXPECT_EQ(f.location, line);
  }
  armErrorTrap([] {});
  R = 2.0f;
  EXPECT_EQ(store(Wide{5.0f} / R), 2.5f);
  EXPECT_EQ(store(Wide{FLT_MAX} * 0.5f), FLT_MAX / 2);
}

// An overflow raised by the store does not leave a failure behind either.
TEST_F(ConsoleTest, OverflowLeavesNothingPendingForTheNextStatement) {
  armErrorTrap([] {});
  EXPECT_THROW((void)store(Wide{FLT_MAX} * 4.0f), TrappedFailure);
  armErrorTrap([] {});
  EXPECT_EQ(store(Wide{3.0f} * 4.0f), 12.0f);
}

}  // namespace
}  // namespace kap::test
