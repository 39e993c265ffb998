// The failure path: a trapped failure reaches the trap target with the
// console untouched; an untrapped one writes the fatal error message and
// ends the run; any number of failures and recoveries leave nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "console/arith.hpp"
#include "console/errors.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"
#include "tests/console/allocation_count.hpp"
#include "tests/console/console_fixture.hpp"

namespace kap::test {
namespace {

int g_targetRuns = 0;
void countingTarget() { ++g_targetRuns; }

struct FailureCase {
  const char* name;
  void (*fail)(Console&);
  ErrorNumber error;
};

// Every way a statement can fail without writing to the screen first.
const FailureCase kFailures[] = {
    {"division by zero", [](Console&) { (void)store(Wide{1.0f} / 0.0f); }, ErrorNumber::DivisionByZero},
    {"overflow on store", [](Console&) { (void)store(Wide{FLT_MAX} * 2.0f); }, ErrorNumber::Overflow},
    {"foreground out of range", [](Console& c) { c.setColor(32); }, ErrorNumber::IllegalFunctionCall},
    {"background out of range", [](Console& c) { c.setColor(14, 16); }, ErrorNumber::IllegalFunctionCall},
    {"printNumber of infinity", [](Console&) { printNumber(std::numeric_limits<float>::infinity()); },
     ErrorNumber::Overflow},
};

TEST_F(ConsoleTest, TrappedFailureReachesTheTargetWithTheConsoleUntouched) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    con.setColor(10, 0);
    con.clearScreen();
    con.printText("Weerstand in Ohm: 12");
    con.endLine();
    con.setColor(14);
    con.printText("halverwege");
    keys.type("ab");
    con.waitKey();   // "a" moves into the key slot
    keys.type("c");  // and "b", "c" wait behind it
    const Grid screen = grid();
    const Cursor at = cursor();
    const std::uint8_t attr = con.attribute();

    armErrorTrap(countingTarget);
    EXPECT_FALSE(trapBusy());
    std::optional<TrappedFailure> failure;
    try {
      c.fail(con);
    } catch (const TrappedFailure& f) {
      failure = f;
    }
    ASSERT_TRUE(failure.has_value()) << "no failure";
    EXPECT_EQ(failure->error, c.error);
    EXPECT_TRUE(trapBusy());
    EXPECT_EQ(trapTarget(), &countingTarget);
    EXPECT_FALSE(con.trap().failurePending);
    EXPECT_EQ(grid(), screen);
    EXPECT_EQ(cursor(), at);
    EXPECT_EQ(con.attribute(), attr);
    EXPECT_EQ(con.readKey(), "a");
    EXPECT_EQ(con.readKey(), "b");
    EXPECT_EQ(con.readKey(), "c");
    EXPECT_EQ(con.readKey(), "");
  }
}

TEST_F(ConsoleTest, TheTrapIsUnarmedUntilArmedAndBusyUntilArmedAgain) {
  EXPECT_EQ(trapTarget(), nullptr);
  EXPECT_FALSE(trapBusy());
  armErrorTrap(countingTarget);
  EXPECT_THROW((void)store(Wide{1.0f} / 0.0f), TrappedFailure);
  EXPECT_TRUE(trapBusy());
  armErrorTrap(countingTarget);  // the next main menu
  EXPECT_FALSE(trapBusy());
  EXPECT_THROW((void)store(Wide{1.0f} / 0.0f), TrappedFailure);  // trapped again
}

// --- The fatal error message ----------------------------------------------

// Opens the fixture's console to the cases below.
class FatalMessage : public ConsoleTest {
 public:
  using ConsoleTest::con;
  using ConsoleTest::keys;
  using ConsoleTest::moveTo;
};

struct FatalCase {
  const char* name;
  void (*before)(FatalMessage&);  // brings the console into its state
  ErrorNumber error;
  int location;
  int messageRow;
  std::string message;
  int rowAbove;  // a row above the message whose codes are checked too
  std::string rowAboveCodes;
};

void writeRows(Console& c, int rows) {
  for (int r = 1; r <= rows; ++r) {
    c.printText("rij " + std::to_string(r));
    if (r < rows) c.endLine();
  }
}

