// The picture importer: turns the top-left corner of a BSAVE picture of the 256-colour mode into
// a tile, sprite or monster image file. One routine serves the three programs; they differ only
// in the values of their ImporterKind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/image_files.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace grab {

enum class ImportedFile { Tile, Sprite, MonsterImage };

struct ImporterKind {
  pc::ProgramInfo program;
  ImportedFile file;
  int width;   // of the corner taken and checked
  int height;
  std::string saveQuestion;  // row 4
  int yesNoRow;              // the row of "(Y/N)"
  bool asksSolid;            // the solid-or-walkable question on rows 6 to 8
  std::string namePrompt;
  int namePromptRow;
  int nameAnswerRow;
};

// The three programs: cellgrab, herograb and foegrab.
const std::vector<ImporterKind>& importerKinds();
// The kind of the program of that executable name; failure 5 for a name that is none of them.
const ImporterKind& importerKind(std::string_view programName);


// The whole program, from the listing of the pictures to the file written.
void runImageImporter(pc::Machine& machine, const ImporterKind& kind,
                      const std::vector<std::string>& args);

}  // namespace grab
