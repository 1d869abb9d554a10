/*
 * Runs the shared pixel editor with the tile and sprite values table.
 */
#include "imagetools/pixel_editor/image_editor.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  const pixel_editor::EditorValues& values = pixel_editor::celldrawValues();
  // The captured reference outlives the run because the table is a function-local static.
  return pc::runProgram(argc, argv, values.program,
                        [&values](pc::Machine& machine, const std::vector<std::string>&) {
                          pixel_editor::runImageEditor(machine, values);
                        });
}
