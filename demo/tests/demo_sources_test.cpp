// The readers of the demo's text sources: pixel art and songs, and the monster drawings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/intro_art.h"
#include "demo/monster_art.h"
#include "demo/pixel_art.h"
#include "demo/song_notation.h"
#include "demo/source_fault.h"
#include "formats/image_files.h"
#include "formats/text_rules.h"
#include "pc/midi_file.h"

namespace {

// Feeds short source texts to the pixel art and song parsers and reads the resulting bytes back
// through the engine's own readers, so that writer and reader are checked against each other.
// Faulty sources must throw a SourceFault that carries the right line, counted from 1. The monster
// and intro pictures take no such source and are checked for colours, extent and size.
std::string rows(const std::string& row, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += row + "\n";
  return out;
}

TEST(PixelArt, ReadsTilesAndSpritesWithTheLegendsColours) {
  // Comments, blank lines and both kinds of line end are mixed on purpose: the parser has to
  // accept them all.
  const std::string source = "# two images\n\ntile stone.vtl solid\n" +
                             rows(".bgcrmnwkBGCRMyW", 16) + "sprite hero.vsp\r\n" +
                             rows("W...............", 15) + "kkkkkkkkkkkkkkkk\r\n";
  const std::vector<demo::ArtImage> images = demo::parsePixelArt(source);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].fileName, "stone.vtl");
  EXPECT_TRUE(images[0].solid);
  EXPECT_FALSE(images[0].sprite);
  // The row lists the sixteen letters in colour order, so column x holds colour x - 1: the dot in
  // column 1 is 0, the W in column 16 is 15.
  for (int x = 1; x <= 16; ++x) EXPECT_EQ(images[0].pixels(x, 7), x - 1);
  EXPECT_TRUE(images[1].sprite);
  EXPECT_EQ(images[1].pixels(1, 1), 15);
  // Tells the order of the arguments: column 2 of row 1 is a dot, while column 1 of row 2 would be
  // W, 15.
  EXPECT_EQ(images[1].pixels(2, 1), 0);
  EXPECT_EQ(images[1].pixels(16, 16), 8);

  // The bytes read back through the engine's readers.
  formats::TextReader tile(demo::imageFileBytes(images[0]));
  const formats::TileImage t = formats::readTileImage(tile);
  EXPECT_TRUE(t.solid);
  EXPECT_EQ(t.pixels, images[0].pixels);
  formats::TextReader sprite(demo::imageFileBytes(images[1]));
  EXPECT_EQ(formats::readSpriteImage(sprite), images[1].pixels);
}

TEST(PixelArt, RefusesFaultyArtWithItsLine) {
  const std::string good = rows("gggggggggggggggg", 16);
  struct Case {
    std::string source;
    int line;
  } cases[] = {
      {"tile grass.vtl soft\n" + good, 1},
      {"picture x\n", 1},
      {"tile grass.vtl walkable\n" + rows("gggggggggggggggg", 3) + "ggggggggggggggg\n", 5},
      {"tile grass.vtl walkable\n" + rows("gggggggggggggggg", 2) + "gggggggggggggggX\n", 4},
      {"\ntile grass.vtl walkable\n" + rows("gggggggggggggggg", 15), 2},
  };
  for (const Case& c : cases) {
    try {
      demo::parsePixelArt(c.source);
      ADD_FAILURE() << c.source;
    } catch (const demo::SourceFault& f) {
      EXPECT_EQ(f.line, c.line) << f.what();
    }
  }
}

