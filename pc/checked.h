// Checked 16-bit game arithmetic and checked tables: the programs keep every game value as a
// 16-bit signed integer and index tables with declared bounds; leaving either raises the failure
// the runtime raised (Overflow 6, Subscript out of range 9).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/failure.h"

namespace pc {

// The value as a 16-bit signed integer, or failure 6 when it does not fit.
inline int16_t toInt16(long long value) {
  if (value < -32768 || value > 32767) fail(failure::Overflow);
  return static_cast<int16_t>(value);
}
inline int16_t add16(int a, int b) { return toInt16(static_cast<long long>(a) + b); }
inline int16_t sub16(int a, int b) { return toInt16(static_cast<long long>(a) - b); }

// A one-dimensional table with declared bounds lo..hi (both included); element lo exists even
// where the programs never use it. Indexing outside the bounds is failure 9.
template <typename T>
class Table {
 public:
  Table() : Table(0, 0) {}
  Table(int lo, int hi) { resize(lo, hi); }

  // Declares new bounds; every element takes its start value again.
  void resize(int lo, int hi) {
    if (hi < lo) fail(failure::SubscriptOutOfRange);
    lo_ = lo;
    items_.assign(static_cast<size_t>(hi - lo + 1), T{});
  }
  T& operator()(int i) { return items_[offset(i)]; }
  const T& operator()(int i) const { return items_[offset(i)]; }
  int lo() const { return lo_; }
  int hi() const { return lo_ + static_cast<int>(items_.size()) - 1; }

 private:
  size_t offset(int i) const {
    if (i < lo_ || i > hi()) fail(failure::SubscriptOutOfRange);
    return static_cast<size_t>(i - lo_);
  }
  int lo_ = 0;
  std::vector<T> items_;
};

// Two tables are equal when their bounds and every element agree.
template <typename T>
bool operator==(const Table<T>& a, const Table<T>& b) {
  if (a.lo() != b.lo() || a.hi() != b.hi()) return false;
  for (int i = a.lo(); i <= a.hi(); ++i)
    if (!(a(i) == b(i))) return false;
  return true;
}
template <typename T>
bool operator!=(const Table<T>& a, const Table<T>& b) {
  return !(a == b);
}

// A two-dimensional table with declared bounds in each dimension.
template <typename T>
class Table2 {
 public:
  Table2() : Table2(0, 0, 0, 0) {}
  Table2(int lo1, int hi1, int lo2, int hi2) { resize(lo1, hi1, lo2, hi2); }

  void resize(int lo1, int hi1, int lo2, int hi2) {
    if (hi1 < lo1 || hi2 < lo2) fail(failure::SubscriptOutOfRange);
    lo1_ = lo1, hi1_ = hi1, lo2_ = lo2, hi2_ = hi2;
    items_.assign(static_cast<size_t>(hi1 - lo1 + 1) * static_cast<size_t>(hi2 - lo2 + 1), T{});
  }
  T& operator()(int i, int j) { return items_[offset(i, j)]; }
  const T& operator()(int i, int j) const { return items_[offset(i, j)]; }

  // Two tables are equal when their bounds and every element agree.
  friend bool operator==(const Table2& a, const Table2& b) {
    return a.lo1_ == b.lo1_ && a.hi1_ == b.hi1_ && a.lo2_ == b.lo2_ && a.hi2_ == b.hi2_ &&
           a.items_ == b.items_;
  }
  friend bool operator!=(const Table2& a, const Table2& b) { return !(a == b); }

 private:
  size_t offset(int i, int j) const {
    if (i < lo1_ || i > hi1_ || j < lo2_ || j > hi2_) fail(failure::SubscriptOutOfRange);
    return static_cast<size_t>(i - lo1_) * static_cast<size_t>(hi2_ - lo2_ + 1) +
           static_cast<size_t>(j - lo2_);
  }
  int lo1_ = 0, hi1_ = 0, lo2_ = 0, hi2_ = 0;
  std::vector<T> items_;
};

// A three-dimensional table with declared bounds (the engine's tile and sprite pixels).
template <typename T>
class Table3 {
 public:
  Table3() : Table3(0, 0, 0, 0, 0, 0) {}
  Table3(int lo1, int hi1, int lo2, int hi2, int lo3, int hi3) {
    if (hi1 < lo1 || hi2 < lo2 || hi3 < lo3) fail(failure::SubscriptOutOfRange);
    lo_[0] = lo1, hi_[0] = hi1, lo_[1] = lo2, hi_[1] = hi2, lo_[2] = lo3, hi_[2] = hi3;
    items_.assign(static_cast<size_t>(extent(0) * extent(1) * extent(2)), T{});
  }
  T& operator()(int i, int j, int k) { return items_[offset(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return items_[offset(i, j, k)]; }

 private:
  long extent(int d) const { return hi_[d] - lo_[d] + 1; }
  size_t offset(int i, int j, int k) const {
    const int idx[3] = {i, j, k};
    for (int d = 0; d < 3; ++d)
      if (idx[d] < lo_[d] || idx[d] > hi_[d]) fail(failure::SubscriptOutOfRange);
    return static_cast<size_t>(((i - lo_[0]) * extent(1) + (j - lo_[1])) * extent(2) + (k - lo_[2]));
  }
  int lo_[3] = {}, hi_[3] = {};
  std::vector<T> items_;
};

}  // namespace pc
