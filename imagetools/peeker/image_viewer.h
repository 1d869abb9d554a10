// The image viewer: shows one tile, sprite or monster image file, told apart by its magic alone.
// A tile and a monster image are shown at their true size; a sprite is previewed over a backdrop
// of blocks in random colours, moved from cell to cell with the arrow keys.
#pragma once

#include <string>
#include <vector>

#include "formats/image_files.h"
#include "programs/machine_console.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace peeker {

const pc::ProgramInfo& programInfo();

struct ImageViewer {
  explicit ImageViewer(pc::Machine& m) : machine(m), console(m) {}

  pc::Machine& machine;
  programs::MachineConsole console;
  formats::ImageKind imageKind = formats::ImageKind::None;
  std::string fileName;
  bool solid = false;
  formats::ImageGrid tilePixels{formats::TileSize, formats::TileSize};
  formats::ImageGrid spritePixels{formats::TileSize, formats::TileSize};
  formats::ImageGrid spriteMask{formats::TileSize, formats::TileSize};
  formats::ImageGrid monsterPixels{formats::MonsterImageWidth, formats::MonsterImageHeight};
  pc::ScreenImage spriteImage;
  pc::ScreenImage maskImage;
  int spriteCellX = 15;  // 0..19
  int spriteCellY = 9;   // 0..11
};


void runImageViewer(pc::Machine& machine, const std::vector<std::string>& args);
// The question for the file name after the three listings; false when the answer is empty.
bool askImageFileName(ImageViewer& viewer);
// Reads the named file and decodes it into the grid of its kind; imageKind stays None when
// the magic is not one of the three.
void readImageFile(ImageViewer& viewer);
// The preview's backdrop: 20 x 12 blocks, each in a random colour 1 to 15.
void drawPreviewScene(ImageViewer& viewer);
// The sprite on the backdrop at its cell: the mask by AND, then the image by OR.
void putPreviewSprite(ImageViewer& viewer);

}  // namespace peeker
