/*
 * Runs the viewer through pc::runProgram, whose result becomes the process's exit status.
 */
#include "datatools/lorepeek/game_data_viewer.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, lorepeek::programInfo(),
                        [](pc::Machine& machine, const std::vector<std::string>&) {
                          // The string list is ignored: the viewer takes only the machine.
                          lorepeek::runGameDataViewer(machine);
                        });
}
