// The engine's one failure handler and its error screens. Each screen is plain text on the
// 80-column text screen, waits for Enter, removes the marker file and ends the program.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/waits.h"

namespace engine {

namespace {

constexpr int Red = 4;
constexpr int Yellow = 14;
constexpr int BrightWhite = 15;

// One of the error screens that share a layout: the number in red, the headline in yellow, the
// explanation in white. The number is the one printed for the user and is set by each screen
// function, not taken from the failure number. For a missing file it equals the errorContext
// value, for example 78 for game.vek.
struct NumberedScreen {
  int number;
  bool blamesTheGame;  // the "run-time error ... bug in the game" line
  const char* headline;
  std::vector<const char*> explanation;
};

// Shared by the screens for a missing game.vek and a missing tile.lst, so a change of wording here
// shows on both.
const std::vector<const char*> NewToVekLines = {
    "Note: If you are new to VEK. Run the lorepad.exe to create a new game.",
    "This (VEK.EXE) is the engine used to run a game created in it.",
};

// The common exit of every error screen, which never returns. The status starts at 1 and is
// replaced only by a ProgramEnd that carries another nonzero status: a window closed with status 0
// still ends as 1, while a status of 3 stays 3.
[[noreturn]] void endAfterEnter(Engine& vek) {
  int status = 1;
  try {
    pc::waitForEnter(vek.machine);
  } catch (const pc::Failure&) {
    // The keyboard input has ended: no Enter can come any more, so the screen ends here.
  } catch (const pc::ProgramEnd& end) {
    // The window closed on the screen: that is its Enter, and the failure still ends the engine
    // as one. Any other end (the replay script used up) keeps its own status.
    if (end.status != 0) status = end.status;
  }
  // This stands after the try block so that Enter, the end of the input and a closed window all
  // lead to the marker's removal.
  deleteMarker(vek);
  pc::endProgram(status);
}

void printInColor(pc::Display& d, int color, const std::vector<const char*>& lines) {
  d.setColor(color);
  printLines(d, lines);
}

[[noreturn]] void showNumberedScreen(Engine& vek, const NumberedScreen& screen) {
  // The failure may strike while a graphics mode is on, so the text mode is set before anything is
  // printed.
  vek.machine.setMode(pc::VideoMode::Text80);
  pc::Display& d = vek.display();
  d.newLine();
  d.setColor(Red);
  d.printLine("Unexpected error #" + std::to_string(screen.number));
  if (screen.blamesTheGame)
    d.printLine("This is a VEK run-time error and occured due to a bug in the game.");
  d.newLine();
  printInColor(d, Yellow, {screen.headline});
  printInColor(d, BrightWhite, screen.explanation);
  endAfterEnter(vek);
}

}  // namespace

// Returns in one case only: the first illegal function call while the context is Video. The caller
// must then go on with the 16-colour intro, as showIntroPicture does when it finds videoFallback
// at 1. Every other path ends the program on a screen.
void handleEngineError(Engine& vek, int failureNumber) {
  EngineState& s = vek.state;
  // Stored before the choice below, because showRunTimeError prints this value and takes no number
  // of its own.
  s.lastErrorCode = static_cast<int16_t>(failureNumber);
  switch (failureNumber) {
    case pc::failure::IllegalFunctionCall:
      if (s.errorContext == context::Video && s.videoFallback == 0) {
        s.videoFallback = 1;  // no 256-colour mode: the intro goes on in 16 colours
        return;
      }
      // The context is still Video while the 16-colour intro runs, so a second illegal function
      // call lands here: videoFallback goes from 0 to 1 on the first and from 1 to 3 on this one.
      if (s.errorContext == context::Video && s.videoFallback == 1) {
        s.videoFallback = 3;
        showUnsupportedVideoError(vek);
      }
      showRunTimeError(vek);
    // The cases here need no break, since each screen function finishes in endAfterEnter and
    // control never falls through to the next one.
    case pc::failure::FileNotFound:
      // The failure number alone does not tell which file is missing, so the context set before
      // the read decides. loadTiles and loadMonsterImage set none themselves; if it is None when
      // their file is missing, the general run-time screen appears.
      switch (s.errorContext) {
        case context::GameData: showMissingGameDataError(vek);
        case context::TileList: showMissingTileListError(vek);
        case context::PlayerSprite: showMissingSpriteError(vek);
        case context::MapFile: showMissingMapError(vek);
        default: showRunTimeError(vek);
      }
    case failure::BadGameData: showBadGameDataError(vek);
    case failure::BadTile: showBadTileError(vek);
    case failure::BadSprite: showBadSpriteError(vek);
    case failure::BadMonsterImage: showBadMonsterImageError(vek);
    case failure::BadSave: showBadSaveError(vek);
    default: showRunTimeError(vek);
  }
}

void showBadGameDataError(Engine& vek) {
  showNumberedScreen(vek, {77, true, "Invalid game.vek file",
                           {"The game.vek file is corrupted or the wrong file format.",
                            "If you are the game's creator please create a new one.",
                            "If not, please contact the game's author and not the creator",
                            "of this game engine."}});
}

void showMissingGameDataError(Engine& vek) {
  showNumberedScreen(vek, {78, true, "The File game.vek does not exist!", NewToVekLines});
}

void showMissingTileListError(Engine& vek) {
  showNumberedScreen(vek, {79, true, "The File tile.lst does not exist!", NewToVekLines});
}

void showBadTileError(Engine& vek) {
  showNumberedScreen(vek, {81, true, "Invalid Tile File",
                           {"A tile listed in the tile.lst is in invalid format or corrupted.",
                            "Please be sure that the files listed in the tile.lst are tiles."}});
}

void showMissingSpriteError(Engine& vek) {
  showNumberedScreen(vek, {82, true, "The File ego.vsp does not exist!",
                           {"Note: If you are new to VEK. Run the celldraw.exe",
                            "to create a sprite for the player.",
                            "If you have a sprite, check to be sure it is called ego.vsp",
                            "and it is in the current directory."}});
}

void showBadSpriteError(Engine& vek) {
  showNumberedScreen(vek, {83, true, "Invalid Sprite File",
                           {"The EGO.VSP is in an invalid format or corrupted.",
                            "Please be sure that the ego.vsp file is an actual sprite."}});
}

void showMissingMapError(Engine& vek) {
  showNumberedScreen(vek, {84, true, "A map file addressed in the game does not exist!",
                           {"Please besure that all map files exist and ",
                            "are in the correct directory."}});
}

void showBadMonsterImageError(Engine& vek) {
  showNumberedScreen(vek, {87, true, "Invalid Monster Image File",
                           {"A Monster Image File is in an invalid format or corrupted.",
                            "Please check all monster image files (VMI) are valid."}});
}

void showBadSaveError(Engine& vek) {
  // The false leaves out the line about a bug in the game, which the other numbered screens print.
  showNumberedScreen(
      vek, {90, false, "Invalid Save File",
            {"A save game you attempted to load was either in an invalid format,",
             "saved in another version of VEK, or that of the wrong Game.",
             "Be sure it is an actual save game, and of the right version of",
             "the game and VEK."}});
}

// Shown once both the 256-colour and the 16-colour attempt have failed. It prints its own number,
// 89, and does not use the shared numbered layout.
void showUnsupportedVideoError(Engine& vek) {
  vek.machine.setMode(pc::VideoMode::Text80);
  pc::Display& d = vek.display();
  printInColor(d, Red, {"Error: 89"});
  printInColor(d, Yellow, {"Unsupported Video"});
  printInColor(d, BrightWhite,
             {"You have an unsupported video device such as CGA,",
              "monochrome, or Hercules. You must have EGA, VGA", "or MCGA to run VEK"});
  endAfterEnter(vek);
}

// The last resort for failures without a screen of their own. It relies on handleEngineError
// having stored lastErrorCode.
void showRunTimeError(Engine& vek) {
  vek.machine.setMode(pc::VideoMode::Text80);
  pc::Display& d = vek.display();
  d.setColor(Red);
  d.print("Run Time error:");
  d.printLine(formats::screenNumber(vek.state.lastErrorCode));
  d.printLine("has occured. VEK will now terminate.");
  printInColor(d, BrightWhite, {"Press ENTER to quit"});
  endAfterEnter(vek);
}

}  // namespace engine
