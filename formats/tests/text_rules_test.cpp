/*
 * Pins down the text rules that the file formats build on: how TextReader splits bytes into fields
 * and lines, how numbers become text and back, how templates are filled, and how field text is
 * encoded. Tables of input and expected result cover the edge cases, and the later codec tests
 * join the parts, sending texts and numbers through encoding, writing, reading and decoding. The
 * bare numbers compared with failureOf are failure codes: 5 for an illegal function call, 6 for
 * overflow and 62 for reading past the end.
 */
#include "formats/text_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "pc/failure.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::failureOf;

using namespace std::string_literals;

// Reads until atEnd and then asks once more, so every case also checks that atEnd and the failure
// agree about where the data stops.
std::vector<std::string> allFields(const std::string& bytes) {
  TextReader r(bytes);
  std::vector<std::string> out;
  while (!r.atEnd()) out.push_back(r.readTextField());
  EXPECT_EQ(failureOf([&] { r.readTextField(); }), 62) << "after the last field";
  return out;
}

// The same check for whole lines; a final line end does not leave an extra empty line behind.
std::vector<std::string> allLines(const std::string& bytes) {
  TextReader r(bytes);
  std::vector<std::string> out;
  while (!r.atEnd()) out.push_back(r.readTextLine());
  EXPECT_EQ(failureOf([&] { r.readTextLine(); }), 62) << "after the last line";
  return out;
}

struct ReadCase {
  std::string bytes;
  std::vector<std::string> expected;
};

TEST(TextField, ReadsFieldsByTheFileRule) {
  // A closing quote ends its field by itself. Blanks after it, and one comma or line end, are
  // consumed as well, so "ab"cd and "ab"  ,cd both give ab and cd. An unquoted field loses blanks
  // and tabs in front but only blanks behind. A comma at the very end starts no new field, while
  // two commas in a row enclose an empty one. NUL bytes are dropped even inside quotes, and byte
  // 0x1A ends the data wherever it stands.
  const std::vector<ReadCase> cases = {
      {"  abc  \r\n", {"abc"}},
      {"\"  abc  \"\r\n", {"  abc  "}},
      {"a,b\r\n", {"a", "b"}},
      {"\"ab\"cd\r\n", {"ab", "cd"}},
      {"\"ab\"  ,cd", {"ab", "cd"}},
      {"\"ab\"  \r\ncd\r\n", {"ab", "cd"}},
      {"\"ab\r\ncd,\r\n", {"ab\r\ncd,\r\n"}},  // no closing quote: to the end of the file
      {"VEK\0SAVE\r\n"s, {"VEKSAVE"}},
      {"\"V\0EK\"\0,\0x"s, {"VEK", "x"}},
      {"\0  \0abc"s, {"abc"}},
      {"abc\x1a,def\r\n", {"abc"}},
      {"\"ab\x1a\"cd", {"ab"}},
      {"one\ntwo\nthree,four\n", {"onetwothree", "four"}},  // LF alone ends nothing
      {"a\n\rb,c", {"ab", "c"}},                            // a CR behind a dropped LF goes too
      {"a\n\r\rb", {"a", "b"}},
      {"\r\n   \r\n", {"", ""}},
      {"x,,y", {"x", "", "y"}},
      {"abc,", {"abc"}},
      {"\t\tabc  \r\n", {"abc"}},
      {"a\tb\t \r\n", {"a\tb\t"}},
      {"a\"b\"c,d", {"a\"b\"c", "d"}},  // a quote opens a field only at its start
      {"a\rb", {"a", "b"}},
      {"\"\"", {""}},
      {"\xfe\xa0\xff,\x80", {"\xfe\xa0\xff", "\x80"}},
  };
  for (const auto& c : cases) EXPECT_EQ(allFields(c.bytes), c.expected) << c.bytes;
}

