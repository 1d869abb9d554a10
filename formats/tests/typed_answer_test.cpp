/*
 * Drives readTypedAnswer and readNumberAnswer with scripted lines and checks both the value
 * returned and the exact screen text. Each refused line consumes one scripted entry and brings the
 * prompt back, so a script lists the bad lines first and the accepted one last. A script that runs
 * dry throws instead of blocking, which ends the retry loop.
 */
#include "formats/typed_answer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <deque>

#include "pc/failure.h"

namespace formats {
namespace {

using namespace std::string_literals;

// A console fed with typed lines; it keeps a transcript of the screen, the typed line echoed
// and ended the way the display's line input ends it.
class ScriptedConsole : public AnswerConsole {
 public:
  explicit ScriptedConsole(std::vector<std::string> lines) : lines_(lines.begin(), lines.end()) {}

  void print(std::string_view text) override { screen.append(text); }
  void newLine() override { screen += '\n'; }
  std::string readLine(bool sevenBitOnly) override {
    // Thrown before anything is recorded or echoed, so a failed read leaves no trace in the
    // transcript.
    if (lines_.empty()) pc::fail(pc::failure::InputPastEndOfFile);
    sevenBitRequests.push_back(sevenBitOnly);
    std::string line = lines_.front();
    lines_.pop_front();
    screen += line + "\n";
    return line;
  }
  size_t linesLeft() const { return lines_.size(); }

  std::string screen;
  std::vector<bool> sevenBitRequests;

