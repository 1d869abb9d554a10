// The title screen and the options menu, and printCentered, which centres a line of text on the
// 40-column screen.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "programs/machine_console.h"
#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/music.h"
#include "pc/waits.h"

namespace engine {

namespace {

constexpr int MenuColor = 12;
constexpr int MenuBackground = 4;
constexpr int PointerColor = 9;
constexpr int PointerColumn = 10;
constexpr int MenuTop = 5;

constexpr int StartNewGame = 1;
constexpr int RestoreOldGame = 2;
constexpr int ExitGame = 3;

constexpr size_t PlayerNameWidth = 12;

// Code page 437's frame characters.
constexpr char TopLeft = static_cast<char>(218), TopRight = static_cast<char>(191);
constexpr char BottomLeft = static_cast<char>(192), BottomRight = static_cast<char>(217);
constexpr char Horizontal = static_cast<char>(196), Vertical = static_cast<char>(179);
constexpr char DoubleHorizontal = static_cast<char>(205);
constexpr char DividerLeft = static_cast<char>(198), DividerRight = static_cast<char>(181);
constexpr char Pointer = static_cast<char>(16);

constexpr size_t BoxInside = 38;

std::string edge(char left, char fill, char right) {
  return left + std::string(BoxInside, fill) + right;
}

std::string framed(const std::string& inside) {
  return Vertical + inside + std::string(BoxInside - inside.size(), ' ') + Vertical;
}

// Rows 5 to 21 of the menu, each filling the 40 columns.
const std::vector<std::string>& menuBox() {
  static const std::vector<std::string> box = {
      edge(TopLeft, Horizontal, TopRight),
      framed(""),
      framed("         Select an Option Below"),
      framed(""),
      edge(DividerLeft, DoubleHorizontal, DividerRight),
      framed(""),
      framed(""),
      framed("            START NEW GAME"),
      framed(""),
      framed(""),
      framed("           RESTORE OLD GAME"),
      framed(""),
      framed(""),
      framed("              EXIT GAME"),
      framed(""),
      framed(""),
      edge(BottomLeft, Horizontal, BottomRight),
  };
  return box;
}

struct PointerLine {
  int row;
  const char* text;  // lands on the box's own text of the option
};

PointerLine pointerLine(int choice) {
  switch (choice) {
    case RestoreOldGame: return {15, "  RESTORE OLD GAME"};
    case ExitGame: return {18, "     EXIT GAME"};
    default: return {12, "   START NEW GAME"};
  }
}

// 7-bit characters only: the save file keeps the name through the field codec, which has no
// code for the others. The line input refuses such keys as they are typed.
std::string askPlayerName(Engine& vek) {
  programs::MachineConsole console(vek.machine);
  const std::string typed =
      formats::readTypedAnswer(console, "", false, formats::AnswerKind::SevenBitText);
  return formats::fixedWidth(typed, PlayerNameWidth);
}

}  // namespace

void printCentered(Engine& vek, const std::string& text) {
  pc::Display& d = vek.display();
  // A trailing ";;" keeps the cursor on the row, right after the text.
  const bool staysOnRow = text.size() >= 2 && text.compare(text.size() - 2, 2, ";;") == 0;
  const std::string shown = staysOnRow ? text.substr(0, text.size() - 2) : text;
  // 40 characters or more give column 0 or less, which the cursor refuses with failure 5.
  const int column = shown.size() >= 40 ? 0 : 20 - static_cast<int>(shown.size()) / 2;
  d.locate(d.cursorRow(), column);
  d.print(shown);
  if (!staysOnRow) d.newLine();
}

void showTitleScreen(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  pc::Music& music = vek.machine.music();
  const formats::GameData& g = s.game;

  vek.machine.setMode(pc::VideoMode::Ega16);
  d.cls();
  s.titleSong = loadSong(vek, "title.mid");
  music.playMidi(s.titleSong);

  struct TitleLine {
    int row;
    int color;
    std::string text;
  };
  const TitleLine lines[] = {
      {2, 2, g.gameAuthor + " Presents:"},
      {5, 11, g.gameTitle},
      {9, 9, g.gameYear},
      {11, 13, "Version: " + g.gameVersion},
      {20, 15, "Press ANY Key to BEGIN"},
  };
  for (const TitleLine& line : lines) {
    d.locate(line.row, 1);
    d.setColor(line.color);
    printCentered(vek, line.text);
  }

  s.currentKey = pc::waitForKeyPollingMusic(vek.machine);
  music.stopMidi();
  freeSong(vek, s.titleSong);
}

void runOptionsMenu(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  pc::Music& music = vek.machine.music();

  d.cls();
  s.mapSong = loadSong(vek, "options.mid");
  music.playMidi(s.mapSong);
  int choice = StartNewGame;

  for (bool chosen = false; !chosen;) {
    music.loopMidi();
    vek.machine.waitRetrace();
    d.setColor(MenuColor, MenuBackground);
    d.locate(1, 1);
    for (int row = 1; row < MenuTop; ++row) d.newLine();
    for (const std::string& row : menuBox()) d.printLine(row);

    s.currentKey = vek.machine.inkey();

    // The box just drawn has wiped the pointer. It is put back before the retrace wait shows the
    // frame, so that no frame is shown without it.
    d.setColor(PointerColor);
    const PointerLine pointer = pointerLine(choice);
    d.locate(pointer.row, PointerColumn);
    d.print(Pointer + std::string(pointer.text));
    vek.machine.waitRetrace();

    // The pointer of this pass shows the choice before the key; the next pass shows the new one.
    if (s.currentKey == keys::Down) ++choice;
    if (s.currentKey == keys::Up) --choice;
    if (choice < StartNewGame) choice = ExitGame;
    if (choice > ExitGame) choice = StartNewGame;

    if (s.currentKey != keys::Enter) continue;
    switch (choice) {
      case StartNewGame: chosen = true; break;
      case RestoreOldGame:
        loadGameDialog(vek);
        chosen = true;
        break;
      default:
        music.stopMidi();
        freeSong(vek, s.mapSong);
        showClosingScreen(vek);
    }
  }

  // A new game, or a restore that was left without loading anything.
  if (s.gameLoaded == No) {
    d.locate(23, 1);
    d.setColor(MenuColor);
    d.printLine("Please Enter your name");
    s.player.playerName = askPlayerName(vek);
  }
  music.stopMidi();
  freeSong(vek, s.mapSong);
  d.setColor(15, 0);

  // gameLoaded goes back to -2 on every way out, so the start-up learns of a restored game here.
  s.restoredFromMenu = s.gameLoaded == Yes;
  if (s.gameLoaded == Yes) s.gameLoaded = No;
}

}  // namespace engine
