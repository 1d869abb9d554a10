// vek: the game engine. It takes no arguments; everything it plays lies in the current directory.
#include "engine/engine.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, pc::ProgramInfo{"vek", "VEK", ""},
                        [](pc::Machine& machine, const std::vector<std::string>&) {
                          engine::Engine vek{machine};
                          engine::runEngine(vek);
                        });
}
