/*
 * Checks the byte-wise text helpers on plain strings: ASCII case conversion and comparison, then
 * both trims run over one shared table.
 */
#include "pc/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, AsciiCaseChangesLettersOnly) {
  // The length 8 covers the bytes up to the tilde; the NUL is joined separately, so the H after it
  // shows that conversion doesn't stop at a NUL.
  const std::string mixed = std::string("aZ09 \xE9\x81~", 8) + std::string(1, '\0') + "H";
  EXPECT_EQ(pc::asciiUpperCase(mixed), std::string("AZ09 \xE9\x81~", 8) + std::string(1, '\0') + "H");
  EXPECT_EQ(pc::asciiLowerCase(mixed), std::string("az09 \xE9\x81~", 8) + std::string(1, '\0') + "h");
  EXPECT_TRUE(pc::equalsIgnoringCase("Game.VEK", "gAME.vek"));
  EXPECT_FALSE(pc::equalsIgnoringCase("game.vek", "game.ve"));
  // These bytes differ by 0x20, just as 'a' and 'A' do.
  EXPECT_FALSE(pc::equalsIgnoringCase("\xE9", "\xC9")) << "only ASCII letters have a case";
}

TEST(Text, Trims) {
  struct Case {
    const char* text;
    const char* blanksTrimmed;
    const char* spacesTrimmedRight;
  };
  const Case cases[] = {
      {"tile1.vtl   ", "tile1.vtl", "tile1.vtl"},
      {"  a b ", "a b", "  a b"},
      {"\t x\t", "x", "\t x\t"},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::trimBlanks(c.text), c.blanksTrimmed) << '"' << c.text << '"';
    EXPECT_EQ(pc::trimRight(c.text), c.spacesTrimmedRight) << '"' << c.text << '"';
  }
}

}  // namespace
