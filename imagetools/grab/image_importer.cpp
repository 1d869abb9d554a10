#include "imagetools/grab/image_importer.h"

#include <algorithm>
#include <string>

#include "formats/bsave_picture.h"
#include "programs/machine_console.h"
#include "formats/typed_answer.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "pc/failure.h"
#include "pc/text.h"
#include "pc/waits.h"

namespace grab {

namespace {

constexpr int HighestColor = 15;

// The picture's name from the tail, or asked for; empty when the user chose to end.
std::string pictureName(pc::Machine& machine, const std::vector<std::string>& args) {
  const std::string tail = pc::commandLineTail(args);
  if (!tail.empty()) return tail;
  programs::MachineConsole console(machine);
  const std::string answer = formats::readTypedAnswer(console, "file", true, formats::AnswerKind::Text);
  // Only the word in lower case ends the program; "EXIT" may well be a picture's name.
  return answer == "exit" ? std::string() : answer;
}

// The picture drawn at (1, 1) by exclusive-or on the cleared screen, so each pixel shows its own
// colour. Failure 5 when it does not fit the screen there.
void drawPicture(pc::Display& d, const formats::BsavePicture& picture) {
  const std::string file = formats::bsavePictureBytes(picture);
  d.putBlockPicture(1, 1, std::string_view(file).substr(formats::BsaveHeaderSize), pc::PutMode::Xor);
}

// Screen pixel (x, y) shows picture pixel (x - 1, y - 1); the corner W x H is taken. A colour
// above 15 anywhere in it refuses the picture.
bool takeImage(pc::Display& d, const ImporterKind& kind, formats::ImageGrid& grid) {
  for (int y = 1; y <= kind.height; ++y)
    for (int x = 1; x <= kind.width; ++x) {
      const int color = d.point(x, y);
      if (color > HighestColor) return false;
      grid(x, y) = static_cast<int16_t>(color);
    }
  return true;
}

uint8_t askSolidFlag(pc::Machine& machine) {
  pc::Display& d = machine.display();
  d.locate(6, 1);
  d.printLine("Is the tile solid or walkable?");
  d.printLine("[S]olid");
  d.printLine("[W]alkable");
  for (;;) {
    const std::string key = pc::asciiUpperCase(machine.inkey());
    if (key == "S") return formats::SolidTileMark;
    if (key == "W") return formats::WalkableTileMark;
  }
}

std::string imageFileBytes(const ImporterKind& kind, const formats::ImageGrid& grid,
                           uint8_t solidFlag) {
  switch (kind.file) {
    case ImportedFile::Tile: return formats::tileImageBytes(grid, solidFlag == formats::SolidTileMark);
    case ImportedFile::Sprite: return formats::spriteImageBytes(grid);
    case ImportedFile::MonsterImage: break;
  }
  return formats::monsterImageBytes(grid);
}

}  // namespace

const std::vector<ImporterKind>& importerKinds() {
  static const std::vector<ImporterKind> kinds = {
      {{"cellgrab", "CELLGRAB", "line No line number in "}, ImportedFile::Tile, formats::TileSize,
       formats::TileSize, "To you want to save this tile file?", 5, true, "Name of tile file?", 9,
       10},
      {{"herograb", "HEROGRAB", "line No line number in "}, ImportedFile::Sprite, formats::TileSize,
       formats::TileSize, "To you want to save this Sprite file?", 5, false,
       "Name of Sprite file?", 9, 10},
      {{"foegrab", "FOEGRAB", "line No line number in "}, ImportedFile::MonsterImage,
       formats::MonsterImageWidth, formats::MonsterImageHeight,
       "To you want to save this as a Monster Image?", 6, false, "Name of monster image?", 7, 8},
  };
  return kinds;
}

const ImporterKind& importerKind(std::string_view programName) {
  for (const ImporterKind& kind : importerKinds())
    if (kind.program.name == programName) return kind;
  pc::fail(pc::failure::IllegalFunctionCall);
}

void runImageImporter(pc::Machine& machine, const ImporterKind& kind,
                      const std::vector<std::string>& args) {
  pc::Display& d = machine.display();
  machine.dos().runCommand("dir *.bsv");
  const std::string name = pictureName(machine, args);
  if (name.empty()) return;

  machine.setMode(pc::VideoMode::Vga256);
  const formats::BsavePicture picture = formats::readBsavePicture(
      machine.dos().readFile(name, formats::BsaveLongestFile + 1));
  drawPicture(d, picture);
  pc::waitForEnter(machine);

  formats::ImageGrid grid(kind.width, kind.height);
  if (!takeImage(d, kind, grid)) {
    d.locate(4, 1);
    d.printLine("Error This image has more than the 16 colors.");
    pc::waitForEnter(machine);
    // Nothing was imported: the run failed, and a caller should be able to tell.
    pc::endProgram(1);
  }

  d.locate(4, 1);
  d.printLine(kind.saveQuestion);
  d.locate(kind.yesNoRow, 1);
  programs::MachineConsole console(machine);
  const std::string save = formats::readTypedAnswer(console, "(Y/N)", false, formats::AnswerKind::Text);
  if (pc::asciiUpperCase(save) == "N") return;

  uint8_t solidFlag = formats::WalkableTileMark;
  if (kind.asksSolid) solidFlag = askSolidFlag(machine);

  d.locate(kind.namePromptRow, 1);
  d.printLine(kind.namePrompt);
  d.locate(kind.nameAnswerRow, 1);
  const std::string newName = formats::readTypedAnswer(console, "", false, formats::AnswerKind::Text);
  // The whole file is built first and replaces an existing one only once it is complete, so a
  // failed write (a full disk) never leaves a damaged image behind.
  machine.dos().writeFileReplacing(newName, imageFileBytes(kind, grid, solidFlag));
}

}  // namespace grab
