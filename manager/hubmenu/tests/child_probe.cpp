// Stands in for the programs the manager starts: appends "child NAME ARGS..." to the file that
// HUBMENU_CHILD_LOG names (children.log in the current directory without it), so a test sees
// which child ran, with what, and in what order among the manager's own trace lines.
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);
  const char* logPath = std::getenv("HUBMENU_CHILD_LOG");
  std::ofstream log(logPath ? logPath : "children.log", std::ios::app);
  log << "child " << name;
  for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
  log << '\n';
  return log ? 0 : 2;
}
