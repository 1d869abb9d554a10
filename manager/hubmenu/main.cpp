/*
 * Starts the manager: hands the menu loop to pc::runProgram, whose result becomes the exit status.
 */
#include "manager/hubmenu/manager_menu.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, hubmenu::programInfo(),
                        [](pc::Machine& machine, const std::vector<std::string>&) {
                          hubmenu::runManagerMenu(machine);
                        });
}
