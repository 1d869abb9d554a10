// Feeds any bytes to every file reader of the suite: each read ends in a value or in one of the
// failures its format names, never outside the data; and whatever a reader accepted, its writer
// either refuses or writes back into the very same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "formats/bsave_picture.h"
#include "formats/game_data_file.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "formats/save_file.h"
#include "formats/text_rules.h"
#include "pc/failure.h"

namespace {

// Aborts instead of throwing, so that survives cannot take a broken check for a permitted failure.
// Unlike assert, it stays active in builds that define NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

// Runs f; a failure must be one of the allowed numbers. True when f returned.
bool survives(const std::function<void()>& f, std::initializer_list<int> allowed) {
  // Reader and writer run inside the same f, so a writer's refusal is judged by the same list as a
  // reader's. Exceptions of other types are not caught here and leave the function.
  try {
    f();
    return true;
  } catch (const pc::Failure& e) {
    bool known = false;
    for (int n : allowed) known = known || e.number == n;
    check(known);
    return false;
  }
}

constexpr int kIllegal = pc::failure::IllegalFunctionCall;
constexpr int kOverflow = pc::failure::Overflow;
constexpr int kPastEnd = pc::failure::InputPastEndOfFile;

void gameData(const std::string& bytes) {
  formats::GameData d;
  survives(
      [&] {
        formats::TextReader in(bytes);
        d = formats::readGameDataFile(in);
      },
      {formats::GameDataMagicFailure, kPastEnd, kOverflow});
  survives(
      [&] {
        // A fresh reader starts again at the first byte, so the tile list is tried whether or not
        // the same bytes passed as game data.
        formats::TextReader in(bytes);
        const auto names = formats::readTileList(in);
        formats::TextReader back(formats::tileListBytes(names));
        const auto again = formats::readTileList(back);
        for (int n = 1; n <= 10; ++n) check(again(n) == names(n));
      },
      {kPastEnd, kIllegal});
}

// Each image format has its own survives call, so bytes refused by one reader still reach the
// next.
void images(const std::string& bytes) {
  survives(
      [&] {
        formats::TextReader in(bytes);
        const formats::TileImage t = formats::readTileImage(in);
        formats::TextReader back(formats::tileImageBytes(t.pixels, t.solid));
        const formats::TileImage again = formats::readTileImage(back);
        check(again.pixels == t.pixels && again.solid == t.solid);
      },
      {formats::TileMagicFailure, kPastEnd, kIllegal});
  survives(
      [&] {
        formats::TextReader in(bytes);
        const formats::ImageGrid s = formats::readSpriteImage(in);
        // The mask itself is not needed; the call tests that building it from an accepted sprite
        // ends normally or in a listed failure.
        formats::spriteMask(s);
        formats::TextReader back(formats::spriteImageBytes(s));
        check(formats::readSpriteImage(back) == s);
      },
      {formats::SpriteMagicFailure, kPastEnd, kIllegal});
  survives(
      [&] {
        formats::TextReader in(bytes);
        const formats::ImageGrid m = formats::readMonsterImage(in);
        formats::TextReader back(formats::monsterImageBytes(m));
        check(formats::readMonsterImage(back) == m);
      },
      {formats::MonsterImageMagicFailure, kPastEnd, kIllegal});
  survives(
      [&] {
        formats::TextReader in(bytes);
        const formats::ViewedImage v = formats::readAnyImage(in);
        // Only one direction is checked: an image of kind None must have width 0, while other
        // kinds may have any width.
        check(v.kind != formats::ImageKind::None || v.pixels.width == 0);
      },
      {kPastEnd, kIllegal});
}

void mapFile(const std::string& bytes) {
  survives(
      [&] {
        formats::MapData m;
        formats::TextReader in(bytes);
        formats::readMapFile(in, m);
        const std::string written = formats::mapFileBytes(m);
        // readMapFile fills an object it is handed, so the second read gets a new one; reusing m
        // would compare it with itself.
        formats::MapData again;
        formats::TextReader back(written);
        formats::readMapFile(back, again);
        check(again == m);
      },
      {formats::MapMagicFailure, kPastEnd, kOverflow, kIllegal});
}

void saveFile(const std::string& bytes) {
  // The file's own identity texts, so that the checks can pass and the decoding is reached.
  formats::GameIdentity game;
  // If the bytes end early, this failure is absorbed and game keeps the fields decoded so far; the
  // full read below still runs with them.
  survives(
      [&] {
        formats::TextReader in(bytes);
        // Two text fields come before the identity texts and must be consumed first. The four
        // after them are taken in file order: title, author, version, year.
        for (int i = 1; i <= 2; ++i) in.readTextField();
        game.gameTitle = formats::decodeFieldText(in.readTextField());
        game.gameAuthor = formats::decodeFieldText(in.readTextField());
        game.gameVersion = formats::decodeFieldText(in.readTextField());
        game.gameYear = formats::decodeFieldText(in.readTextField());
      },
      {kPastEnd});
  survives(
      [&] {
        formats::TextReader in(bytes);
        const formats::SaveRecord r = formats::readSaveFile(in, game);
        // Writing and rereading use the same game, so the identity texts in the written bytes are
        // those the second read is given.
        formats::TextReader back(formats::saveFileBytes(game, r));
        check(formats::readSaveFile(back, game) == r);
      },
      {formats::SaveFileFailure, kPastEnd, kOverflow, kIllegal});
}

void bsave(const std::string& bytes) {
  survives(
      [&] {
        const formats::BsavePicture p = formats::readBsavePicture(bytes);
        check(p.pixels.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        // Probes the last pixel, the highest index. An empty picture has no valid position, and
        // pixel would raise SubscriptOutOfRange, which is not in the list below and would abort.
        if (p.width > 0 && p.height > 0) p.pixel(p.width - 1, p.height - 1);
        const formats::BsavePicture again =
            formats::readBsavePicture(formats::bsavePictureBytes(p));
        // Compares sizes and pixels rather than file bytes, since the writer normalises: a width
        // of 325 bits comes back as 320, and the data length is recomputed. An accepted picture
        // has at most 65531 pixels, so the new length still fits its word.
        check(again.width == p.width && again.height == p.height && again.pixels == p.pixels);
      },
      {kPastEnd, kOverflow, kIllegal});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no selector to read, and size - 1 below would wrap.
  if (size == 0) return 0;
  // The first byte picks the reader, so the fuzzer can learn each format on its own.
  const uint8_t which = data[0];
  // Copies what follows the selector; a one-byte input therefore gives the readers an empty
  // string.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder makes all 256 selector values usable: 10 picks bsave, while 5 or 11 falls to the
  // default, which runs the five groups in turn on the same bytes.
  switch (which % 6) {
    case 0: gameData(bytes); break;
    case 1: images(bytes); break;
    case 2: mapFile(bytes); break;
    case 3: saveFile(bytes); break;
    case 4: bsave(bytes); break;
    default:
      gameData(bytes);
      images(bytes);
      mapFile(bytes);
      saveFile(bytes);
      bsave(bytes);
      break;
  }
  return 0;
}
