// The intro: the marker file, the video test, and the picture that shows while the intro song
// plays — the 275 x 156 picture in 256 colours, or the circles and points in 16 colours.
#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/music.h"

namespace engine {

namespace {

constexpr int PictureWidth = 275;
constexpr int PictureHeight = 156;
// The EGA picture is a list of points, two numbers each; more than one per pixel of the screen
// draws nothing new.
constexpr size_t EgaPointsLimit = formats::textFileLimit(
    2 * static_cast<size_t>(pc::Display::Width) * pc::Display::Height, formats::LongestNumericFieldBytes);
constexpr int PictureMargin = 20;
constexpr long VideoSegmentSize = 65536;

void startIntroSong(Engine& vek) {
  vek.state.introSong = loadSong(vek, "zavrin.mid");
  vek.machine.music().playMidi(vek.state.introSong);
}

}  // namespace

void showIntroPicture(Engine& vek) {
  EngineState& s = vek.state;
  createMarker(vek);
  s.errorContext = context::Video;
  try {
    vek.machine.setMode(pc::VideoMode::Vga256);
  } catch (const pc::Failure& f) {
    // The handler either lets the 16-colour intro take over or ends the program.
    handleEngineError(vek, f.number);
  }
  if (s.videoFallback == 1) {
    showEgaIntro(vek);
    return;
  }
  startIntroSong(vek);
  formats::TextReader picture(vek.machine.dos().readFile(
      "vekbios.vbf", formats::textFileLimit(PictureWidth * PictureHeight, formats::LongestNumericFieldBytes)));
  vek.machine.waitRetrace();
  for (int y = 1; y <= PictureHeight; ++y)
    for (int x = 1; x <= PictureWidth; ++x)
      pokePixel13(vek, x + PictureMargin, y + PictureMargin, picture.readNumericField16());
  s.errorContext = context::None;
  s.videoFallback = 2;
}

void showEgaIntro(Engine& vek) {
  pc::Display& d = vek.display();
  vek.machine.setMode(pc::VideoMode::Ega16);
  startIntroSong(vek);
  d.circle(85, 141, 48, 5);
  d.paint(85, 141, 13, 5);
  d.circle(243, 51, 23, 2);
  d.paint(243, 51, 10, 2);

  // The values are counted as text fields, then read again as numbers; an odd count makes the
  // count's last read run off the end (failure 62).
  long count = 0;
  {
    formats::TextReader points(vek.machine.dos().readFile("egabios.vbf", EgaPointsLimit));
    while (!points.atEnd()) {
      points.readTextField();
      points.readTextField();
      count += 2;
    }
  }
  formats::TextReader points(vek.machine.dos().readFile("egabios.vbf", EgaPointsLimit));
  vek.machine.waitRetrace();
  for (long i = 0; i < count / 2; ++i) {
    const int x = points.readNumericField16();
    const int y = points.readNumericField16();
    if (x >= 0 && x < pc::Display::Width && y >= 0 && y < pc::Display::Height) d.pset(x, y, 15);
  }

  d.setColor(11);
  d.locate(4, 1);
  printCentered(vek, "VEK Version 1.0");
}

void pokePixel13(Engine& vek, long x, long y, int16_t color) {
  // The write goes through one 64 KiB segment; an offset outside it cannot be addressed.
  if (x < 0 || y < 0 || x >= VideoSegmentSize || y >= VideoSegmentSize)
    pc::fail(pc::failure::IllegalFunctionCall);
  const long offset = y * 320 + x;
  if (offset >= VideoSegmentSize) pc::fail(pc::failure::IllegalFunctionCall);
  vek.display().pokeVideo(offset, color & 0xFF);
}

}  // namespace engine
