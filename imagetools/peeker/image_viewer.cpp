/*
 * Shows one image file: runImageViewer takes the name from the command line or the question,
 * readImageFile decodes the file into the grid of its kind, and imageKind then picks the function
 * that shows it. ImageViewer carries the data between these steps, so the file has to be read
 * before a grid is drawn. The tile and the monster image wait for Enter, while the sprite preview
 * loops until Esc and needs both captured images before it can put the sprite on the backdrop.
 */
#include "imagetools/peeker/image_viewer.h"

#include <algorithm>
#include <string>

#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "pc/failure.h"
#include "pc/keys.h"
#include "pc/waits.h"

namespace peeker {

namespace {

// 20 blocks of 16 pixels fill the 320 columns; 12 rows take 192 of the 200 lines.
constexpr int PreviewColumns = 20;
constexpr int PreviewRows = 12;
constexpr int BlockSize = formats::TileSize;

// Screen pixel (x, y) takes grid element (x, y), so the image stands from pixel (1, 1) on and
// pixel row 0 and column 0 are left as they are.
void drawGrid(pc::Display& d, const formats::ImageGrid& grid) {
  for (int y = 1; y <= grid.height; ++y)
    for (int x = 1; x <= grid.width; ++x) d.pset(x, y, grid(x, y));
}

void showTile(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  v.machine.setMode(pc::VideoMode::Vga256);
  drawGrid(d, v.tilePixels);
  // Text rows are 8 pixels high, so row 4 starts at pixel row 24, clear of the tile, which ends at
  // pixel row 16.
  d.locate(4, 1);
  d.printLine(v.solid ? "This tile is solid" : "This tile is not solid");
  d.print("Press Enter to Exit");
  pc::waitForEnter(v.machine);
}

void showMonsterImage(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  v.machine.setMode(pc::VideoMode::Vga256);
  drawGrid(d, v.monsterPixels);
  d.locate(12, 1);
  d.print("Press Enter to Exit");
  pc::waitForEnter(v.machine);
}

void previewSprite(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  v.machine.setMode(pc::VideoMode::Vga256);
  drawGrid(d, v.spritePixels);
  // Each capture takes pixels 1 to 16 both ways, where drawGrid has just drawn, and must happen
  // before cls wipes them.
  v.spriteImage = d.capture(1, 1, BlockSize, BlockSize);
  d.cls();
  drawGrid(d, v.spriteMask);
  v.maskImage = d.capture(1, 1, BlockSize, BlockSize);
  d.cls();

  v.machine.random().seed(v.machine.timer());
  v.spriteCellX = 15;
  v.spriteCellY = 9;
  for (;;) {
    drawPreviewScene(v);
    putPreviewSprite(v);
    // Only a move redraws; keys that change nothing leave the backdrop's colours as they are.
    bool moved = false;
    while (!moved) {
      const std::string key = v.machine.inkey();
      if (key == pc::keys::Esc) return;
      // The limits keep the cell within 0 to 19 and 0 to 11. At an edge the key matches no branch,
      // so moved stays false and the scene stands.
      if (key == pc::keys::Left && v.spriteCellX > 0) {
        --v.spriteCellX;
        moved = true;
      } else if (key == pc::keys::Right && v.spriteCellX < PreviewColumns - 1) {
        ++v.spriteCellX;
        moved = true;
      } else if (key == pc::keys::Up && v.spriteCellY > 0) {
        --v.spriteCellY;
        moved = true;
      } else if (key == pc::keys::Down && v.spriteCellY < PreviewRows - 1) {
        ++v.spriteCellY;
        moved = true;
      }
    }
  }
}

void reportUnrecognisedFile(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  for (const char* line : {"Error", "This file is not a valid VEK tile or", "VEK Monster Graphic",
                           "Either the file format is unsupported", "or the file is corrupt"})
    d.printLine(line);
  v.machine.beep();
  pc::waitForEnter(v.machine);
  // Nothing was shown: the run failed, and a caller should be able to tell.
  pc::endProgram(1);
}

}  // namespace

const pc::ProgramInfo& programInfo() {
  static const pc::ProgramInfo info{"peeker", "PEEKER", "line No line number in "};
  return info;
}

bool askImageFileName(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  d.printLine("Please specify the tile, sprite, or monster graphic file to view.");
  d.printLine("If the the image is not in this directory");
  d.printLine("then please specify the directory with the extension.");
  d.printLine("Tile, sprites, and Monster Graphic Files in...");
  // With no *.vtl file the first listing ends the run, so the question is not reached.
  for (const char* pattern : {"*.vtl", "*.vsp", "*.vmi"}) v.machine.dos().listMatchingFiles(pattern);
  v.fileName = formats::readTypedAnswer(v.console, "", false, formats::AnswerKind::Text);
  return !v.fileName.empty();
}

void readImageFile(ImageViewer& v) {
  formats::TextReader in(v.machine.dos().readFile(v.fileName, formats::textFileLimit(formats::ImageFileFieldCount)));
  formats::ViewedImage image = formats::readAnyImage(in);
  v.imageKind = image.kind;
  switch (image.kind) {
    case formats::ImageKind::Tile:
      v.tilePixels = std::move(image.pixels);
      v.solid = image.solid;
      break;
    case formats::ImageKind::Sprite:
      // The mask is computed first, because the next line moves the pixels away.
      v.spriteMask = formats::spriteMask(image.pixels);
      v.spritePixels = std::move(image.pixels);
      break;
    case formats::ImageKind::MonsterImage:
      v.monsterPixels = std::move(image.pixels);
      break;
    case formats::ImageKind::None:
      break;
  }
}

void drawPreviewScene(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  for (int c = 0; c < PreviewColumns; ++c)
    for (int r = 0; r < PreviewRows; ++r) {
      // A draw of 0.5 gives 1 + int(7.5) = 8, and min holds the top at 15 should a draw reach 1.
      // Both loops must ascend, since a block's overlap is covered by the neighbour drawn after
      // it.
      const double draw = static_cast<double>(v.machine.random().next());
      const int color = 1 + std::min(14, static_cast<int>(draw * 15));
      // Each block reaches one pixel into its right and lower neighbours, which cover it again;
      // pixels past the screen's edge are not drawn.
      d.fillBox(BlockSize * c, BlockSize * r, BlockSize * c + BlockSize, BlockSize * r + BlockSize,
                color);
    }
}

void putPreviewSprite(ImageViewer& v) {
  pc::Display& d = v.machine.display();
  const int x = BlockSize * v.spriteCellX;
  const int y = BlockSize * v.spriteCellY;
  // The AND blackens the sprite's own pixels and keeps the backdrop where its colour is 0; the OR
  // then fills in the colours. In the other order the AND would wipe out the sprite.
  d.put(x, y, v.maskImage, pc::PutMode::And);
  d.put(x, y, v.spriteImage, pc::PutMode::Or);
}

void runImageViewer(pc::Machine& machine, const std::vector<std::string>& args) {
  ImageViewer v(machine);
  machine.display().cls();
  v.fileName = pc::commandLineTail(args);
  // An empty answer ends the run with the display still in text mode.
  if (v.fileName.empty() && !askImageFileName(v)) return;

  readImageFile(v);
  switch (v.imageKind) {
    case formats::ImageKind::Tile: showTile(v); break;
    case formats::ImageKind::Sprite: previewSprite(v); break;
    case formats::ImageKind::MonsterImage: showMonsterImage(v); break;
    case formats::ImageKind::None: reportUnrecognisedFile(v); break;
  }
}

}  // namespace peeker