TEST(SongNotation, WritesAPlayableSongOfTheNotatedLength) {
  const demo::Song song = demo::parseSong(
      "tempo 120   # two beats a second\n"
      "voice 0 program 73 volume 90\n"
      "voice 9 program 0\n"
      "0: C4 D#4/2 Eb4/2 | C4+E4+G4*2 | R*3/2 B3/2\n"
      "9: C2*3 | D2*3\n");
  // Each voice lasts six beats of half a second. Voice 0 has 1 + 1/2 + 1/2, then a chord of 2,
  // then a rest of 3/2 and a note of 1/2; the bars add no time.
  EXPECT_DOUBLE_EQ(song.seconds, 3.0);
  const std::optional<pc::MidiFile> midi = pc::parseMidiFile(song.midiBytes);
  ASSERT_TRUE(midi);
  EXPECT_EQ(midi->format, 1);
  ASSERT_EQ(midi->tracks.size(), 3u);  // tempo, then one track a voice
  EXPECT_DOUBLE_EQ(pc::midiSeconds(*midi), 3.0);

  std::vector<int> keys;
  int programs = 0;
  for (const pc::MidiEvent& e : midi->tracks[1].events) {
    if (e.kind() == 0x90) keys.push_back(static_cast<unsigned char>(e.data[0]));
    if (e.kind() == 0xC0) ++programs;
  }
  // C4 is key 60. D#4 and Eb4 are the same key, 63, the chord gives three keys in the order
  // written, and the rest gives none.
  EXPECT_EQ(keys, std::vector<int>({60, 63, 63, 60, 64, 67, 59}));
  EXPECT_EQ(programs, 1);
  for (const pc::MidiEvent& e : midi->tracks[2].events) {
    EXPECT_NE(e.kind(), 0xC0);  // the drum channel needs no instrument
    if (e.kind() == 0x90) {
      EXPECT_EQ(e.channel(), 9);
    }
  }
  // Six beats of 480 ticks. The tempo track has to end there too, not just the voices.
  for (const pc::MidiTrack& t : midi->tracks) EXPECT_EQ(t.endTick, 6u * 480u);
}

TEST(SongNotation, RefusesFaultySongsWithTheirLine) {
  struct Case {
    std::string source;
    int line;
  } cases[] = {
      {"voice 0 program 1\n0: C4\n", 2},                         // no tempo
      {"tempo 100\nvoice 0 program 1\n0: H4\n", 3},              // no such note
      {"tempo 100\nvoice 0 program 1\n0: C4*0\n", 3},            // no length
      {"tempo 100\nvoice 0 program 1\n0: C4/7\n", 3},            // does not divide the beat
      {"tempo 100\nvoice 0 program 1\n1: C4\n", 3},              // voice not declared
      {"tempo 100\nvoice 0 program 200\n", 2},                   // no such program
      {"tempo 100\nvoice 0 program 1\nvoice 0 program 2\n", 3},  // declared twice
      {"tempo 100\nvoice 0 program 1\nvoice 1 program 2\n0: C4 D4\n1: C3\n", 3},  // too short
      {"tempo 100\nvoice 0 program 1\n0: C10\n", 3},                              // beyond the keys
      {"tempo 100\nnotes C4\n", 2},
  };
  for (const Case& c : cases) {
    try {
      demo::parseSong(c.source);
      ADD_FAILURE() << c.source;
    } catch (const demo::SourceFault& f) {
      EXPECT_EQ(f.line, c.line) << c.source << f.what();
    }
  }
}

TEST(MonsterArt, TenPicturesInTheSixteenColoursFillingTheirFrame) {
  const std::vector<demo::MonsterPicture> pictures = demo::monsterPictures();
  ASSERT_EQ(pictures.size(), 10u);
  for (const demo::MonsterPicture& p : pictures) {
    int painted = 0, minX = 99, maxX = 0, minY = 99, maxY = 0;
    for (int y = 1; y <= formats::MonsterImageHeight; ++y)
      for (int x = 1; x <= formats::MonsterImageWidth; ++x) {
        const int c = p.pixels(x, y);
        ASSERT_TRUE(c >= 0 && c <= 15) << p.fileName;
        // Colour 0 counts as background, so it neither adds to the painted pixels nor widens the
        // bounds.
        if (c == 0) continue;
        ++painted;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
      }
    EXPECT_GT(painted, 300) << p.fileName;
    // A difference above 25 means that the drawing spans at least 27 columns; the next check asks
    // the same of the rows.
    EXPECT_GT(maxX - minX, 25) << p.fileName;
    EXPECT_GT(maxY - minY, 25) << p.fileName;
    EXPECT_EQ(formats::monsterImageBytes(p.pixels).size(), formats::MonsterImageFileSize);
  }
}

TEST(IntroArt, ThePictureHasEveryPixelAndTheTitleInIt) {
  const std::string text = demo::introPictureText("AB", "c");
  formats::TextReader in(text);
  int lines = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, demo::IntroHeight);
  std::vector<int> values;
  while (!in.atEnd()) values.push_back(in.readNumericField16());
  // The line count alone would not notice missing pixels, so the values are counted as well.
  EXPECT_EQ(values.size(), static_cast<size_t>(demo::IntroWidth * demo::IntroHeight));
  // Another title gives another picture.
  EXPECT_NE(demo::introPictureText("XY", "c"), text);
}

}  // namespace
