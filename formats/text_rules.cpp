#include "formats/text_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pc/failure.h"

namespace formats {

namespace {

constexpr char kEndOfFile = 26;

bool isNumberSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TextReader::TextReader(std::string bytes) : bytes_(std::move(bytes)) {
  end_ = bytes_.find(kEndOfFile);
  if (end_ == std::string::npos) end_ = bytes_.size();
}

// NUL bytes are invisible to every reader, so every look at "the next byte" passes over them.
static size_t nextVisible(const std::string& bytes, size_t pos, size_t end) {
  while (pos < end && bytes[pos] == '\0') ++pos;
  return pos;
}

bool TextReader::atEnd() const { return nextVisible(bytes_, pos_, end_) >= end_; }

namespace {

// The reader's cursor helpers live here so that the class keeps its small interface.
struct Cursor {
  const std::string& bytes;
  size_t& pos;
  size_t end;

  // Moves to the next visible byte; false at the end.
  bool peek(char& c) {
    pos = nextVisible(bytes, pos, end);
    if (pos >= end) return false;
    c = bytes[pos];
    return true;
  }
  void skipBlanks() {
    char c;
    while (peek(c) && c == ' ') ++pos;
  }
  // After a CR: an LF that directly follows belongs to the same line end.
  void takeLfAfterCr() {
    char c;
    if (peek(c) && c == '\n') ++pos;
  }
  // The separator after a quoted field or a blank-ended numeric field: a comma, or CR with its
  // LF; anything else stays for the next read.
  void takeSeparator() {
    skipBlanks();
    char c;
    if (!peek(c)) return;
    if (c == ',') {
      ++pos;
    } else if (c == '\r') {
      ++pos;
      takeLfAfterCr();
    }
  }
};

// An unquoted field: up to a comma or CR (or, for numbers, a blank). LF bytes are dropped and a
// CR right after a dropped LF goes with it, so a lone LF never ends a field.
std::string readPlainField(Cursor& in, bool blankEnds) {
  std::string out;
  bool afterDroppedLf = false;
  char c;
  while (in.peek(c)) {
    if (c == ',') {
      ++in.pos;
      break;
    }
    if (c == '\n') {
      afterDroppedLf = true;
      ++in.pos;
      continue;
    }
    if (c == '\r') {
      ++in.pos;
      if (afterDroppedLf) {
        afterDroppedLf = false;
        continue;
      }
      in.takeLfAfterCr();
      break;
    }
    if (blankEnds && c == ' ') {
      in.takeSeparator();
      break;
    }
    afterDroppedLf = false;
    out += c;
    ++in.pos;
  }
  size_t first = out.find_first_not_of("\t ");
  if (first == std::string::npos) return std::string();
  size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

}  // namespace

std::string TextReader::readTextField() {
  Cursor in{bytes_, pos_, end_};
  in.skipBlanks();
  char c;
  if (!in.peek(c)) pc::fail(pc::failure::InputPastEndOfFile);
  if (c != '"') return readPlainField(in, false);

  ++pos_;
  std::string out;
  while (in.peek(c)) {
    ++pos_;
    if (c == '"') {
      in.takeSeparator();
      break;
    }
    out += c;
  }
  return out;
}

double TextReader::readNumericField() {
  Cursor in{bytes_, pos_, end_};
  in.skipBlanks();
  char c;
  if (!in.peek(c)) pc::fail(pc::failure::InputPastEndOfFile);
  return textToNumber(readPlainField(in, true));
}

int16_t TextReader::readNumericField16() { return roundToInteger(readNumericField()); }

std::string TextReader::readTextLine() {
  Cursor in{bytes_, pos_, end_};
  char c;
  if (!in.peek(c)) pc::fail(pc::failure::InputPastEndOfFile);
  std::string out;
  bool afterLf = false;
  while (in.peek(c)) {
    ++pos_;
    if (c == '\r' && !afterLf) {
      in.takeLfAfterCr();
      break;
    }
    afterLf = c == '\n';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string textLine(std::string_view text) {
  std::string out;
  writeTextLine(out, text);
  return out;
}

std::string quotedRecord(const std::vector<std::string>& texts) {
  std::string out;
  writeQuotedRecord(out, texts);
  return out;
}

void writeTextLine(std::string& out, std::string_view text) {
  out.append(text.data(), text.size());
  out += "\r\n";
}

void writeQuotedRecord(std::string& out, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += texts[i];
    out += '"';
  }
  out += "\r\n";
}

void writeEncodedLine(std::string& out, std::string_view text) {
  writeTextLine(out, encodeFieldText(text));
}

// ---------------------------------------------------------------------------------------------
// Numbers

std::string numberText(int value) {
  long long v = value;
  return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
}

std::string numberText(float value) {
  if (!std::isfinite(value)) pc::fail(pc::failure::Overflow);
  if (value == 0.0f) return " 0";
  const std::string sign = value < 0 ? "-" : " ";

  // glibc prints the exact decimal value of a double when asked for enough digits, and a float
  // never needs more than 112 significant ones; so digit 8 on decides the rounding exactly.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", std::fabs(static_cast<double>(value)));
  std::string digits;
  const char* s = buf;
  for (; *s && *s != 'e'; ++s)
    if (isDigit(*s)) digits += *s;
  int p = std::atoi(s + 1) + 1;  // point position, counted from the left of the first digit

  bool roundUp = digits[7] >= '5';
  digits.resize(7);
  if (roundUp) {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits = "1000000";
      ++p;
    } else {
      ++digits[i];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());

  std::string body;
  if (p > 7 || p - n < -7) {
    body = digits.substr(0, 1);
    if (n > 1) body += "." + digits.substr(1);
    int e = p - 1;
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    body += ebuf;
  } else if (p <= 0) {
    body = "." + std::string(static_cast<size_t>(-p), '0') + digits;
  } else if (p >= n) {
    body = digits + std::string(static_cast<size_t>(p - n), '0');
  } else {
    body = digits.substr(0, static_cast<size_t>(p)) + "." + digits.substr(static_cast<size_t>(p));
  }
  return sign + body;
}

std::string trimmedNumberText(float value) {
  std::string t = numberText(value);
  size_t first = t.find_first_not_of(' ');
  size_t last = t.find_last_not_of(' ');
  return t.substr(first, last - first + 1);
}

double textToNumber(std::string_view text) {
  size_t used = 0;
  return textToNumber(text, used);
}

double textToNumber(std::string_view text, size_t& used) {
  size_t i = 0;
  auto peek = [&](char& c) {
    while (i < text.size() && isNumberSpace(text[i])) ++i;
    if (i >= text.size()) return false;
    c = text[i];
    return true;
  };

  char c = 0;
  bool negative = false;
  if (peek(c) && (c == '+' || c == '-')) {
    negative = c == '-';
    ++i;
  }

  constexpr int kSignificant = 18;
  std::string mantissa;     // the significant digits kept, without leading zeros
  long long scale = 0;      // power of ten to apply to the kept digits
  bool sawDigit = false;
  bool sawPoint = false;
  while (peek(c)) {
    if (isDigit(c)) {
      sawDigit = true;
      if (mantissa.empty() && c == '0') {
        if (sawPoint) --scale;
      } else if (static_cast<int>(mantissa.size()) < kSignificant) {
        mantissa += c;
        if (sawPoint) --scale;
      } else if (!sawPoint) {
        ++scale;  // a digit past the 18th still moves the point
      }
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
    } else {
      break;
    }
    ++i;
  }

  long long exponent = 0;
  if (sawDigit && peek(c) && (c == 'E' || c == 'e')) {
    ++i;
    bool expNegative = false;
    if (peek(c) && (c == '+' || c == '-')) {
      expNegative = c == '-';
      ++i;
    }
    while (peek(c) && isDigit(c)) {
      // Far beyond any double; the cap only keeps the sum from overflowing.
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  used = i;

  if (mantissa.empty()) return 0.0;
  long long total = scale + exponent;
  if (total > 100000) total = 100000;
  if (total < -100000) total = -100000;
  // Digits and an exponent only: no decimal point, so the locale cannot change the reading.
  std::string spelled = mantissa + "e" + std::to_string(total);
  double v = std::strtod(spelled.c_str(), nullptr);
  return negative ? -v : v;
}

int16_t roundToInteger(double value) {
  if (!(value >= -32768.5 && value < 32767.5)) pc::fail(pc::failure::Overflow);
  double whole = std::floor(value);
  double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int16_t>(whole);
}

int16_t textToInt16(std::string_view text) { return roundToInteger(textToNumber(text)); }

std::string screenNumber(int value) { return numberText(value) + " "; }

std::string fillNumberTemplate(std::string_view pattern, const std::vector<int>& values) {
  std::string out;
  if (pattern.find('#') == std::string_view::npos) return std::string(pattern);
  size_t next = 0;
  for (;;) {
    for (size_t i = 0; i < pattern.size();) {
      if (pattern[i] != '#') {
        out += pattern[i++];
        continue;
      }
      if (next >= values.size()) return out;
      size_t width = pattern.find_first_not_of('#', i);
      if (width == std::string_view::npos) width = pattern.size();
      width -= i;
      i += width;
      long long v = values[next++];
      std::string digits = std::to_string(v);
      if (digits.size() > width)
        out += "%" + digits;
      else
        out += std::string(width - digits.size(), ' ') + digits;
    }
    if (next >= values.size()) return out;
  }
}

// ---------------------------------------------------------------------------------------------
// The field codec: a character c (0..127) is stored as c + 128, and every byte b decodes to
// b XOR 128. Printable text so lands on 160..254 and control characters on 128..159 and 255: no
// code is ever NUL, LF, CR, the end-of-file mark, a blank, a quote or a comma, whatever the text.
// A byte below 128 (a damaged file) decodes to a character above 127, which has no code.

std::string encodeFieldText(std::string_view text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 128) pc::fail(pc::failure::IllegalFunctionCall);
    out[i] = static_cast<char>(c | 0x80);
  }
  return out;
}

std::string decodeFieldText(std::string_view text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ 0x80);
  return out;
}

// ---------------------------------------------------------------------------------------------

std::string fixedWidth(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string readEncodedText(TextReader& in) { return decodeFieldText(in.readTextField()); }

int16_t readEncodedNumber(TextReader& in) { return textToInt16(readEncodedText(in)); }

}  // namespace formats
