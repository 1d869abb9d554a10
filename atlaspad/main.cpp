/*
 * Lets pc::runProgram run the map maker on the command line given.
 */
#include "atlaspad/map_maker.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, atlaspad::programInfo(), atlaspad::runMapMaker);
}
