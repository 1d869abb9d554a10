// Feeds any bytes to the field and line readers, the number reader and the typed-answer rules:
// every read ends in a value or a failure of the suite, never outside the data, and the
// readers' promises hold (no NUL in a result, progress on every read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/failure.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class LinesConsole : public formats::AnswerConsole {
 public:
  explicit LinesConsole(std::string_view text) : text_(text) {}
  void print(std::string_view) override {}
  void newLine() override {}
  std::string readLine(bool) override {
    if (pos_ >= text_.size()) pc::fail(pc::failure::InputPastEndOfFile);
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string line(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Mixed reads in an order the first byte picks, until the reader is used up.
  formats::TextReader reader(bytes);
  size_t reads = 0;
  while (!reader.atEnd()) {
    check(++reads <= bytes.size());  // every read takes at least one byte
    try {
      switch ((mode >> (2 * (reads % 4))) & 3) {
        case 0: check(reader.readTextField().find('\0') == std::string::npos); break;
        case 1: check(reader.readTextLine().find('\0') == std::string::npos); break;
        case 2: reader.readNumericField(); break;
        case 3: reader.readNumericField16(); break;
      }
    } catch (const pc::Failure& f) {
      // Past the end only when blanks alone were left, and those are then used up.
      check(f.number == pc::failure::Overflow ||
            (f.number == pc::failure::InputPastEndOfFile && reader.atEnd()));
    }
  }

  double v = formats::textToNumber(bytes);
  size_t used = 0;
  check(formats::textToNumber(bytes, used) == v || v != v);
  check(used <= bytes.size());
  try {
    formats::roundToInteger(v);
  } catch (const pc::Failure& f) {
    check(f.number == pc::failure::Overflow);
  }

  if (bytes.size() >= sizeof(float)) {
    float f;
    std::memcpy(&f, bytes.data(), sizeof f);
    try {
      std::string t = formats::numberText(f);
      check(t.size() <= 14);
    } catch (const pc::Failure& e) {
      check(e.number == pc::failure::Overflow);
    }
  }

  std::string decoded = formats::decodeFieldText(bytes);
  try {
    check(formats::decodeFieldText(formats::encodeFieldText(decoded)) == decoded);
  } catch (const pc::Failure& e) {
    check(e.number == pc::failure::IllegalFunctionCall);
  }

  formats::fillNumberTemplate(bytes.substr(0, 64), {int(mode) - 128, 32767, -32768});

  LinesConsole console(bytes);
  try {
    if (mode & 1)
      formats::readNumberAnswer(console, "", true);
    else
      formats::readTypedAnswer(console, "", false,
                               (mode & 2) ? formats::AnswerKind::SevenBitText : formats::AnswerKind::Text);
  } catch (const pc::Failure& e) {
    check(e.number == pc::failure::InputPastEndOfFile);
  }
  return 0;
}
