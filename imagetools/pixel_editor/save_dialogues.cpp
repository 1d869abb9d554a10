// The save question and the two save dialogues: the tile-or-sprite one of celldraw and the
// monster image one of foepaint. Each writes one file, or none when the author answers "n".
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "imagetools/pixel_editor/image_editor.h"
#include "pc/display.h"
#include "pc/dos.h"

namespace pixel_editor {

namespace {

constexpr int QuestionRow = 22;

// Polls until one of the choices is pressed, letter case aside; every other key is passed over.
char waitForChoice(ImageEditor& ed, std::string_view choices) {
  for (;;) {
    const std::string key = lowerCaseKey(ed.machine.inkey());
    if (key.size() == 1 && choices.find(key[0]) != std::string_view::npos) return key[0];
  }
}

// Lines from the question row down; ending the third on the last row scrolls the screen.
void printLines(ImageEditor& ed, std::initializer_list<std::string_view> lines) {
  pc::Display& d = ed.machine.display();
  d.locate(QuestionRow, 1);
  for (std::string_view line : lines) d.printLine(line);
}

void askFileName(ImageEditor& ed, std::string_view prompt) {
  printLines(ed, {prompt});
  ed.fileName = formats::readTypedAnswer(ed.console, "", false, formats::AnswerKind::Text);
}

// The whole file is built first and written in one go; an existing file of that name is replaced
// only by a complete new one, so a full disk cannot leave it half written.
void writeImageFile(ImageEditor& ed, const std::string& line) {
  std::string bytes;
  formats::writeTextLine(bytes, line);
  ed.machine.dos().writeFileReplacing(ed.fileName, bytes);
}

}  // namespace

bool askToSave(ImageEditor& ed) {
  printLines(ed, {ed.values.saveQuestion, "(Y / N)"});
  return waitForChoice(ed, "yn") == 'y';
}

void makeTileMagic(ImageEditor& ed) { ed.magicText = std::string(formats::TileMagicBytes); }
void makeSpriteMagic(ImageEditor& ed) { ed.magicText = std::string(formats::SpriteMagicBytes); }
void makeMonsterMagic(ImageEditor& ed) {
  ed.magicText = std::string(formats::MonsterImageMagicBytes);
}

std::string buildPixelText(const formats::ImageGrid& grid) {
  std::string text;
  text.reserve(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height));
  for (int y = 1; y <= grid.height; ++y)
    for (int x = 1; x <= grid.width; ++x)
      text.push_back(static_cast<char>(grid(x, y) + formats::PixelCodeBase));
  return text;
}

void saveTileOrSprite(ImageEditor& ed) {
  printLines(ed, {"Select the type of file below", "[T]ile   ", "[S]prite    "});
  if (waitForChoice(ed, "ts") == 't') {
    printLines(ed, {"Is the tile solid or walkable?", "[S]olid        ", "[W]alkable      "});
    ed.solidFlag =
        waitForChoice(ed, "sw") == 's' ? formats::SolidTileMark : formats::WalkableTileMark;
    makeTileMagic(ed);
    askFileName(ed, "Filename?    ");
    ed.pixelText = buildPixelText(ed.imageGrid);
    writeImageFile(ed, ed.magicText + static_cast<char>(ed.solidFlag) + ed.pixelText);
  } else {
    makeSpriteMagic(ed);
    askFileName(ed, "Filename?   ");
    ed.pixelText = buildPixelText(ed.imageGrid);
    writeImageFile(ed, ed.magicText + ed.pixelText);
  }
}

void saveMonsterImage(ImageEditor& ed) {
  makeMonsterMagic(ed);
  askFileName(ed, "Filename?");
  ed.pixelText = buildPixelText(ed.imageGrid);
  writeImageFile(ed, ed.magicText + ed.pixelText);
}

}  // namespace pixel_editor
