#include "imagetools/pixel_editor/image_editor.h"

#include <string>

#include "formats/text_rules.h"
#include "pc/display.h"
#include "pc/keys.h"
#include "pc/text.h"

namespace pixel_editor {

namespace {

constexpr int FrameColor = 127;
constexpr int TitleColor = 12;
constexpr int TextColor = 15;
constexpr int FrameNear = 3;  // the frame's top left corner, one pixel outside the grid
constexpr int CellPitch = 4;  // screen pixels per image pixel
constexpr uint8_t SwatchChar = 254;
constexpr int StatusBlanks = 17;

constexpr int ServiceReset = 0, ServiceShow = 1, ServiceHide = 2, ServicePosition = 3;

// The colour box: a column of three-character lines with the up and down arrows in its bars.
const char* const ColorBox[5] = {"\xC9\xCD\xBB", "\xBA\x18\xBA", "\xCC\xCD\xB9", "\xBA\x19\xBA",
                                 "\xC8\xCD\xBC"};

void printAt(pc::Display& d, int row, int column, std::string_view text) {
  d.locate(row, column);
  d.print(text);
}

// The colour a key selects, or -1 for any other key.
int colorOfKey(const std::string& key) {
  if (key.size() != 1) return -1;
  const char c = pc::asciiLower(key[0]);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The driver counts 640 positions across the 320-pixel screen: half of its count, rounded to the
// nearest pixel with halves to the even neighbour.
int16_t halfToEven(int count) {
  int half = count / 2;
  if (count % 2 != 0 && half % 2 != 0) ++half;
  return static_cast<int16_t>(half);
}

void writeStatusLine(ImageEditor& ed) {
  pc::Display& d = ed.machine.display();
  const EditorValues& v = ed.values;
  d.locate(v.statusRow, v.statusColumn);
  if (ed.cellX <= v.statusMaxCellX && ed.cellY <= v.statusMaxCellY) {
    d.print("X:" + formats::screenNumber(ed.cellX) + "Y:" + formats::screenNumber(ed.cellY) +
            "B:" + formats::screenNumber(ed.mouse.mouseButtons));
    d.newLine();
  } else {
    d.print(std::string(StatusBlanks, ' '));
  }
}

void writeColorLine(ImageEditor& ed) {
  pc::Display& d = ed.machine.display();
  printAt(d, ed.values.colorRow, ed.values.colorColumn, "Color:");
  d.setColor(ed.currentColor);
  printAt(d, ed.values.colorRow, ed.values.colorColumn + 7,
          std::string(1, static_cast<char>(SwatchChar)));
  d.setColor(TextColor);
}

bool onGrid(const ImageEditor& ed) {
  return ed.cellX >= 1 && ed.cellX <= ed.values.width && ed.cellY >= 1 &&
         ed.cellY <= ed.values.height;
}

}  // namespace

const EditorValues& celldrawValues() {
  static const EditorValues values{
      {"celldraw", "CELLDRAW", "line No line number in "},
      formats::TileSize, formats::TileSize,  // image
      69, 69,                                // frame
      {{10, 3, "VEK Tile Editor V1.0 for VEK V1.0"}},
      16, 1,                                 // "Change Color", colour box
      13, 1, 16, 16,                         // status line, and the cells it is shown for
      14, 1,                                 // colour line
      {6, 17, 132, 144},                     // up arrow
      {6, 17, 148, 160},                     // down arrow
      "Do you want to save your tile?",
      SaveDialogue::TileOrSprite};
  return values;
}

const EditorValues& foepaintValues() {
  static const EditorValues values{
      {"foepaint", "FOEPAINT", "line No line number in "},
      formats::MonsterImageWidth, formats::MonsterImageHeight,  // image
      157, 197,                                                 // frame
      {{1, 22, "VEK Monster Image"}, {2, 22, "  Editor V1.0"}, {3, 22, " For VEK VR1.0"}},
      7, 21,                                                    // "Change Color", colour box
      14, 21, formats::MonsterImageWidth, formats::MonsterImageHeight,  // status line
      15, 21,                                                   // colour line
      {166, 178, 61, 72},                                       // up arrow
      {166, 178, 77, 88},                                       // down arrow
      "Do you want to save your monster image?",
      SaveDialogue::MonsterImage};
  return values;
}

void callMouseDriver(ImageEditor& ed, int service) {
  switch (service) {
    case ServiceReset: ed.machine.mouseReset(); break;
    case ServiceShow: ed.machine.mouseShow(); break;
    case ServiceHide: ed.machine.mouseHide(); break;
    case ServicePosition: ed.machine.mouseRead(); break;
    default: break;
  }
}

MouseState readMouseState(pc::Machine& machine) {
  // One request for each value, as the driver is asked for them.
  MouseState m;
  m.mouseY = static_cast<int16_t>(machine.mouseRead().y);
  m.mouseX = halfToEven(machine.mouseRead().x);
  m.mouseButtons = static_cast<int16_t>(machine.mouseRead().buttons);
  return m;
}

void drawImageGrid(ImageEditor& ed) {
  pc::Display& d = ed.machine.display();
  // Column by column, so each box covers the shared edge of the ones before it.
  for (int x = 1; x <= ed.values.width; ++x)
    for (int y = 1; y <= ed.values.height; ++y)
      d.fillBox(CellPitch * x, CellPitch * y, CellPitch * x + CellPitch, CellPitch * y + CellPitch,
                ed.imageGrid(x, y));
}

void startImageEditor(ImageEditor& ed) {
  const EditorValues& v = ed.values;
  ed.machine.setMode(pc::VideoMode::Vga256);
  pc::Display& d = ed.machine.display();
  d.box(FrameNear, FrameNear, v.frameRight, v.frameBottom, FrameColor);
  ed.currentColor = 1;
  d.setColor(TitleColor);
  for (const TextAt& t : v.title) printAt(d, t.row, t.column, t.text);
  d.setColor(TextColor);
  printAt(d, v.changeColorRow, v.boxColumn, "Change Color");
  for (int i = 0; i < 5; ++i) printAt(d, v.changeColorRow + 1 + i, v.boxColumn, ColorBox[i]);
  callMouseDriver(ed, ServiceReset);
  callMouseDriver(ed, ServiceShow);
}

bool runEditorPass(ImageEditor& ed) {
  ed.pendingKey = ed.machine.inkey();
  ed.mouse = readMouseState(ed.machine);
  ed.cellX = ed.mouse.mouseX / CellPitch;
  ed.cellY = ed.mouse.mouseY / CellPitch;
  writeStatusLine(ed);
  writeColorLine(ed);

  const bool leftAlone = ed.mouse.mouseButtons == 1;
  if (!leftAlone) ed.clickLatch = 0;

  if (leftAlone && onGrid(ed)) {
    ed.imageGrid(ed.cellX, ed.cellY) = ed.currentColor;
    callMouseDriver(ed, ServiceHide);
    drawImageGrid(ed);
    callMouseDriver(ed, ServiceShow);
  }
  // One press steps the colour once, however long it is held.
  if (leftAlone && ed.clickLatch == 0 &&
      ed.values.upArrow.contains(ed.mouse.mouseX, ed.mouse.mouseY)) {
    if (ed.currentColor < 15) ++ed.currentColor;
    ed.clickLatch = 1;
  }
  if (leftAlone && ed.clickLatch == 0 &&
      ed.values.downArrow.contains(ed.mouse.mouseX, ed.mouse.mouseY)) {
    if (ed.currentColor > 0) --ed.currentColor;
    ed.clickLatch = 1;
  }
  const int keyColor = colorOfKey(ed.pendingKey);
  if (keyColor >= 0) ed.currentColor = static_cast<int16_t>(keyColor);
  return ed.pendingKey == pc::keys::Esc;
}

void runImageEditor(ImageEditor& ed) {
  startImageEditor(ed);
  while (!runEditorPass(ed)) {
  }
  if (!askToSave(ed)) return;
  if (ed.values.saveDialogue == SaveDialogue::TileOrSprite)
    saveTileOrSprite(ed);
  else
    saveMonsterImage(ed);
}

void runImageEditor(pc::Machine& machine, const EditorValues& values) {
  ImageEditor editor(machine, values);
  runImageEditor(editor);
}

}  // namespace pixel_editor
