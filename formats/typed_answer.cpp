#include "formats/typed_answer.h"

#include <cfloat>
#include <cmath>

#include "formats/text_rules.h"
#include "pc/text.h"

namespace formats {

namespace {

void askPrompt(AnswerConsole& console, std::string_view prompt, bool questionMark) {
  if (!prompt.empty()) console.print(prompt);
  if (questionMark) console.print("? ");
}

void redoFromStart(AnswerConsole& console) {
  console.print("Redo from start");
  console.newLine();
}

bool onlyBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The field rule of the text files applied to one typed line. False when anything but blanks
// follows the field, the comma that ends an unquoted field included.
bool takeAnswerField(std::string_view line, std::string& field) {
  std::string clean;
  for (char c : line)
    if (c != '\0') clean += c;
  size_t i = clean.find_first_not_of(" \t");
  if (i == std::string::npos) {
    field.clear();
    return true;
  }
  if (clean[i] == '"') {
    size_t close = clean.find('"', i + 1);
    if (close == std::string::npos) {
      field = clean.substr(i + 1);
      return true;
    }
    field = clean.substr(i + 1, close - i - 1);
    return onlyBlanks(std::string_view(clean).substr(close + 1));
  }
  size_t comma = clean.find(',', i);
  field = clean.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
  field = pc::trimRight(field);
  return comma == std::string::npos;
}

bool sevenBit(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

}  // namespace

std::string readTypedAnswer(AnswerConsole& console, std::string_view prompt, bool questionMark,
                            AnswerKind kind) {
  const bool sevenBitOnly = kind == AnswerKind::SevenBitText;
  for (;;) {
    askPrompt(console, prompt, questionMark);
    std::string line = console.readLine(sevenBitOnly);
    std::string field;
    if (takeAnswerField(line, field) && (!sevenBitOnly || sevenBit(line))) return field;
    redoFromStart(console);
  }
}

float readNumberAnswer(AnswerConsole& console, std::string_view prompt, bool questionMark) {
  for (;;) {
    askPrompt(console, prompt, questionMark);
    std::string line = console.readLine(false);
    size_t used = 0;
    double value = textToNumber(line, used);
    if (used < line.size()) {
      // textToNumber passes over blanks, so what is left starts with a character that ended
      // the number: a comma, a letter, a second point.
      redoFromStart(console);
      continue;
    }
    if (!(std::fabs(value) <= FLT_MAX)) {
      console.print("Overflow");
      console.newLine();
      redoFromStart(console);
      continue;
    }
    return static_cast<float>(value);
  }
}

}  // namespace formats
