// Small helpers that the tests of every layer share.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pc/failure.h"
#include "testsupport/scratch_directory.h"

namespace testsupport {

// The failure number that the step raised, 0 when it raised none.
inline int failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const pc::Failure& f) {
    return f.number;
  }
  return 0;
}

inline std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether text has the shape: '#' a digit, '~' a digit or a blank, '+' one or more digits, '%' a
// hexadecimal digit in capitals, '^' a or p; any other character stands for itself.
inline bool hasShape(std::string_view text, std::string_view shape) {
  size_t t = 0;
  for (const char s : shape) {
    const bool digit = t < text.size() && text[t] >= '0' && text[t] <= '9';
    switch (s) {
      case '#':
        if (!digit) return false;
        ++t;
        break;
      case '~':
        if (!digit && (t >= text.size() || text[t] != ' ')) return false;
        ++t;
        break;
      case '+':
        if (!digit) return false;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9') ++t;
        break;
      case '%':
        if (t >= text.size() ||
            !(std::isdigit(static_cast<unsigned char>(text[t])) || (text[t] >= 'A' && text[t] <= 'F')))
          return false;
        ++t;
        break;
      case '^':
        if (t >= text.size() || (text[t] != 'a' && text[t] != 'p')) return false;
        ++t;
        break;
      default:
        if (t >= text.size() || text[t] != s) return false;
        ++t;
    }
  }
  return t == text.size();
}

// The lines of a text, without their line ends.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a file's bytes split at each CR LF, without them (a last line may lack its end).
inline std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A test that runs in a fresh directory of its own (dir_), made current for it and removed
// afterwards; old_ is the directory the test started in.
class ScratchDirectoryTest : public ::testing::Test {
 protected:
  ScratchDirectoryTest() = default;
  // The directory named by `label` rather than by the test (for tests that show its path on a
  // screen), and its subdirectory `current` made current instead of it, so that the traces and
  // snapshots kept in dir_ lie beside the directory under test.
  ScratchDirectoryTest(std::string label, std::string current)
      : label_(std::move(label)), current_(std::move(current)) {}

  void SetUp() override {
    if (label_.empty()) {
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
      label_ = std::string(info->test_suite_name()) + "_" + info->name();
    }
    scratch_.emplace(label_);
    dir_ = scratch_->path();
    workDir_ = dir_ / current_;
    std::filesystem::create_directories(workDir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(workDir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    scratch_.reset();
  }

  std::filesystem::path dir_, old_;
  std::filesystem::path workDir_;  // the current directory: dir_, or the subdirectory asked for

 private:
  std::string label_, current_;
  std::optional<ScratchDirectory> scratch_;
};

}  // namespace testsupport
