/*
 * Pins down the numbered failures and the checked types that raise them: the text for each number,
 * the number for each errno, 16-bit arithmetic that fails instead of wrapping, and tables whose
 * every index is checked. The arithmetic and table tests provoke the failure in a lambda and
 * compare its number through failureOf, with 6 for overflow and 9 for a subscript outside the
 * bounds.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "pc/checked.h"
#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace {

using testsupport::failureOf;

TEST(Failure, StandardTexts) {
  // The last three entries cover the fallback: a number without a text of its own, even one
  // between known numbers such as 13, still gets a printable string.
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},        {7, "Out of memory"},
      {9, "Subscript out of range"}, {11, "Division by zero"}, {14, "Out of string space"},
      {52, "Bad file name or number"}, {53, "File not found"}, {54, "Bad file mode"},
      {55, "File already open"},    {57, "Device I/O error"}, {61, "Disk full"},
      {62, "Input past end of file"}, {64, "Bad file name"},  {67, "Too many files"},
      {68, "Device unavailable"},   {70, "Permission denied"}, {71, "Disk not ready"},
      {72, "Disk-media error"},     {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Unprintable error"},     {13, "Unprintable error"}, {77, "Unprintable error"}};
  for (const auto& [number, text] : cases) EXPECT_STREQ(pc::failureText(number), text) << number;
}

TEST(Failure, ErrnoMapping) {
  EXPECT_EQ(pc::failureFromErrno(ENOENT), 53);
  EXPECT_EQ(pc::failureFromErrno(ENOTDIR), 76);
  EXPECT_EQ(pc::failureFromErrno(EACCES), 70);
  EXPECT_EQ(pc::failureFromErrno(EROFS), 70);
  EXPECT_EQ(pc::failureFromErrno(ENOSPC), 61);
  EXPECT_EQ(pc::failureFromErrno(EFBIG), 61);
  EXPECT_EQ(pc::failureFromErrno(EMFILE), 67);
  EXPECT_EQ(pc::failureFromErrno(ENAMETOOLONG), 64);
  EXPECT_EQ(pc::failureFromErrno(EISDIR), 75);
  EXPECT_EQ(pc::failureFromErrno(EIO), 57);
}

TEST(Checked, SixteenBitArithmetic) {
  EXPECT_EQ(pc::add16(32766, 1), 32767);
  // The lowest value, -32768, is a valid result; only a step past either end fails.
  EXPECT_EQ(pc::add16(-32767, -1), -32768);
  EXPECT_EQ(failureOf([] { pc::add16(32767, 1); }), 6);
  EXPECT_EQ(failureOf([] { pc::sub16(-32768, 1); }), 6);
  EXPECT_EQ(failureOf([] { pc::toInt16(40000); }), 6);
}

TEST(Checked, TablesKeepElementZeroAndRefuseOutside) {
  pc::Table<int> t(0, 5);
  t(0) = 7;
  t(5) = 9;
  EXPECT_EQ(t(0), 7);
  EXPECT_EQ(failureOf([&] { t(6); }), 9);
  EXPECT_EQ(failureOf([&] { t(-1); }), 9);
  // Resizing moves the bounds and clears the contents: element 0 held 7 and now reads 0.
  t.resize(0, 2);
  EXPECT_EQ(t(0), 0);
  EXPECT_EQ(failureOf([&] { t(3); }), 9);
  // An upper bound below the lower one is refused with the same number as a bad index.
  EXPECT_EQ(failureOf([&] { t.resize(0, -1); }), 9);

  pc::Table2<int> g(0, 20, 0, 12);
  // Both bounds are inclusive, so (20, 12) is the last element and 21 or 13 is already outside.
  g(20, 12) = 3;
  EXPECT_EQ(g(20, 12), 3);
  EXPECT_EQ(failureOf([&] { g(21, 0); }), 9);
  EXPECT_EQ(failureOf([&] { g(0, 13); }), 9);

  pc::Table3<int> c(0, 10, 0, 16, 0, 16);
  c(10, 16, 16) = 1;
  c(1, 2, 3) = 2;
  EXPECT_EQ(c(10, 16, 16), 1);
  EXPECT_EQ(c(1, 2, 3), 2);
  EXPECT_EQ(failureOf([&] { c(11, 0, 0); }), 9);
  EXPECT_EQ(failureOf([&] { c(0, 0, -1); }), 9);
}

TEST(Checked, GridsAreEqualWhenBoundsAndEveryElementAgree) {
  pc::Table2<int> a(0, 3, 0, 2), b(0, 3, 0, 2);
  EXPECT_TRUE(a == b);
  b(3, 2) = 1;  // the last element, in a corner
  EXPECT_TRUE(a != b);
  a(3, 2) = 1;
  EXPECT_TRUE(a == b);
  a(0, 0) = 5;  // element zero counts too
  EXPECT_FALSE(a == b);
  // Same element count, other bounds: a 4 x 3 grid is not a 3 x 4 one, nor one that starts at 1.
  EXPECT_FALSE(pc::Table2<int>(0, 3, 0, 2) == pc::Table2<int>(0, 2, 0, 3));
  EXPECT_FALSE(pc::Table2<int>(0, 3, 0, 2) == pc::Table2<int>(1, 4, 0, 2));
}

}  // namespace