TEST_F(FatalMessage, IsWrittenInGreyOnTheRowBelowAndEndsTheRun) {
  const FatalCase cases[] = {
      {"unarmed, in the middle of the screen", [](FatalMessage& f) { f.moveTo(10, 30); }, ErrorNumber::DivisionByZero,
       2050, 11, "Error 11  at pgm-ctr: 2050 ", 10, std::string(29, '.')},
      {"busy: a second failure before the trap is armed again",
       [](FatalMessage& f) {
         f.moveTo(3, 1);
         armErrorTrap(countingTarget);
         try {
           f.con.setColor(99);
         } catch (const TrappedFailure&) {
         }
       },
       ErrorNumber::Overflow, 7, 4, "Error 6  at pgm-ctr: 7 ", 3, ""},
      {"on row 24 the window scrolls first",
       [](FatalMessage& f) {
         f.con.clearScreen();
         writeRows(f.con, 24);
       },
       ErrorNumber::IllegalFunctionCall, 123456, 24, "Error 5  at pgm-ctr: 123456 ", 23, "rij 24"},
      {"a pending line advance is carried out before the line end",
       [](FatalMessage& f) {
         f.con.clearScreen();
         writeRows(f.con, 23);
         f.con.endLine();
         f.con.printText(letters(80));
       },
       ErrorNumber::DivisionByZero, 1, 24, "Error 11  at pgm-ctr: 1 ", 22, letters(80)},
      {"a recorded break does not stop the message",
       [](FatalMessage& f) {
         f.moveTo(5, 9);
         f.keys.requestBreakNow();
       },
       ErrorNumber::DivisionByZero, 2050, 6, "Error 11  at pgm-ctr: 2050 ", 5, "........"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    con.trap() = ErrorTrap{};  // unarmed, as at the start of a run
    keys.clearBreak();
    con.setColor(12, 0);
    c.before(*this);
    con.setColor(13);
    bool ended = false;
    try {
      raiseError(c.error, c.location);
    } catch (const RunEnded&) {
      ended = true;
    }
    EXPECT_TRUE(ended);
    const int length = static_cast<int>(c.message.size());
    EXPECT_EQ(codesAt(grid(), c.messageRow, 1, length), c.message);
    for (int col = 1; col <= length; ++col) EXPECT_EQ(attrAt(grid(), c.messageRow, col), 0x07) << "column " << col;
    EXPECT_EQ(rowCodes(grid(), c.messageRow), c.message.substr(0, c.message.size() - 1));
    EXPECT_EQ(rowCodes(grid(), c.rowAbove), c.rowAboveCodes);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_EQ(display.grid, grid());  // shown as the run ends
    EXPECT_EQ(display.cursor, (Cursor{c.messageRow, length + 1, true}));
  }
}

TEST_F(ConsoleTest, UntrappedStoreFailureNamesTheLineOfItsStatement) {
  moveTo(2, 1);
  const int line = __LINE__ + 1;
  EXPECT_THROW((void)store(Wide{0.0f} / 0.0f), RunEnded);
  EXPECT_EQ(rowCodes(grid(), 3), "Error 11  at pgm-ctr: " + std::to_string(line));
}

// --- Many failures and recoveries -----------------------------------------

// A keyboard that holds its keys in a fixed ring, so that it allocates
// nothing while the run goes on.
class RingKeyboard final : public Keyboard {
 public:
  void type(std::string_view text) {
    for (char c : text) {
      keys_[tail_ % keys_.size()] = Key{static_cast<std::uint8_t>(c), 0};
      ++tail_;
    }
  }
  std::optional<Key> nextKey(Wait wait) override {
    if (head_ == tail_) {
      if (wait == Wait::None) return std::nullopt;
      throw ScriptExhausted{};
    }
    return keys_[head_++ % keys_.size()];
  }
  bool inputEnded() const override { return false; }
  bool breakRequested() const override { return false; }
  void clearBreak() override {}
  void discardTypeAhead() override { head_ = tail_; }
  std::size_t queued() const { return tail_ - head_; }

 private:
  std::array<Key, 64> keys_{};
  std::size_t head_ = 0, tail_ = 0;
};

// What a recovery leaves: the screen, the cursor, the colour, the depth of
// the stack at the trap target and the allocations still held.
struct Residue {
  Grid grid;
  Cursor cursor;
  std::uint8_t attr;
  std::uintptr_t depth;
  long live;
  friend bool operator==(const Residue&, const Residue&) = default;
};

std::uintptr_t g_targetDepth = 0;

// The trap target: a screen of its own that waits for a key, like the
// input-error screen.
void recoveryScreen() {
  g_targetDepth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  clearScreen();
  setColor(30);
  printText(" FOUTE INVOER......PROBEER OPNIEUW");
  endLine();
  waitKey();
  setColor(10);
}

// A calculation screen that fails in one of four ways.
void failingScreen(int kind) {
  clearScreen();
  setColor(12);
  printText("berekening");
  endLine();
  switch (kind) {
    case 0: {
      const float R = inputNumber("R = ");
      (void)store(Wide{5.0f} / R);
      break;
    }
    case 1: (void)inputNumber("C = "); break;
    case 2: (void)store(Wide{FLT_MAX} + FLT_MAX); break;
    default: setColor(40); break;
  }
  printText("nooit geschreven");
}

TEST(ErrorTrapRun, TenThousandFailuresAndRecoveriesLeaveNoResidue) {
  MemoryDisplay display;
  RingKeyboard keys;
  Console con(display, keys);
  con.startConsole();
  constexpr int kRuns = 10000;
  std::optional<Residue> first;
  int mismatches = 0, trapped = 0;
  for (int i = 0; i < kRuns; ++i) {
    const int kind = i % 4;
    if (kind == 0) keys.type("0\r");
    if (kind == 1) keys.type("1E39\r");
    keys.type("x");  // ends the recovery screen's pause
    // One pass of a main menu: arm, run the screen, on a failure the target.
    armErrorTrap(recoveryScreen);
    try {
      failingScreen(kind);
    } catch (const TrappedFailure&) {
      ++trapped;
      trapTarget()();
    }
    EXPECT_TRUE(trapBusy());
    EXPECT_FALSE(con.trap().failurePending);
    EXPECT_EQ(con.readKey(), "x");  // the key of the pause, still pending
    EXPECT_EQ(keys.queued(), 0u);
    const Residue now{con.grid(), con.cursor(), con.attribute(), g_targetDepth, liveAllocations()};
    if (!first) first = now;
    else mismatches += now == *first ? 0 : 1;
  }
  EXPECT_EQ(trapped, kRuns);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(rowCodes(con.grid(), 1), " FOUTE INVOER......PROBEER OPNIEUW");
  EXPECT_EQ(con.attribute(), 0x0A);
}

}  // namespace
}  // namespace kap::test
