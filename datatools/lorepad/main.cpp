/*
 * Runs the game data editor on the machine that pc::runProgram supplies; the callback ignores the
 * program's argument list.
 */
#include "datatools/lorepad/game_data_editor.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, lorepad::programInfo(),
                        [](pc::Machine& machine, const std::vector<std::string>&) {
                          lorepad::runGameDataEditor(machine);
                        });
}
