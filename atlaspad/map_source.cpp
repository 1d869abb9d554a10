/*
 * Turns map source text into a map, and a map back into source text. Reading goes through a Parser
 * that walks the lines once, fills its map_ on the way and leaves checks on the whole source for
 * the end; the first problem throws a Fault, which parseMapSource turns into an error with its
 * line number. Printing builds the text section by section, and a value the source cannot express
 * throws Unprintable, which mapSourceText turns into an error. Both directions share messagePiece,
 * padToRowEnd and the direction names, so a change of syntax on one side has to be matched on the
 * other.
 */
#include "atlaspad/map_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "formats/text_rules.h"
#include "pc/text.h"

namespace atlaspad {

namespace {

using formats::EventTextCount;
using formats::GearCount;
using formats::ItemCount;
using formats::MapColumns;
using formats::MapData;
using formats::MapEventCount;
using formats::MapExitCount;
using formats::MapRows;
using formats::MonsterCount;
using formats::WarpPointCount;

// Printed lines stay narrower than the 80-column screen they are shown on, so none wraps.
constexpr size_t LineWidth = 79;
// The engine's message window is 40 columns wide; a "/" line starts the next row of it.
constexpr size_t MessageWidth = 40;

// Indexed by exit number, so "down" is exit 2. Slot 0 is a filler that exitLine's search from 1
// does not reach, so an empty quoted direction matches nothing.
constexpr std::array<std::string_view, MapExitCount + 1> DirectionNames = {"", "up", "down", "left", "right"};

struct Fault {
  int line;
  std::string message;
};

[[noreturn]] void fault(int line, std::string message) { throw Fault{line, std::move(message)}; }

// A word of the source as a message quotes it: a runaway word (a whole file without a line break)
// is shown by its start alone.
std::string quoted(std::string_view text) {
  constexpr size_t Longest = 40;
  if (text.size() <= Longest) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, Longest)) + "...' (" + std::to_string(text.size()) +
         " characters)";
}

// Accepts codes 32 to 126, so a tab is refused as well as any byte of a multi-byte character;
// empty text passes. nameToken relies on this when it looks for spaces alone.
bool isPlainAscii(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) return false;
  }
  return true;
}

// Blanks to the end of the message window's current row, so that what follows starts the next.
void padToRowEnd(std::string& text) {
  // With 45 characters the current row holds 5, so 35 blanks are added. The outer remainder gives
  // a full row, or empty text, none instead of 40 more.
  text.append((MessageWidth - text.size() % MessageWidth) % MessageWidth, ' ');
}

struct Token {
  std::string text;
  size_t end = 0;  // just past the token in its line
};

// Up to `most` words separated by blanks or tabs; a word that starts with a double quote runs to
// the next one, so that a file name may hold blanks ("" is the empty name).
std::vector<Token> tokenize(std::string_view line, int lineNo, size_t most) {
  // Stopping after `most` words leaves the rest of the line unexamined, so quotes in it cannot
  // cause a fault.
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size() && out.size() < most) {
    if (pc::isBlank(line[i])) {
      ++i;
      continue;
    }
    Token t;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) fault(lineNo, "a quoted name has no closing quote");
      t.text = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i < line.size() && !pc::isBlank(line[i]))
        fault(lineNo, "a quoted name must end at its closing quote");
    } else {
      const size_t start = i;
      while (i < line.size() && !pc::isBlank(line[i])) ++i;
      t.text = std::string(line.substr(start, i - start));
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  return out;
}

// A message piece: the rest of a line without the blanks at its ends; in double quotes it is kept
// exactly, blanks included.
std::string messagePiece(std::string_view rest) {
  // The outer blanks go first, so quotes count when they are the first and last characters left.
  // Just that outer pair is removed: "a" and "b" becomes a" and "b. A lone quote is too short to
  // be a pair and stays.
  rest = pc::trimBlanks(rest);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
    return std::string(rest.substr(1, rest.size() - 2));
  return std::string(rest);
}

