// The save question and the two save dialogues: the tile-or-sprite one of celldraw and the
// monster image one of foepaint. Each writes one file, or none when the author answers "n".
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/image_files.h"
#include "formats/typed_answer.h"
#include "imagetools/pixel_editor/image_editor.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/text.h"

namespace pixel_editor {

namespace {

constexpr int QuestionRow = 22;

// Polls until one of the choices is pressed, letter case aside; every other key is passed over.
char waitForChoice(ImageEditor& ed, std::string_view choices) {
  for (;;) {
    const std::string key = pc::asciiLowerCase(ed.machine.inkey());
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
void writeImageFile(ImageEditor& ed, const std::string& bytes) {
  ed.machine.dos().writeFileReplacing(ed.fileName, bytes);
}

}  // namespace

bool askToSave(ImageEditor& ed) {
  printLines(ed, {ed.values.saveQuestion, "(Y / N)"});
  return waitForChoice(ed, "yn") == 'y';
}

void saveTileOrSprite(ImageEditor& ed) {
  printLines(ed, {"Select the type of file below", "[T]ile   ", "[S]prite    "});
  if (waitForChoice(ed, "ts") == 't') {
    printLines(ed, {"Is the tile solid or walkable?", "[S]olid        ", "[W]alkable      "});
    ed.solidFlag =
        waitForChoice(ed, "sw") == 's' ? formats::SolidTileMark : formats::WalkableTileMark;
    askFileName(ed, "Filename?    ");
    writeImageFile(ed,
                   formats::tileImageBytes(ed.imageGrid, ed.solidFlag == formats::SolidTileMark));
  } else {
    askFileName(ed, "Filename?   ");
    writeImageFile(ed, formats::spriteImageBytes(ed.imageGrid));
  }
}

void saveMonsterImage(ImageEditor& ed) {
  askFileName(ed, "Filename?");
  writeImageFile(ed, formats::monsterImageBytes(ed.imageGrid));
}

}  // namespace pixel_editor
