// Answers typed at the keyboard, read with the field rule of the text files: a quoted answer runs
// to its closing quote, any other to the first comma; anything left over after the field refuses
// the answer with "Redo from start" and the prompt is asked again.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Where the answer's prompt is printed and its line is typed: the display's line input in the
// programs, plain strings in tests.
class AnswerConsole {
 public:
  virtual ~AnswerConsole() = default;
  virtual void print(std::string_view text) = 0;
  virtual void newLine() = 0;
  // One typed line without its Enter; with sevenBitOnly no character above 127 is taken. The
  // console ends the line on the screen itself, so the next print starts a fresh row.
  virtual std::string readLine(bool sevenBitOnly) = 0;
};

enum class AnswerKind { Text, SevenBitText };

// Prints the prompt (nothing when empty), then "? " when questionMark is set, reads lines until
// one is taken, and answers the field.
std::string readTypedAnswer(AnswerConsole& console, std::string_view prompt, bool questionMark,
                            AnswerKind kind);
// A number answer, held as a single-precision value: an empty line is 0; only blanks may follow
// the number; a value beyond single precision prints "Overflow" and asks again.
float readNumberAnswer(AnswerConsole& console, std::string_view prompt, bool questionMark);

}  // namespace formats
