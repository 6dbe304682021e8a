// The debug entry's command line: its options come out of the arguments, the rest stay in order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lobby/DebugEntry.h"

namespace {

using Args = std::vector<std::string>;

TEST(OnlineDebugEntryOptions, TakesItsOwnOptionsAndLeavesTheRest) {
  Args args = {"--headless", "--server", "ws://127.0.0.1:9000", "--phone", "0300123456", "--password", "pw1234",
               "--table", "3", "--frames", "10", "--mode", "quick"};
  std::string error;
  auto o = TakeDebugEntryOptions(args, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "ws://127.0.0.1:9000");
  EXPECT_EQ(o->phone, "0300123456");
  EXPECT_EQ(o->password, "pw1234");
  EXPECT_EQ(o->table, 3);
  EXPECT_EQ(o->mode, "quick");
  // The call edits the list it is given: each recognised option leaves together with its value, so
  // "--frames" still has its "10" although the pair stood between "--table 3" and "--mode quick".
  EXPECT_EQ(args, (Args{"--headless", "--frames", "10"}));
}

TEST(OnlineDebugEntryOptions, ThePasswordMayComeFromTheEnvironment) {
  ::setenv("LUDO_PASSWORD", "from-env", 1);
  Args args = {"--phone", "0300123456", "--table", "1"};
  std::string error;
  auto fromEnv = TakeDebugEntryOptions(args, error);
  // LUDO_PASSWORD is still set here, so this call shows that an explicit --password wins over it.
  Args given = {"--phone", "0300123456", "--password", "given", "--table", "1"};
  auto fromArgs = TakeDebugEntryOptions(given, error);
  ::unsetenv("LUDO_PASSWORD");
  // The variable is unset before the first assertion because a failing ASSERT returns at once.
  // Left set, it would supply the password that a case of the next test needs to be absent.
  ASSERT_TRUE(fromEnv) << error;
  EXPECT_EQ(fromEnv->password, "from-env");
  ASSERT_TRUE(fromArgs) << error;
  EXPECT_EQ(fromArgs->password, "given");
}

TEST(OnlineDebugEntryOptions, AbsentOrIncompleteOptions) {
  struct Case {
    Args args;
    bool error;
  };
  // An empty result has two meanings, told apart by the error text: without --table nothing was
  // asked for, while a --table with a bad or missing companion is a mistake to report.
  const std::vector<Case> cases = {
      {{"--headless"}, false},
      {{"--scene", "game", "--mode", "quick"}, false},  // the program's own --mode
      {{"--table", "x", "--phone", "1", "--password", "p"}, true},
      {{"--table", "2", "--phone", "1"}, true},
      {{"--table", "2", "--phone", "1", "--password"}, true},
      {{"--table", "2", "--phone", "1", "--password", "p", "--mode", "arrow"}, true},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    std::string error;
    EXPECT_FALSE(TakeDebugEntryOptions(args, error));
    EXPECT_EQ(!error.empty(), c.error) << c.args.size() << " " << error;
    // When nothing was asked for, the list must come back whole, "--mode quick" included.
    if (!c.error) {
      EXPECT_EQ(args, c.args);
    }
  }
}

}  // namespace
