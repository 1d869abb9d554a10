/*
 * Runs the wait functions against replay machines, whose scripts set the clock, let time pass and
 * supply keys. Elapsed time is taken from two timer readings through secondsBetween, so a pause
 * may cross midnight. Reading the next key afterwards shows which keys a wait consumed and which
 * it left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/waits.h"

namespace {

std::unique_ptr<pc::Machine> replay(const std::string& script) {
  return pc::Machine::forReplay("waits_test", script);
}

TEST(Waits, SecondsBetweenReadingsCountOnPastMidnight) {
  struct Case {
    double earlier, later, expected;
  };
  const Case cases[] = {
      {100.0, 103.5, 3.5},
      {86399.0, 2.0, 3.0},  // the clock started again at midnight
      {86397.5, 86397.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(pc::secondsBetween(c.earlier, c.later), c.expected) << c.earlier;
}

TEST(Waits, APauseLastsItsTimeAcrossMidnightToo) {
  for (const char* clock : {"12:00:00", "23:59:58", "23:59:59"}) {
    auto m = replay(std::string("clock ") + clock + "\nkey a\n");
    const double start = m->timer();
    pc::pauseFor(*m, 3);
    const double passed = pc::secondsBetween(start, m->timer());
    EXPECT_GE(passed, 3.0) << clock;
    // The pause may overrun, but by less than a hundredth of a second.
    EXPECT_LT(passed, 3.01) << clock;
    EXPECT_EQ(m->inkey(), "a") << "the pause reads no key";
  }
}

TEST(Waits, AKeyEndsThePauseEarlyAndStaysPending) {
  struct Case {
    const char* script;
    double lasts;
  };
  const Case cases[] = {
      {"wait 1000\nkey x\n", 1.0},
      {"clock 23:59:59\nwait 1500\nkey x\n", 1.5},
      {"wait 5000\nkey x\n", 3.0},  // the key comes after the pause is over
  };
  for (const Case& c : cases) {
    auto m = replay(c.script);
    const double start = m->timer();
    pc::pauseForOrUntilKey(*m, 3);
    EXPECT_NEAR(pc::secondsBetween(start, m->timer()), c.lasts, 0.01) << c.script;
    EXPECT_EQ(pc::waitForKey(*m), "x") << c.script;
  }
}

TEST(Waits, WaitingForEnterDropsTheKeysBeforeIt) {
  for (const auto wait : {&pc::waitForEnter, &pc::waitForEnterPollingMusic}) {
    auto m = replay("key a\nkey up\nkey esc\nkey enter\nkey b\n");
    wait(*m);
    // Reading b next shows that Enter itself was taken and nothing after it.
    EXPECT_EQ(pc::waitForKey(*m), "b");
  }
}

TEST(Waits, WaitingForAKeyTakesItOrLeavesIt) {
  // One script feeds all the calls below, so their order matters: each starts at the key the
  // previous one left.
  auto m = replay("wait 50\nkey up\nkey c\nkey d\nkey e\n");
  EXPECT_EQ(pc::waitForKeyPollingMusic(*m), pc::keys::Up);
  pc::waitForKeyPending(*m);
  EXPECT_TRUE(m->keyWaiting());
  EXPECT_EQ(m->inkey(), "c") << "the pending key is left for the next read";
  pc::waitForKeyUnlessInputEnded(*m);
  EXPECT_EQ(pc::waitForKey(*m), "e") << "d was taken";
}

}  // namespace