 private:
  std::deque<std::string> lines_;
};

struct AnswerCase {
  std::vector<std::string> typed;
  std::string answer;
  // How many typed lines are turned down before the last one is taken.
  size_t refusals;
};

TEST(TypedAnswer, TakesOneFieldByTheFileRule) {
  // In "\"ab\"cd" the field closes after ab and the leftover cd refuses the line; "abc," is
  // refused for its comma alone. The s suffix on "a\0b" keeps the NUL, where a plain literal would
  // stop at a.
  const std::vector<AnswerCase> cases = {
      {{"  abc  "}, "abc", 0},
      {{"\"  a,b  \""}, "  a,b  ", 0},
      {{"  \"ab\"   "}, "ab", 0},
      {{"\"abc"}, "abc", 0},  // an open quote runs to the end of the line
      {{""}, "", 0},
      {{"    "}, "", 0},
      {{"\t \tname"}, "name", 0},
      {{"\t\"a,b\""}, "a,b", 0},
      {{"tile 1.vtl"}, "tile 1.vtl", 0},
      {{"a\0b"s}, "ab", 0},
      {{"a,b", "c"}, "c", 1},
      {{"\"ab\"cd", "x"}, "x", 1},
      {{"abc,", "abc , ", "abc"}, "abc", 2},
      {{"\"a\",", "\"\""}, "", 1},
  };
  for (const auto& c : cases) {
    ScriptedConsole console(c.typed);
    EXPECT_EQ(readTypedAnswer(console, "", false, AnswerKind::Text), c.answer) << c.typed[0];
    EXPECT_EQ(console.linesLeft(), 0u);
    size_t refusals = 0;
    // Stepping one past each hit lets the next search find a later refusal.
    for (size_t at = 0; (at = console.screen.find("Redo from start\n", at)) != std::string::npos; ++at)
      ++refusals;
    EXPECT_EQ(refusals, c.refusals) << c.typed[0];
  }
}

TEST(TypedAnswer, PromptFormsAndTheRefusalOnScreen) {
  struct Case {
    std::string prompt;
    bool questionMark;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {"Name", true, "Name? a,b\nRedo from start\nName? ok\n"},
      {"", true, "? a,b\nRedo from start\n? ok\n"},
      {"", false, "a,b\nRedo from start\nok\n"},
      {"Type it: ", false, "Type it: a,b\nRedo from start\nType it: ok\n"},
  };
  for (const auto& c : cases) {
    ScriptedConsole console({"a,b", "ok"});
    EXPECT_EQ(readTypedAnswer(console, c.prompt, c.questionMark, AnswerKind::Text), "ok");
    EXPECT_EQ(console.screen, c.screen);
  }
}

TEST(TypedAnswer, SevenBitTextRefusesWhatTheLineInputLetThrough) {
  // This console ignores the seven-bit request and hands over byte E9 anyway, so the refusals come
  // from readTypedAnswer's own check, inside quotes too.
  ScriptedConsole sevenBit({"caf\xe9", "\"\xe9\"", "cafe"});
  EXPECT_EQ(readTypedAnswer(sevenBit, "", false, AnswerKind::SevenBitText), "cafe");
  EXPECT_EQ(sevenBit.sevenBitRequests, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(sevenBit.screen, "caf\xe9\nRedo from start\n\"\xe9\"\nRedo from start\ncafe\n");

  ScriptedConsole any({"caf\xe9"});
  EXPECT_EQ(readTypedAnswer(any, "", false, AnswerKind::Text), "caf\xe9");
  EXPECT_EQ(any.sevenBitRequests, (std::vector<bool>{false}));
}

TEST(TypedAnswer, TheEndOfInputIsAFailureNotAnAnswer) {
  ScriptedConsole console({"a,b"});
  try {
    readTypedAnswer(console, "Name", true, AnswerKind::Text);
    FAIL() << "no answer can be taken";
  } catch (const pc::Failure& f) {
    EXPECT_EQ(f.number, 62);
  }
  // The prompt is printed again before the read that fails, so the transcript ends with it.
  EXPECT_EQ(console.screen, "Name? a,b\nRedo from start\nName? ");
}

TEST(NumberAnswer, TakesANumberFollowedOnlyByBlanks) {
  struct Case {
    std::string typed;
    float value;
  };
  // Blanks inside a number are passed over, so "1 2" reads as 12, and "-" has no digits and gives
  // 0. 1E-50 is nonzero as a double and becomes 0 only in the cast to float; 3.4028234E+38 lies
  // just under FLT_MAX and rounds to it.
  const std::vector<Case> cases = {
      {"", 0.0f},         {"   ", 0.0f},   {"  42  ", 42.0f},  {"-3.5", -3.5f},
      {"1 2", 12.0f},     {"1E3", 1000.0f}, {".5", 0.5f},     {"-", 0.0f},
      {"0.1", 0.1f},      {"1E-50", 0.0f}, {"3.4028234E+38", FLT_MAX},
      {"12345678", 12345678.0f},
  };
  for (const auto& c : cases) {
    ScriptedConsole console({c.typed});
    EXPECT_EQ(readNumberAnswer(console, "Gold", true), c.value) << c.typed;
    EXPECT_EQ(console.screen, "Gold? " + c.typed + "\n");
  }
}

TEST(NumberAnswer, LeftoverCharactersAreRefused) {
  // "1.2.3" stops at the second point with 3 of 5 characters used; "5 x" passes the blank and
  // stops at x.
  for (std::string typed : {"1,2", "12abc", "abc", "1.2.3", "\"5\"", "5 x", "1e5e3"}) {
    ScriptedConsole console({typed, "7"});
    EXPECT_EQ(readNumberAnswer(console, "", true), 7.0f) << typed;
    EXPECT_EQ(console.screen, "? " + typed + "\nRedo from start\n? 7\n");
  }
}

TEST(NumberAnswer, BeyondSinglePrecisionIsOverflowThenRedo) {
  // The range is tested on the double before the cast: 3.4028236E+38 is just above FLT_MAX, and
  // 1E400 is already an infinity.
  for (std::string typed : {"1E39", "-1E39", "3.4028236E+38", "1E400", "-1e99999"}) {
    ScriptedConsole console({typed, "7"});
    EXPECT_EQ(readNumberAnswer(console, "HP", true), 7.0f) << typed;
    EXPECT_EQ(console.screen, "HP? " + typed + "\nOverflow\nRedo from start\nHP? 7\n");
  }
}

}  // namespace
}  // namespace formats
