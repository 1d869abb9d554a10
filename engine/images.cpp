// The engine's images: the ten tiles, the player's sprite and the monster of a battle, read from
// their files and turned into screen images once, by drawing them on the visible screen and
// capturing them back.
#include "engine/engine.h"
#include "formats/image_files.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/text.h"

namespace engine {

namespace {

constexpr int SpriteFrame = 1;
constexpr int MaskFrame = 2;

// A colour number outside 0..15 (a damaged pixel byte) shows as colour 15.
int shownColor(int colorNumber) { return colorNumber >= 0 && colorNumber <= 15 ? colorNumber : 15; }

formats::TextReader openImage(Engine& vek, const std::string& name) {
  return formats::TextReader(vek.machine.dos().readFile(name, formats::textFileLimit(formats::ImageFileFieldCount)));
}

}  // namespace

void loadTiles(Engine& vek) {
  EngineState& s = vek.state;
  for (int t = 1; t <= TileCount; ++t) {
    formats::TextReader file = openImage(vek, s.tileFiles(t));
    const formats::TileImage tile = formats::readTileImage(file);
    for (int y = 1; y <= TileSize; ++y)
      for (int x = 1; x <= TileSize; ++x) s.tilePixels(t, x, y) = tile.pixels(x, y);
    // Only the solid mark makes a tile solid; any other flag is walkable.
    s.tileSolid(t) = tile.solid ? 1 : 0;
  }
}

void loadPlayerSprite(Engine& vek) {
  EngineState& s = vek.state;
  s.errorContext = context::PlayerSprite;
  {
    formats::TextReader file = openImage(vek, "ego.vsp");
    const formats::ImageGrid sprite = formats::readSpriteImage(file);
    // The mask keeps the background where the sprite has colour 0.
    const formats::ImageGrid mask = formats::spriteMask(sprite);
    for (int y = 1; y <= TileSize; ++y)
      for (int x = 1; x <= TileSize; ++x) {
        s.playerSpritePixels(SpriteFrame, x, y) = sprite(x, y);
        s.playerSpritePixels(MaskFrame, x, y) = mask(x, y);
      }
  }
  s.errorContext = context::None;
}

void loadMonsterImage(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.cls();
  formats::TextReader file = openImage(vek, pc::trimRight(s.foe.foeImageFile));
  const formats::ImageGrid monster = formats::readMonsterImage(file);
  for (int y = 1; y <= formats::MonsterImageHeight; ++y)
    for (int x = 1; x <= formats::MonsterImageWidth; ++x)
      d.pset(x, y, shownColor(monster(x, y)));
  s.foeImage = d.capture(1, 1, formats::MonsterImageWidth, formats::MonsterImageHeight);
}

void prepareTileImages(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.cls();
  loadTiles(vek);
  for (int t = 1; t <= TileCount; ++t)
    for (int y = 1; y <= TileSize; ++y)
      for (int x = 1; x <= TileSize; ++x)
        d.pset(TileSize * t + x, y, shownColor(s.tilePixels(t, x, y)));
  for (int t = 1; t <= TileCount; ++t)
    s.tileImages(t) = d.capture(TileSize * t + 1, 1, TileSize * t + TileSize, TileSize);
  // Drawn back by exclusive-or on the cleared screen, the tiles stay in view until the sprite is
  // built.
  d.cls();
  for (int t = 1; t <= TileCount; ++t) d.put(TileSize * t + 1, 1, s.tileImages(t), pc::PutMode::Xor);
}

void preparePlayerSprite(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.cls();
  loadPlayerSprite(vek);
  for (int y = 1; y <= TileSize; ++y)
    for (int x = 1; x <= TileSize; ++x)
      d.pset(x, y, shownColor(s.playerSpritePixels(SpriteFrame, x, y)));
  s.playerImage = d.capture(1, 1, TileSize, TileSize);
  d.cls();
  // The mask value 255 shows as colour 15, all four colour bits set.
  for (int y = 1; y <= TileSize; ++y)
    for (int x = 1; x <= TileSize; ++x)
      d.pset(x, y, shownColor(s.playerSpritePixels(MaskFrame, x, y)));
  s.playerMask = d.capture(1, 1, TileSize, TileSize);
  d.cls();
}

}  // namespace engine