// Good for a single run: the map and the first-line numbers build up in its members and are not
// reset. It keeps views into the source text, which must outlive it. toks_ and line_ describe the
// line being handled, and the handlers read them from there.
class Parser {
 public:
  explicit Parser(std::string_view source) : source_(source) {}

  // Picks a handler by each line's first word. Apart from continuation lines, the order of lines
  // is free, since checks on what the whole source holds come after the loop.
  MapData run() {
    std::vector<std::string_view> lines = splitLines();
    for (size_t i = 0; i < lines.size(); ++i) {
      lineNo_ = static_cast<int>(i) + 1;
      std::string_view line = lines[i];
      if (i == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // editors' BOM
      const std::string_view body = pc::trimBlanks(line);
      // Taken and cleared at once, so a continuation must directly follow a text line or another
      // continuation; a blank or comment line between them ends the text. textLine and
      // continuation set it again.
      const int continuing = textBeingWritten_;
      textBeingWritten_ = 0;
      if (body.empty() || body.front() == '#') continue;
      if (body.front() == '+' || body.front() == '/') {
        continuation(continuing, body.substr(1), body.front() == '/');
        continue;
      }
      // A text line's message is taken as it stands, quotes and all.
      const bool text = body.substr(0, 4) == "text" && (body.size() == 4 || pc::isBlank(body[4]));
      // The whole line is split, not body, because Token::end later serves as an offset into
      // line_. A text line stops after two words, so a message such as He said "no is not refused
      // for its unclosed quote.
      toks_ = tokenize(line, lineNo_, text ? 2 : std::string_view::npos);
      line_ = line;
      const std::string& word = toks_[0].text;
      if (word == "tiles") {
        tiles(lines, i);
      } else if (word == "exit") {
        exitLine();
      } else if (word == "warp") {
        warpLine();
      } else if (word == "text") {
        textLine();
      } else if (word == "event") {
        eventLine();
      } else if (word == "encounters") {
        once(encountersLine_, "encounters");
        expectCount(2, "encounters N");
        map_.encounterCount = static_cast<int16_t>(number(1, 0, 32767, "the number of encounters"));
      } else if (word == "monsters") {
        monstersLine();
      } else if (word == "song") {
        once(songLine_, "song");
        expectCount(2, "song FILE");
        map_.mapMusic = fileName(1, "the song's file name");
      } else {
        fault(lineNo_, "unknown word " + quoted(word) +
                           " (tiles, exit, warp, text, event, encounters, monsters, song, +, /)");
      }
    }
    // The engine holds every exit and warp name at its full width, given or not.
    for (int d = 1; d <= MapExitCount; ++d) {
      std::string& name = map_.mapExits(d).exitMapFile;
      name = formats::fixedWidth(name, formats::MapFileNameWidth);
    }
    for (int w = 1; w <= WarpPointCount; ++w) {
      std::string& name = map_.warpPoints(w).warpMapFile;
      name = formats::fixedWidth(name, formats::MapFileNameWidth);
    }
    // Checked here so that the monsters line may come after the encounters line. Monsters without
    // encounters are accepted.
    bool anyMonster = false;
    for (int k = 1; k <= MonsterCount; ++k) anyMonster = anyMonster || map_.mapMonsters(k) == 1;
    if (map_.encounterCount > 0 && !anyMonster)
      fault(encountersLine_, "encounters need a monsters line to say who lurks here");
    // A map without its grid is all tile 0, which the engine cannot show.
    if (tilesLine_ == 0)
      fault(std::max(1, static_cast<int>(lines.size())),
            "the source has no tiles line; a map needs its 12 rows of tiles");
    return map_;
  }

 private:
  std::vector<std::string_view> splitLines() const {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < source_.size()) {
      size_t end = source_.find('\n', start);
      if (end == std::string_view::npos) end = source_.size();
      std::string_view line = source_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  // Zero means not seen yet, which works because line numbers start at 1.
  void once(int& firstLine, const std::string& what) {
    if (firstLine != 0)
      fault(lineNo_, what + " is given twice (first on line " + std::to_string(firstLine) + ")");
    firstLine = lineNo_;
  }

  // Handlers check the count before reading toks_ by index. Where a form has several lengths, they
  // pass a count already known not to match, just to raise the fitting message: an exit line of 5
  // words is measured against 6.
  void expectCount(size_t count, std::string_view form) {
    if (toks_.size() != count)
      fault(lineNo_, std::string(toks_.size() < count ? "too few" : "too many") +
                         " words; the line reads: " + std::string(form));
  }

  void expectWord(size_t i, std::string_view word, std::string_view form) {
    if (i >= toks_.size() || toks_[i].text != word)
      fault(lineNo_, "expected " + quoted(word) + " here; the line reads: " + std::string(form));
  }

  // Accepts an optional sign and then at least one digit, so +5 is 5 while a bare - or an empty
  // word is refused. The word at i must exist. Limits must stay under the 1000000 cutoff, since a
  // longer number is judged by its first digits alone.
  long number(size_t i, long lo, long hi, const std::string& what) {
    const std::string& t = toks_[i].text;
    size_t p = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digits = p < t.size();
    for (size_t k = p; k < t.size(); ++k) digits = digits && t[k] >= '0' && t[k] <= '9';
    if (!digits) fault(lineNo_, what + " must be a whole number, not " + quoted(t));
    long value = 0;
    for (size_t k = p; k < t.size(); ++k) {
      value = value * 10 + (t[k] - '0');
      if (value > 1000000) break;  // far beyond every range; stop before it can overflow
    }
    if (t[0] == '-') value = -value;
    if (value < lo || value > hi)
      fault(lineNo_,
            what + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + t);
    return value;
  }

  int16_t anyNumber(size_t i, const std::string& what) {
    return static_cast<int16_t>(number(i, -32768, 32767, what));
  }

  // An empty name is allowed here, so callers that need one test for it themselves. A trailing
  // blank in an exit or warp name could not be told from the padding that run adds.
  std::string fileName(size_t i, const std::string& what) {
    const std::string& t = toks_[i].text;
    if (!isPlainAscii(t)) fault(lineNo_, what + " holds a character outside plain ASCII");
    if (!t.empty() && t.back() == ' ') fault(lineNo_, what + " must not end in a blank");
    return t;
  }

  // Exit and warp targets: the engine keeps 50 characters of them.
  std::string mapName(size_t i, const std::string& what) {
    std::string name = fileName(i, what);
    if (name.size() > formats::MapFileNameWidth)
      fault(lineNo_,
            what + " is longer than " + std::to_string(formats::MapFileNameWidth) + " characters");
    return name;
  }

  void cell(size_t i, int16_t& x, int16_t& y, const std::string& what) {
    x = static_cast<int16_t>(number(i, 1, MapColumns, what + "'s column"));
    y = static_cast<int16_t>(number(i + 1, 1, MapRows, what + "'s row"));
  }

  void tiles(const std::vector<std::string_view>& lines, size_t& i) {
    once(tilesLine_, "tiles");
    expectCount(1, "tiles, then 12 rows of 20 tile characters");
    for (int r = 1; r <= MapRows; ++r) {
      ++i;
      lineNo_ = static_cast<int>(i) + 1;
      if (i >= lines.size())
        fault(tilesLine_, "the tile grid has " + std::to_string(r - 1) + " rows; it needs 12");
      // Blank and comment lines get no special treatment inside the grid: each is taken as a row
      // and fails.
      const std::string_view row = pc::trimBlanks(lines[i]);
      // Characters are checked before the length, so a wrong character is reported first. Columns
      // past the 20th are left to the length check, which keeps the index inside the grid.
      for (size_t c = 0; c < row.size() && c < MapColumns; ++c) {
        const char ch = row[c];
        if (ch < '0' || ch > '9')
          fault(lineNo_, "tile row " + std::to_string(r) + ", column " + std::to_string(c + 1) +
                             ": " + quoted(std::string(1, ch)) +
                             " is not a tile (1 to 9, and 0 for tile 10)");
        map_.mapTiles(static_cast<int>(c), r - 1) = static_cast<int16_t>(ch == '0' ? formats::TileCount : ch - '0');
      }
      if (row.size() != MapColumns)
        fault(lineNo_, "tile row " + std::to_string(r) + " has " + std::to_string(row.size()) +
                           " characters; a row has 20");
    }
  }

  void exitLine() {
    static constexpr std::string_view form = "exit DIR closed, or exit DIR KIND MAP [X Y]";
    // The word count tells what was given: 3 is closed or a kind alone, 4 adds the map, 6 adds the
    // cell, and 5 would be a column without its row. Any 16-bit kind is taken, but ExitWraps and
    // ExitJumps need a map, and ExitJumps a cell too.
    if (toks_.size() < 3) expectCount(3, form);
    int d = 0;
    for (int k = 1; k <= MapExitCount; ++k)
      if (toks_[1].text == DirectionNames[k]) d = k;
    if (d == 0) fault(lineNo_, quoted(toks_[1].text) + " is no direction (up, down, left, right)");
    once(exitLines_[d], "exit " + std::string(DirectionNames[d]));
    formats::MapExit& e = map_.mapExits(d);
    if (toks_[2].text == "closed") {
      expectCount(3, "exit DIR closed");
      return;
    }
    if (toks_.size() == 5 || toks_.size() > 6) expectCount(6, form);
    e.exitKind = anyNumber(2, "the exit's kind");
    const bool leads = e.exitKind == formats::ExitWraps || e.exitKind == formats::ExitJumps;
    if (toks_.size() >= 4) e.exitMapFile = mapName(3, "the exit's map");
    if (leads && pc::trimRight(e.exitMapFile).empty())
      fault(lineNo_,
            "an exit of kind " + std::to_string(e.exitKind) + " needs the map it leads to");
    if (toks_.size() == 6) {
      // A jump's destination must be a cell of the grid; for other kinds the two numbers are just
      // stored.
      if (e.exitKind == formats::ExitJumps) {
        cell(4, e.exitDestX, e.exitDestY, "the destination");
      } else {
        e.exitDestX = anyNumber(4, "the destination's column");
        e.exitDestY = anyNumber(5, "the destination's row");
      }
    } else if (e.exitKind == formats::ExitJumps) {
      fault(lineNo_, "exit kind 2 needs the cell it leads to: exit DIR 2 MAP X Y");
    }
  }

  void warpLine() {
    static constexpr std::string_view form = "warp N at X Y to MAP X Y";
    expectCount(9, form);
    const int w = static_cast<int>(number(1, 1, WarpPointCount, "the warp's number"));
    once(warpLines_[w], "warp " + std::to_string(w));
    formats::WarpPoint& p = map_.warpPoints(w);
    expectWord(2, "at", form);
    cell(3, p.warpX, p.warpY, "the warp spot");
    expectWord(5, "to", form);
    p.warpMapFile = mapName(6, "the warp's map");
    if (pc::trimRight(p.warpMapFile).empty())
      fault(lineNo_, "a warp needs the map it leads to");
    cell(7, p.warpDestX, p.warpDestY, "the destination");
  }

  void textLine() {
    if (toks_.size() < 2) expectCount(3, "text N MESSAGE");
    const int t = static_cast<int>(number(1, 1, EventTextCount, "the text's number"));
    once(textLines_[t], "text " + std::to_string(t));
    // The message begins where the number ends: at offset 6 in "text 1 Hello", with the blank
    // trimmed by messagePiece. Nothing after the number gives an empty text, which + and / lines
    // may still extend.
    map_.eventTexts(t) = message(line_.substr(toks_[1].end));
    textBeingWritten_ = t;
  }

  // "+ MORE" adds a blank and MORE; "/ MORE" fills the row of the message window with blanks, so
  // that MORE begins the next row.
  void continuation(int text, std::string_view rest, bool newRow) {
    if (text == 0)
      fault(lineNo_, std::string(newRow ? "a /" : "a +") +
                         " line continues the text on the line above it; there is none");
    std::string& t = map_.eventTexts(text);
    if (newRow) {
      padToRowEnd(t);
    } else {
      // Further blanks have to come inside quotes: + " more" adds two in all.
      t += ' ';
    }
    t += message(rest);
    textBeingWritten_ = text;
  }

  std::string message(std::string_view rest) {
    std::string m = messagePiece(rest);
    if (!isPlainAscii(m)) fault(lineNo_, "the message holds a character outside plain ASCII");
    return m;
  }

  void eventLine() {
    static constexpr std::string_view form = "event N at X Y text T WHAT";
    // Words 0 to 6 are laid out alike for every event; word 7 picks the action, and its arguments
    // start at word 8. So gold 50 makes 9 words, which params(1, ...) checks.
    if (toks_.size() < 8) expectCount(8, form);
    const int n = static_cast<int>(number(1, 1, MapEventCount, "the event's number"));
    once(eventLines_[n], "event " + std::to_string(n));
    formats::MapEvent& ev = map_.mapEvents(n);
    expectWord(2, "at", form);
    cell(3, ev.eventX, ev.eventY, "the event");
    expectWord(5, "text", form);
    ev.eventTextIndex = static_cast<int16_t>(number(6, 0, EventTextCount, "the event's text"));

    const std::string& what = toks_[7].text;
    auto params = [&](size_t count, std::string_view whatForm) {
      expectCount(8 + count, "event N at X Y text T " + std::string(whatForm));
    };
    if (what == "gold") {
      params(1, "gold AMOUNT");
      setEvent(ev, formats::EventGiveGold, anyNumber(8, "the amount of gold"), 0);
    } else if (what == "heal") {
      params(0, "heal");
      setEvent(ev, formats::EventHealFully, 0, 0);
    } else if (what == "question") {
      params(2, "question YES NO");
      setEvent(ev, formats::EventAskYesNo, anyNumber(8, "the text for yes"),
               anyNumber(9, "the text for no"));
    } else if (what == "item") {
      params(1, "item I");
      setEvent(ev, formats::EventGiveItem, anyNumber(8, "the item"), 0);
    } else if (what == "weapon" || what == "armor" || what == "armour" || what == "shield") {
      params(1, what + " G");
      const int16_t kind = what == "weapon"   ? formats::GearWeapon
                           : what == "shield" ? formats::GearShield
                                              : formats::GearArmor;
      setEvent(ev, formats::EventGiveGear, kind, anyNumber(8, "the " + what));
    } else if (what == "message") {
      params(0, "message");
      setEvent(ev, formats::EventMessage, 0, 0);
    } else if (what == "kind") {
      // With 9 to 11 words, missing parameters become 0. Otherwise params is called with the
      // nearest valid count just to raise the fault.
      if (toks_.size() < 9 || toks_.size() > 11)
        params(toks_.size() < 9 ? 1 : 3, "kind K [P1 [P2]]");
      const int16_t k = anyNumber(8, "the event's kind");
      const int16_t p1 = toks_.size() > 9 ? anyNumber(9, "the first parameter") : int16_t{0};
      const int16_t p2 = toks_.size() > 10 ? anyNumber(10, "the second parameter") : int16_t{0};
      setEvent(ev, k, p1, p2);
    } else {
      fault(lineNo_, quoted(what) +
                         " is no event (gold heal question item weapon armor shield message kind)");
    }
  }

  // The checks that keep a fired event from failing in the engine, whichever form gave it.
  void setEvent(formats::MapEvent& ev, int16_t kind, int16_t p1, int16_t p2) {
    auto within = [&](int16_t v, int hi, const std::string& what) {
      if (v < 0 || v > hi)
        fault(lineNo_, what + " must be 0 to " + std::to_string(hi) + ", not " + std::to_string(v));
    };
    // Which parameter is checked depends on the kind: a gear event has the gear type first and its
    // number second, while an item event has its number first. Other kinds pass with any 16-bit
    // parameters.
    if (kind == formats::EventAskYesNo) {
      within(p1, EventTextCount, "the text for yes");
      within(p2, EventTextCount, "the text for no");
    } else if (kind == formats::EventGiveItem) {
      within(p1, ItemCount, "the item");
    } else if (kind == formats::EventGiveGear) {
      within(p2, GearCount, "the gear's number");
    }
    ev.eventKind = kind;
    ev.eventParam1 = p1;
    ev.eventParam2 = p2;
  }

  void monstersLine() {
    once(monstersLine_, "monsters");
    if (toks_.size() < 2) fault(lineNo_, "monsters needs at least one monster kind (1 to 10)");
    for (size_t i = 1; i < toks_.size(); ++i)
      map_.mapMonsters(static_cast<int>(number(i, 1, MonsterCount, "a monster kind"))) = 1;
  }

  std::string_view source_;
  MapData map_;
  int lineNo_ = 0;
  std::string_view line_;
  std::vector<Token> toks_;
  int textBeingWritten_ = 0;  // the text that a + or / line on the next line continues
  int tilesLine_ = 0, encountersLine_ = 0, monstersLine_ = 0, songLine_ = 0;
  // Indexed by exit, warp, text and event number from 1, so slot 0 is spare and each size must be
  // at least one more than the matching count.
  std::array<int, 5> exitLines_{};
  std::array<int, 4> warpLines_{};
  std::array<int, 6> textLines_{};
  std::array<int, 6> eventLines_{};
};

// ---- printing -------------------------------------------------------------------------------

struct Unprintable {
  std::string message;
};

// Writes a name so that tokenize gives it back as one word. An empty name, a space or a leading
// quote calls for quotes, but tokenize has no escape for a quote inside them, so such a name is
// refused. A quote in the middle of a plain name, as in a"b, needs nothing, because tokenize looks
// for quotes at a word's start.
std::string nameToken(std::string_view name, const std::string& what) {
  if (!isPlainAscii(name)) throw Unprintable{what + " holds a character outside plain ASCII"};
  const bool blank = name.find(' ') != std::string_view::npos;
  if (name.empty() || blank || name.front() == '"') {
    if (name.find('"') != std::string_view::npos)
      throw Unprintable{what + " holds both a blank or a leading quote and a quote"};
    return "\"" + std::string(name) + "\"";
  }
  return std::string(name);
}

std::string num(int v) { return std::to_string(v); }

bool parsesAs(std::string_view line, const std::string& text) { return messagePiece(line) == text; }

// A message laid out in rows of the message window, blanks filling a row before the next begins:
// its rows as the text line and the / lines, or nothing when the message is not laid out so.
std::vector<std::string> messageRows(const std::string& text) {
  // "Hello", 35 blanks and "World" make 45 characters: the rows trim to Hello and World, and
  // filled is set because a row before the last ended in blanks. Text without such a row is left
  // to printMessage to break at blanks.
  std::vector<std::string> rows;
  bool filled = false;
  for (size_t start = 0; start < text.size(); start += MessageWidth) {
    const std::string row = text.substr(start, MessageWidth);
    const std::string piece = pc::trimRight(row);
    filled = filled || (piece.size() < row.size() && start + MessageWidth < text.size());
    // A row that is all blanks, starts with a blank or would lose its own quotes cannot be a /
    // line, so the whole layout is given up.
    if (piece.empty() || !parsesAs(piece, piece)) return {};
    rows.push_back(piece);
  }
  // Joins the rows just as / lines would and compares, which also rejects blanks after the last
  // row.
  std::string rebuilt;
  for (const std::string& row : rows) {
    if (!rebuilt.empty()) padToRowEnd(rebuilt);
    rebuilt += row;
  }
  if (!filled || rebuilt != text) return {};
  return rows;
}

// A message as its text line and the + or / lines that continue it. A message laid out in rows
// keeps its rows; a long plain message is broken at single blanks; one that needs quotes stays on
// one line.
void printMessage(std::string& out, int t, const std::string& text) {
  if (!isPlainAscii(text))
    throw Unprintable{"text " + num(t) + " holds a character outside plain ASCII"};
  const std::string head = "text " + num(t) + " ";
  const std::vector<std::string> rows = messageRows(text);
  if (!rows.empty()) {
    out += head + rows[0] + "\n";
    for (size_t k = 1; k < rows.size(); ++k) out += "/ " + rows[k] + "\n";
    return;
  }
  // True for blanks at either end and for text that is itself wrapped in quotes. One more pair is
  // enough, since messagePiece removes just the outermost.
  if (!parsesAs(text, text)) {
    out += head + "\"" + text + "\"\n";
    return;
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  // The head "text 1 " takes 7 columns, which leaves 72 for the first piece; the + lines have 77.
  size_t room = LineWidth - head.size();
  while (text.size() - start > room) {
    // The last single blank that leaves the piece within the room.
    size_t cut = std::string::npos;
    // The blank must have no blank beside it, since + puts back exactly one and the ends of a
    // piece are trimmed. The loop's bounds keep both neighbours in range and the pieces non-empty.
    for (size_t k = start + 1; k + 1 < text.size() && k - start <= room; ++k)
      if (text[k] == ' ' && text[k - 1] != ' ' && text[k + 1] != ' ') cut = k;
    // With no place to cut, the rest stays in one piece, however long.
    if (cut == std::string::npos) break;
    pieces.push_back(text.substr(start, cut - start));
    start = cut + 1;
    room = LineWidth - 2;
  }
  pieces.push_back(text.substr(start));
  // A piece can happen to begin and end with a quote, which reading would strip. Checking each
  // piece and the joined text catches that, and the message then goes on one long line.
  std::string joined = pieces[0];
  bool ok = parsesAs(pieces[0], pieces[0]);
  for (size_t k = 1; k < pieces.size(); ++k) {
    ok = ok && parsesAs(pieces[k], pieces[k]);
    joined += " " + pieces[k];
  }
  if (!ok || joined != text) {
    out += head + text + "\n";
    return;
  }
  out += head + pieces[0] + "\n";
  for (size_t k = 1; k < pieces.size(); ++k) out += "+ " + pieces[k] + "\n";
}

std::string eventWhat(const formats::MapEvent& ev) {
  const int k = ev.eventKind, p1 = ev.eventParam1, p2 = ev.eventParam2;
  using namespace formats;
  // A short form is used when it loses nothing: gold 50 with a second parameter of 3 would drop
  // the 3, so it is printed as kind with all its numbers.
  if (k == EventGiveGold && p2 == 0) return "gold " + num(p1);
  if (k == EventHealFully && p1 == 0 && p2 == 0) return "heal";
  if (k == EventAskYesNo) return "question " + num(p1) + " " + num(p2);
  if (k == EventGiveItem && p2 == 0) return "item " + num(p1);
  if (k == EventGiveGear && p1 == GearWeapon) return "weapon " + num(p2);
  if (k == EventGiveGear && p1 == GearArmor) return "armor " + num(p2);
  if (k == EventGiveGear && p1 == GearShield) return "shield " + num(p2);
  if (k == EventMessage && p1 == 0 && p2 == 0) return "message";
  return "kind " + num(k) + " " + num(p1) + " " + num(p2);
}

void printTiles(std::string& out, const MapData& map) {
  bool allZero = true;
  for (int r = 0; r < MapRows; ++r)
    for (int c = 0; c < MapColumns; ++c) allZero = allZero && map.mapTiles(c, r) == 0;
  if (allZero) return;  // a source without a grid gives this one
  out += "tiles\n";
  for (int r = 0; r < MapRows; ++r) {
    for (int c = 0; c < MapColumns; ++c) {
      // One character per cell cannot express a value outside this range, so a single such cell
      // refuses the whole map.
      const int t = map.mapTiles(c, r);
      if (t < 1 || t > formats::TileCount)
        throw Unprintable{"the tile in column " + num(c + 1) + ", row " + num(r + 1) + " is " +
                          num(t) + "; a source holds tiles 1 to 10"};
      out += static_cast<char>(t == formats::TileCount ? '0' : '0' + t);
    }
    out += '\n';
  }
  out += '\n';
}

void printExits(std::string& out, const MapData& map) {
  for (int d = 1; d <= MapExitCount; ++d) {
    const formats::MapExit& e = map.mapExits(d);
    // The parser pads names to full width; left in, those blanks would force quotes around each
    // name.
    const std::string name = pc::trimRight(e.exitMapFile);
    std::string line = "exit " + std::string(DirectionNames[d]) + " ";
    // The word closed carries no name or destination, so an exit with either left over takes the
    // long form, with "" for an empty name.
    if (e.exitKind == formats::ExitClosed && name.empty() && e.exitDestX == 0 && e.exitDestY == 0) {
      line += "closed";
    } else {
      line += num(e.exitKind) + " " +
              nameToken(name, "the map of exit " + std::string(DirectionNames[d]));
      // A jump gets its cell printed whatever it is, because exitLine wants six words for that
      // kind.
      if (e.exitKind == formats::ExitJumps || e.exitDestX != 0 || e.exitDestY != 0)
        line += " " + num(e.exitDestX) + " " + num(e.exitDestY);
    }
    out += line + "\n";
  }
  out += '\n';
}

}  // namespace

// A Fault becomes result.error together with a default map, so nothing half-filled gets out. Other
// exceptions pass through.
ParsedSource parseMapSource(std::string_view source) {
  ParsedSource result;
  try {
    result.map = Parser(source).run();
  } catch (const Fault& f) {
    result.map = MapData{};
    result.error = SourceError{f.line, f.message};
  }
  return result;
}

// Each section that prints something is followed by a blank line. The text is stored at the very
// end, so after an Unprintable the result has the error and no text.
PrintedSource mapSourceText(const MapData& map) {
  PrintedSource result;
  try {
    std::string out;
    printTiles(out, map);
    printExits(out, map);

    bool any = false;
    for (int w = 1; w <= WarpPointCount; ++w) {
      const formats::WarpPoint& p = map.warpPoints(w);
      const std::string name = pc::trimRight(p.warpMapFile);
      // A warp counts as unused when its name is blank and all four numbers are 0; one stray value
      // is enough to print it.
      if (name.empty() && p.warpX == 0 && p.warpY == 0 && p.warpDestX == 0 && p.warpDestY == 0)
        continue;
      out += "warp " + num(w) + " at " + num(p.warpX) + " " + num(p.warpY) + " to " +
             nameToken(name, "the map of warp " + num(w)) + " " + num(p.warpDestX) + " " +
             num(p.warpDestY) + "\n";
      any = true;
    }
    if (any) out += '\n';

    any = false;
    for (int t = 1; t <= EventTextCount; ++t) {
      if (map.eventTexts(t).empty()) continue;
      printMessage(out, t, map.eventTexts(t));
      any = true;
    }
    if (any) out += '\n';

    any = false;
    for (int e = 1; e <= MapEventCount; ++e) {
      const formats::MapEvent& ev = map.mapEvents(e);
      if (ev == formats::MapEvent{}) continue;
      out += "event " + num(e) + " at " + num(ev.eventX) + " " + num(ev.eventY) + " text " +
             num(ev.eventTextIndex) + " " + eventWhat(ev) + "\n";
      any = true;
    }
    if (any) out += '\n';

    if (map.encounterCount != 0) out += "encounters " + num(map.encounterCount) + "\n";
    std::string kinds;
    for (int k = 1; k <= MonsterCount; ++k)
      if (map.mapMonsters(k) == 1) kinds += " " + num(k);
    if (!kinds.empty()) out += "monsters" + kinds + "\n";
    if (!map.mapMusic.empty()) out += "song " + nameToken(map.mapMusic, "the song's name") + "\n";

    // The last section may have ended with a blank line; this leaves a single newline at the end.
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
      out.pop_back();
    result.text = out;
  } catch (const Unprintable& u) {
    result.error = u.message;
  }
  return result;
}

}  // namespace atlaspad
