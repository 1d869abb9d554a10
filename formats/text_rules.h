// The suite's text-file rules: how a field and a whole line are read, how plain lines and lines of
// quoted fields are written, how numbers become text and text numbers, the screen form of a
// number, and the field codec. Every file of the suite is read and written through these.
//
// Files are byte-exact: CR LF is written as such; for reading, byte 26 ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The longest text a field or a line holds: the longest string of the programs' runtime.
constexpr size_t LongestFieldBytes = 32767;
// The longest numeric field: numbers are read through a line buffer of this size.
constexpr size_t LongestNumericFieldBytes = 255;
// How many bytes of a text file of `fields` fields its reader reads: every field at its longest,
// with its quotes and separator. Whatever a file holds beyond that is never looked at, so a file
// with a huge tail costs no more than a full one.
constexpr size_t textFileLimit(size_t fields, size_t fieldBytes = LongestFieldBytes) {
  return fields * (fieldBytes + 4);
}

// Reads fields and lines from a file's bytes (the whole file, as DOS read it). The read position
// moves past everything read; nothing after a byte 26 is ever seen.
class TextReader {
 public:
  explicit TextReader(std::string bytes);

  // The next text field: blanks skipped; a quoted field runs to the closing quote (line ends
  // included); any other to the next comma or CR. NUL bytes are dropped. Failure 62 when nothing
  // is left.
  std::string readTextField();
  // The next numeric field (the intro picture files): as a text field, but a quote opens nothing
  // and a blank also ends the field. Text that holds no number gives 0.
  double readNumericField();
  // The next numeric field as a 16-bit integer (rounded, halves to even); failure 6 when it does
  // not fit.
  int16_t readNumericField16();
  // The rest of the current line, NUL bytes dropped. Failure 62 when nothing is left.
  std::string readTextLine();
  // True when no byte is left (the physical end, or a byte 26).
  bool atEnd() const;

 private:
  std::string bytes_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// The bytes of the text as they are, then CR LF.
std::string textLine(std::string_view text);
// One line of quoted, comma-separated fields, then CR LF. Texts are written unchanged.
std::string quotedRecord(const std::vector<std::string>& texts);
// The same bytes appended to out, for code that builds a whole file before DOS writes it.
void writeTextLine(std::string& out, std::string_view text);
void writeQuotedRecord(std::string& out, const std::vector<std::string>& texts);
// The encoded text as one plain line (the game data editor's line writer); failure 5 as for
// encodeFieldText, and then nothing is appended.
void writeEncodedLine(std::string& out, std::string_view text);

// The decimal text of a number with the place of the sign in front (" 25", "-3").
std::string numberText(int value);
// The same for a single-precision value: seven significant digits, ".5", "1.234568E+07".
// An infinity or NaN has no text: failure 6.
std::string numberText(float value);
// numberText without the blanks at its ends ("25", "-3", ".5"), as the game data editor writes.
std::string trimmedNumberText(float value);
// textToNumber: blanks, tabs, CR and LF ignored anywhere; sign, digits, one point, exponent;
// reading stops at the first character that cannot continue the number; no digits give 0.
// Only the first 18 significant digits count. A value beyond the range of a double gives an
// infinity of its sign, which roundToInteger refuses like any other value that does not fit.
double textToNumber(std::string_view text);
// textToNumber that also tells how far the number went: `used` is the count of characters read,
// the blanks, tabs, CR and LF after the number included, so text.substr(used) starts with the
// first character that could not continue it (empty when the whole text was the number).
double textToNumber(std::string_view text, size_t& used);
// Rounds to the nearest integer, halves to the even neighbour; failure 6 outside -32768..32767.
int16_t roundToInteger(double value);
// textToNumber followed by roundToInteger: how every number of the files becomes a game value.
int16_t textToInt16(std::string_view text);

// The next field, decoded: how the game data, map and save files hold their texts.
std::string readEncodedText(TextReader& in);
// The next field, decoded and turned into a game value (textToInt16).
int16_t readEncodedNumber(TextReader& in);

// The screen form of a number: its numberText and one blank (" 25 ", "-3 ").
std::string screenNumber(int value);
// Fills a screen template: each run of # is a numeric field of that many places, the number
// right-aligned in it; a number that needs more places is written whole behind a percent sign.
// The values fill the fields in order; when they run out the text stops before the next field,
// and values left after the last field start the template again.
std::string fillNumberTemplate(std::string_view pattern, const std::vector<int>& values);

// The field codec: a fixed, invertible per-character mapping for the texts of the game data
// file, the map files and the save files. Only characters 0..127 have a code: encoding any other
// is failure 5. Decoding never fails.
std::string encodeFieldText(std::string_view text);
std::string decodeFieldText(std::string_view text);

// A name cut to, or padded with blanks to, a fixed width.
std::string fixedWidth(std::string_view text, size_t width);

}  // namespace formats
