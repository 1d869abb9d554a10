/*
 * Picks the importer kind that GRAB_PROGRAM names and runs the importer with it on the machine
 * that pc::runProgram supplies.
 */
#include "imagetools/grab/image_importer.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  const grab::ImporterKind& kind = grab::importerKind(GRAB_PROGRAM);
  return pc::runProgram(argc, argv, kind.program,
                        [&kind](pc::Machine& machine, const std::vector<std::string>& args) {
                          grab::runImageImporter(machine, kind, args);
                        });
}