TEST(TextField, NothingLeftIsFailure62) {
  // atEnd is already true when the bytes left are only NULs, or when 0x1A comes first, whatever
  // follows it.
  for (std::string bytes : {""s, "\x1a" "abc"s, "\0\0"s}) {
    TextReader r(bytes);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(failureOf([&] { r.readTextField(); }), 62);
    EXPECT_EQ(failureOf([&] { r.readTextLine(); }), 62);
    EXPECT_EQ(failureOf([&] { r.readNumericField(); }), 62);
  }
  // Blanks are skipped before a field, so blanks alone leave no field; as a line they are one.
  for (std::string bytes : {"   "s, "  \0 \x1a,x"s}) {
    // Three readers are needed because each call moves its own position. In the second text the
    // NUL between the blanks is dropped and 0x1A hides the comma and x, so the line is again three
    // blanks.
    TextReader fields(bytes), numbers(bytes), lines(bytes);
    EXPECT_EQ(failureOf([&] { fields.readTextField(); }), 62);
    EXPECT_EQ(failureOf([&] { numbers.readNumericField(); }), 62);
    EXPECT_EQ(lines.readTextLine(), "   ");
  }
}

TEST(TextLine, ReadsTheRestOfTheLine) {
  // Lines keep what fields strip: blanks, commas, quotes and line feeds. A CR ends a line, with or
  // without an LF after it, unless it directly follows an LF. NUL and 0x1A act as they do for
  // fields.
  const std::vector<ReadCase> cases = {
      {"a, \"b\"  \r\nnext", {"a, \"b\"  ", "next"}},
      {"V\0K\r\n"s, {"VK"}},
      {"VEK\0SAVE"s, {"VEKSAVE"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\n\rb\r\nc", {"a\n\rb", "c"}},  // a CR behind an LF is kept
      {"\r\n\r\n", {"", ""}},
      {"abc\x1a\r\ndef", {"abc"}},
      {"a\rb", {"a", "b"}},
      {"  lead\r", {"  lead"}},
  };
  for (const auto& c : cases) EXPECT_EQ(allLines(c.bytes), c.expected) << c.bytes;
}

TEST(TextReader, FieldsAndLinesShareOnePosition) {
  // The field read takes the comma along, so the line read starts at "rest". After "q" there is no
  // separator to take, and the line read gets "tail".
  TextReader r("  x,rest, of \"line\"\r\n\"q\"tail\r\nz");
  EXPECT_EQ(r.readTextField(), "x");
  EXPECT_EQ(r.readTextLine(), "rest, of \"line\"");
  EXPECT_EQ(r.readTextField(), "q");
  EXPECT_EQ(r.readTextLine(), "tail");
  EXPECT_EQ(r.readTextField(), "z");
  EXPECT_TRUE(r.atEnd());
}

TEST(NumericField, EndsAtBlanksAndOpensNoQuote) {
  // Blanks around a comma belong to that one separator, so "-5  ,  7" is two values. A quote is an
  // ordinary character here, which makes "12" in quotes read as 0, like abc. The lone LF is
  // dropped and joins 1 and 2 into 12.
  TextReader r("1 2,3\r\n  -5  ,  7\r\n\"12\",abc,1\n2, 8 \r\n9   10\r\n");
  std::vector<double> got;
  while (!r.atEnd()) got.push_back(r.readNumericField());
  EXPECT_EQ(got, (std::vector<double>{1, 2, 3, -5, 7, 0, 0, 12, 8, 9, 10}));
}

TEST(NumericField, TextFieldsKeepBlankSeparatedValuesTogether) {
  // The same bytes read as a text field form one value: a blank alone separates nothing there.
  TextReader r("1 2,3\r\n");
  // textToNumber skips blanks inside a number, so the single field "1 2" gives 12 where
  // readNumericField gave 1 and 2.
  EXPECT_EQ(textToNumber(r.readTextField()), 12);
  EXPECT_EQ(textToNumber(r.readTextField()), 3);
}

TEST(NumericField, SixteenBitValuesRoundAndOverflow) {
  // The range is checked after rounding to the even neighbour: -32768.5 becomes -32768 and fits,
  // while 32767.5 becomes 32768 and fails.
  TextReader r("2.5,3.5,-1,256,-32768.5,32767.5");
  for (int16_t expected : {2, 4, -1, 256, -32768}) EXPECT_EQ(r.readNumericField16(), expected);
  EXPECT_EQ(failureOf([&] { r.readNumericField16(); }), 6);
}

TEST(Writing, LinesAndRecordsAreByteExact) {
  // Nothing is escaped or filtered: bytes go out as given, even NUL or CR. Text that must be read
  // back as one field therefore has to be encoded first.
  const std::string image(1836, '\x8f');
  EXPECT_EQ(textLine("abc"), "abc\r\n");
  EXPECT_EQ(textLine(""), "\r\n");
  EXPECT_EQ(textLine("a\0\xff\r"s), "a\0\xff\r\r\n"s);
  EXPECT_EQ(textLine(image), image + "\r\n");
  EXPECT_EQ(quotedRecord({"VEKSAVE", " 12", ""}), "\"VEKSAVE\",\" 12\",\"\"\r\n");
  EXPECT_EQ(quotedRecord({}), "\r\n");
  // The write functions append, so a file can be built up in one string by successive calls.
  std::string out = "x";
  writeTextLine(out, "a b");
  writeQuotedRecord(out, {"c", "d"});
  EXPECT_EQ(out, "xa b\r\n\"c\",\"d\"\r\n");
}

TEST(NumberText, SixteenBitIntegers) {
  // The first place belongs to the sign, a blank for zero and above. screenNumber adds one blank
  // behind.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, " 0"}, {-1, "-1"}, {32767, " 32767"}, {-32768, "-32768"}, {25, " 25"}, {-3, "-3"}};
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(numberText(v), text);
    EXPECT_EQ(screenNumber(v), text + " ");
  }
}

TEST(NumberText, SinglePrecisionValues) {
  // Seven significant digits are kept and trailing zeros dropped. With the value written as
  // 0.digits times 10 to the power p, and n digits left, the exponent form is used when p > 7 or p
  // - n < -7. For 0.0000001 p is -6 and n is 1, giving -7, which stays plain; for 0.00000012 n is
  // 2, giving -8, which becomes 1.2E-07. Rounding is half up, unlike roundToInteger: 1234568.5
  // gives 1234569.
  const std::vector<std::pair<float, std::string>> cases = {
      // the documented examples
      {1.5f, " 1.5"},
      {0.5f, " .5"},
      {0.0001f, " .0001"},
      {-0.000000012f, "-1.2E-08"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      // seven-digit whole numbers stay whole
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {-1000000.0f, "-1000000"},
      // the point inside, before, and whole numbers with zeros
      {12.5f, " 12.5"},
      {0.05f, " .05"},
      {100.0f, " 100"},
      {-3.0f, "-3"},
      {123456.7f, " 123456.7"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      // the boundary p > 7
      {16777216.0f, " 1.677722E+07"},
      {99999992.0f, " 9.999999E+07"},
      // the boundary p - n < -7, both sides
      {0.0000001f, " .0000001"},
      {0.00000012f, " 1.2E-07"},
      {0.0000012f, " .0000012"},
      {0.00000001f, " 1E-08"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {0.0123f, " .0123"},
      // half-up on the exact magnitude, and a carry that moves the point
      {1234568.5f, " 1234569"},
      {-1234568.5f, "-1234569"},
      {1234568.25f, " 1234568"},
      {0.000099999995f, " .0001"},
      {9999999.0f * 1000.0f, " 9.999999E+09"},
      // the ends of the range
      {FLT_MAX, " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-FLT_MIN, "-1.175494E-38"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(numberText(v), text) << v;
}

TEST(NumberText, TrimmedFormAndNonFiniteValues) {
  // The trimmed form leaves out the blank in the sign's place but keeps a minus.
  EXPECT_EQ(trimmedNumberText(25.0f), "25");
  EXPECT_EQ(trimmedNumberText(-3.0f), "-3");
  EXPECT_EQ(trimmedNumberText(0.5f), ".5");
  EXPECT_EQ(trimmedNumberText(0.0f), "0");
  EXPECT_EQ(trimmedNumberText(12345678.0f), "1.234568E+07");
  // Infinities and NaN have no text form and count as overflow.
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(failureOf([&] { numberText(v); }), 6);
}

TEST(NumberText, SevenDigitTextsReadBackToTheSameFloat) {
  // Seven digits do not always pin a float down, but every value they write reads back within
  // half a unit of the seventh digit, and small whole numbers exactly.
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    uint32_t b = bits(rng);
    float v;
    // Copying the bytes turns a random bit pattern into a float without breaking the aliasing
    // rules, so tiny and huge values turn up as readily as ordinary ones.
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v) || v == 0) continue;
    double back = textToNumber(numberText(v));
    // Half a unit of the seventh digit weighs most when the digits are 1.000000, where it is 5e-7
    // of the value. The small excess in the factor leaves room for rounding in double arithmetic.
    EXPECT_LE(std::fabs(back - v), std::fabs(static_cast<double>(v)) * 5.0000001e-7) << v;
  }
  // These have at most five digits, so seven digits write them in full and the comparison can be
  // exact.
  for (int v = -70000; v <= 70000; v += 7) EXPECT_EQ(textToNumber(numberText(float(v))), v);
}

TEST(TextToNumber, ReadsTheNumberAtTheStart) {
  // Reading stops at the first character that cannot continue the number, and with no digits found
  // the result is 0. Blanks are skipped even inside, so "1 e 2" is 100. An exponent mark without
  // digits is ignored. A value too large gives infinity here and not a failure; the failure comes
  // when the result is converted to an integer.
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 0},        {"12abc", 12},     {".5", 0.5},       {"1E3", 1000},    {"-", 0},
      {" 1 2", 12},   {"1e3", 1000},     {"- 5", -5},       {"+7", 7},        {"1.2.3", 1.2},
      {"1E+2", 100},  {"2.5E-1", 0.25},  {"1E", 1},         {"1e-", 1},       {"abc", 0},
      {"\t3\r\n", 3}, {"1,5", 1},        {"E5", 0},         {"1e5e3", 1e5},   {"0000012", 12},
      {"-0.75", -0.75}, {"1 e 2", 100},  {"+-5", 0},        {".", 0},         {"12.", 12},
      {"1E400", HUGE_VAL}, {"-1E400", -HUGE_VAL}, {"1E-400", 0}, {"1e99999999999999999999", HUGE_VAL},
      {"0.0e999999", 0},
  };
  for (const auto& [text, v] : cases) EXPECT_EQ(textToNumber(text), v) << text;
}

TEST(TextToNumber, OnlyEighteenSignificantDigitsCount) {
  const std::string d18 = "123456789012345678";
  // Digits after the eighteenth count as zeros but still hold their place before the point: a
  // nineteenth digit 9 reads as 0, and the number stays ten times d18.
  EXPECT_EQ(textToNumber(d18 + "9"), std::strtod((d18 + "0").c_str(), nullptr));
  EXPECT_EQ(textToNumber(d18 + "999.99"), std::strtod((d18 + "000").c_str(), nullptr));
  EXPECT_EQ(textToNumber("0." + d18 + "9"), std::strtod(("0." + d18).c_str(), nullptr));
  // leading zeros are not significant
  EXPECT_EQ(textToNumber("0.00000000000000000000" + d18 + "7"),
            std::strtod(("0.00000000000000000000" + d18).c_str(), nullptr));
}

TEST(TextToNumber, TellsWhereTheNumberEnded) {
  // The position includes blanks skipped after the number, so "12 abc" ends at 3. Where nothing
  // numeric starts the text it is 0, apart from skipped blanks.
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"12 abc", 3}, {"  ", 2}, {"", 0}, {"1,2", 1}, {"-1.5E3  ", 8}, {"1.2.3", 3}, {"E5", 0}};
  for (const auto& [text, used] : cases) {
    // No case expects 99, so a call that left the position unset would be noticed.
    size_t got = 99;
    textToNumber(text, got);
    EXPECT_EQ(got, used) << text;
  }
}

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
  // Ties go to the even neighbour on both sides of zero: 1.5 and 2.5 both give 2, and -1.5 and
  // -2.5 both give -2.
  const std::vector<std::pair<double, int>> cases = {
      {0.5, 0},     {1.5, 2},     {2.5, 2},         {4.5, 4},          {-2.5, -2},
      {-0.5, 0},    {-1.5, -2},   {2.4999999, 2},   {-1.6, -2},        {32767.4, 32767},
      {32766.5, 32766}, {-32768.5, -32768}, {-32767.5, -32768}, {0, 0}, {7, 7}};
  for (const auto& [v, r] : cases) EXPECT_EQ(roundToInteger(v), r) << v;
  // The limits apply to the rounded value: -32768.6 becomes -32769 and is refused, while -32768.5
  // in the table above is accepted.
  for (double v : {32767.5, 40000.0, -32768.6, -1e10, HUGE_VAL, -HUGE_VAL,
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(failureOf([&] { roundToInteger(v); }), 6) << v;
  EXPECT_EQ(textToInt16("  -32768"), -32768);
  EXPECT_EQ(failureOf([] { textToInt16("32768"); }), 6);
}

TEST(ScreenTemplate, FillsRunsOfHashes) {
  struct Case {
    std::string pattern;
    std::vector<int> values;
    std::string expected;
  };
  // A run of # sets the width, and the number is set to the right in it with no place kept for a
  // sign. A number too wide is written in full behind a %, so 1000 in ### gives %1000. When the
  // values run out, output stops at the next run; when values are left over, the pattern starts
  // again, so [#] with 1 and 2 gives [1][2]. A pattern without any run is written once.
  const std::vector<Case> cases = {
      {"X: ## Y: ##  Free Ram: ###### bytes", {5, 12, 123456}, "X:  5 Y: 12  Free Ram: 123456 bytes"},
      {"    Strength: ###     Attack: ###", {10, -5}, "    Strength:  10     Attack:  -5"},
      {"Experience: ###", {1000}, "Experience: %1000"},
      {"###|", {-100}, "%-100|"},
      {"###", {999}, "999"},
      {"a ## b ## c", {1}, "a  1 b "},
      {"a ## b", {}, "a "},
      {"[#]", {1, 2}, "[1][2]"},
      {"abc", {1}, "abc"},
      {"", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fillNumberTemplate(c.pattern, c.values), c.expected);
}

TEST(FieldCodec, TableHasEveryPropertyItNeeds) {
  std::set<unsigned char> codes;
  // These are the bytes that TextReader drops, trims or takes as a separator, quote or end of
  // data: NUL, LF, CR, 0x1A, blank, quote and comma.
  const std::set<unsigned char> unsafe = {0, 10, 13, 26, 32, 34, 44};
  for (int c = 0; c < 128; ++c) {
    const std::string one(1, static_cast<char>(c));
    std::string code = encodeFieldText(one);
    ASSERT_EQ(code.size(), 1u);
    codes.insert(static_cast<unsigned char>(code[0]));
    // Only printable characters are held to this. A control character has a code too, but that
    // code may be one of the unsafe bytes.
    if (c >= 32 && c <= 126) {
      EXPECT_EQ(unsafe.count(static_cast<unsigned char>(code[0])), 0u) << c;
    }
    EXPECT_EQ(decodeFieldText(code), one);
  }
  EXPECT_EQ(codes.size(), 128u);  // no two characters share a code
  // Decoding accepts all 256 bytes and gives one character for each, so a decoded text is as long
  // as its field.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(decodeFieldText(std::string(1, char(b))).size(), 1u);
}

TEST(FieldCodec, CharactersAbove127HaveNoCode) {
  EXPECT_EQ(failureOf([] { encodeFieldText("ok\x80"); }), 5);
  EXPECT_EQ(failureOf([] { encodeFieldText("\xff"); }), 5);
  std::string out = "kept";
  // The text must be encoded in full before anything is appended; otherwise the codes for "caf"
  // would be left in out.
  EXPECT_EQ(failureOf([&] { writeEncodedLine(out, "caf\xe9"); }), 5);
  EXPECT_EQ(out, "kept");
  // A damaged file can hold bytes that no character encodes to; they decode, but may not
  // encode again.
  const std::string damaged = decodeFieldText("A,\r");
  EXPECT_EQ(damaged.size(), 3u);
  EXPECT_EQ(failureOf([&] { encodeFieldText(damaged); }), 5);
}

// Every printable 7-bit text survives encoding, writing (as a plain line or as a quoted field),
// reading back and decoding.
TEST(FieldCodec, PrintableTextsSurviveTheFileRoundTrip) {
  std::vector<std::string> texts = {"",       " ",           "  blanks at both ends  ", "a,b,,c",
                                    ",",      "  ,  ",       "\"quoted\"",              "Sword of Fire",
                                    "\"",     "end blank "};
  std::string every;
  // The loop stops before 127, so a signed char does not overflow.
  for (char c = 32; c < 127; ++c) every += c;
  texts.push_back(every);
  // A fixed seed makes the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(102);
  const std::string favourites = " ,\" ,a";
  for (int i = 0; i < 400; ++i) {
    std::string t(rng() % 30, ' ');
    // About a third of the characters are drawn from blanks, commas, a quote and an a, since
    // separators at the ends or side by side are the likeliest to break a field. The rest come
    // from 32 to 126.
    for (char& c : t) c = (rng() % 3 == 0) ? favourites[rng() % favourites.size()] : char(32 + rng() % 95);
    texts.push_back(t);
  }

  std::string plain, quoted;
  for (const auto& t : texts) writeEncodedLine(plain, t);
  // Three fields to a record mix commas and line ends as separators. The inner bound on
  // texts.size() allows for a last record that is not full.
  for (size_t i = 0; i < texts.size(); i += 3) {
    std::vector<std::string> record;
    for (size_t j = i; j < texts.size() && j < i + 3; ++j) record.push_back(encodeFieldText(texts[j]));
    writeQuotedRecord(quoted, record);
  }
  // Both files must yield the same sequence. ASSERT stops at the first mismatch, because after a
  // lost or extra field the others would all be out of step.
  for (const std::string* file : {&plain, &quoted}) {
    TextReader r(*file);
    for (const auto& t : texts) {
      ASSERT_EQ(decodeFieldText(r.readTextField()), t);
    }
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(FieldCodec, EverySixteenBitNumberSurvivesTheSaveFileRoundTrip) {
  std::string file;
  // v and k are int, so the last block can run from 32752 to 32767 and the loop can then end
  // without overflow.
  for (int v = -32768; v <= 32767; v += 16) {
    std::vector<std::string> record;
    for (int k = v; k < v + 16; ++k) record.push_back(encodeFieldText(numberText(k)));
    writeQuotedRecord(file, record);
  }
  TextReader r(file);
  for (int v = -32768; v <= 32767; ++v) {
    // The blank or minus in the sign's place is encoded with the digits, so it is not trimmed as a
    // leading blank and returns before the text is turned into a number.
    ASSERT_EQ(textToInt16(decodeFieldText(r.readTextField())), v);
  }
  EXPECT_TRUE(r.atEnd());
}

TEST(FixedWidth, CutsPadsAndTrims) {
  EXPECT_EQ(fixedWidth("Hero", 6), "Hero  ");
  // The cut falls after the blank that follows the first name: 11 letters and the blank make 12.
  EXPECT_EQ(fixedWidth("Bartholomew the Bold", 12), "Bartholomew ");
  EXPECT_EQ(fixedWidth("", 3), "   ");
  // Trimming undoes the padding, but it would also remove blanks that belonged to the original
  // text.
  EXPECT_EQ(pc::trimRight(fixedWidth("tile1.vtl", 12)), "tile1.vtl");
}

}  // namespace
}  // namespace formats
