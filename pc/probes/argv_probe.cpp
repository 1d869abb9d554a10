// A child for the command interpreter's tests: writes where it ran and the arguments it got to
// argv_probe.txt in its current directory, one a line, so a test can see exactly what arrived.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string cwd(4096, '\0');
  if (!getcwd(cwd.data(), cwd.size())) return 2;
  cwd.resize(cwd.find('\0'));
  std::ofstream out("argv_probe.txt", std::ios::binary);
  out << "cwd " << cwd << "\n";
  out << "replay " << (std::getenv("VEKPC_REPLAY") ? "set" : "unset") << "\n";
  for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
  return out ? 0 : 2;
}
