// The pixel editor that is built twice: celldraw paints a 16 x 16 tile or sprite, foepaint a
// 38 x 48 monster image, both with the mouse on a magnified grid. The two differ only in the
// values of their EditorValues table and in their save dialogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/image_files.h"
#include "programs/machine_console.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace pixel_editor {

// A rectangle of screen pixels, both ends included.
struct Zone {
  int left, right, top, bottom;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct TextAt {
  int row, column;
  std::string text;
};

enum class SaveDialogue { TileOrSprite, MonsterImage };

// Everything in which the two editors differ.
struct EditorValues {
  pc::ProgramInfo program;
  int width, height;                // the image
  int frameRight, frameBottom;      // the frame's far corner; the near one is (3, 3)
  std::vector<TextAt> title;        // in colour 12
  int changeColorRow, boxColumn;    // "Change Color", the colour box on the five rows below it
  int statusRow, statusColumn;
  int statusMaxCellX, statusMaxCellY;
  int colorRow, colorColumn;        // "Color:", the swatch seven columns further on
  Zone upArrow, downArrow;
  std::string saveQuestion;
  SaveDialogue saveDialogue;
};

const EditorValues& celldrawValues();
const EditorValues& foepaintValues();

// One answer of the mouse driver, in screen pixels.
struct MouseState {
  int16_t mouseY = 0;
  int16_t mouseX = 0;
  int16_t mouseButtons = 0;
};

struct ImageEditor {
  ImageEditor(pc::Machine& m, const EditorValues& v)
      : machine(m), values(v), console(m), imageGrid(v.width, v.height) {}

  pc::Machine& machine;
  const EditorValues& values;
  programs::MachineConsole console;
  formats::ImageGrid imageGrid;
  int16_t currentColor = 1;
  int16_t clickLatch = 0;
  MouseState mouse;
  int cellX = 0, cellY = 0;
  std::string pendingKey;
  // The save dialogue's values.
  uint8_t solidFlag = formats::WalkableTileMark;
  std::string fileName;
};

// The whole program: start-up, painting until Esc, the save question and dialogue.
void runImageEditor(pc::Machine& machine, const EditorValues& values);
void runImageEditor(ImageEditor& editor);

void startImageEditor(ImageEditor& editor);
// One pass of the main loop; answers true when Esc ends the painting.
bool runEditorPass(ImageEditor& editor);

// Driver services: 0 reset, 1 show the cursor, 2 hide it, 3 position and buttons (answer dropped).
void callMouseDriver(ImageEditor& editor, int service);
MouseState readMouseState(pc::Machine& machine);
void drawImageGrid(ImageEditor& editor);

// Asks whether to save; answers true for "y", false for "n".
bool askToSave(ImageEditor& editor);
void saveTileOrSprite(ImageEditor& editor);
void saveMonsterImage(ImageEditor& editor);

}  // namespace pixel_editor
