// Builds the demo game's pictures and songs from the text sources of the demo folder, and the
// suite's own intro pictures and songs that every new game directory starts with:
//   make_demo SOURCE_DIR GAME_DIR       tiles, sprite, monsters, intro pictures, songs
//   make_demo --answers IN OUT          the answers for lorepad, comment lines left out
//   make_demo --starter SONG_DIR OUT    the suite's intro pictures, and a song for each source
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "demo/intro_art.h"
#include "demo/monster_art.h"
#include "demo/pixel_art.h"
#include "demo/song_notation.h"
#include "demo/source_fault.h"
#include "formats/image_files.h"
#include "pc/failure.h"

namespace fs = std::filesystem;

namespace {

std::string readSource(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeGameFile(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
  }
  fs::rename(part, path);
}

// A fault names the source it stands in.
template <typename F>
auto fromSource(const fs::path& path, F&& make) {
  try {
    return make(readSource(path));
  } catch (const demo::SourceFault& f) {
    throw std::runtime_error(path.string() + " " + f.what());
  }
}

// NAME.mid for every NAME.txt of the folder.
void makeSongs(const fs::path& songs, const fs::path& out) {
  for (const auto& entry : fs::directory_iterator(songs)) {
    if (entry.path().extension() != ".txt") continue;
    const demo::Song song = fromSource(entry.path(), demo::parseSong);
    writeGameFile(out / (entry.path().stem().string() + ".mid"), song.midiBytes);
  }
}

void makeGame(const fs::path& sources, const fs::path& game) {
  fs::create_directories(game);
  const auto art = fromSource(sources / "art" / "tiles.txt", demo::parsePixelArt);
  for (const demo::ArtImage& image : art)
    writeGameFile(game / image.fileName, demo::imageFileBytes(image));
  for (const demo::MonsterPicture& m : demo::monsterPictures())
    writeGameFile(game / m.fileName, formats::monsterImageBytes(m.pixels));
  writeGameFile(game / "vekbios.vbf", demo::introPictureText("THE EMBER CROWN", "a VEK demo game"));
  writeGameFile(game / "egabios.vbf", demo::introPointsText());
  makeSongs(sources / "songs", game);
}

void makeStarter(const fs::path& songs, const fs::path& out) {
  fs::create_directories(out);
  writeGameFile(out / "vekbios.vbf", demo::starterIntroPictureText());
  writeGameFile(out / "egabios.vbf", demo::starterIntroPointsText());
  makeSongs(songs, out);
}

void makeAnswers(const fs::path& in, const fs::path& out) {
  std::istringstream lines(readSource(in));
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.empty() || line[0] != '#') kept += line + "\n";
  writeGameFile(out, kept);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--answers") {
      makeAnswers(argv[2], argv[3]);
    } else if (argc == 4 && std::string(argv[1]) == "--starter") {
      makeStarter(argv[2], argv[3]);
    } else if (argc == 3) {
      makeGame(argv[1], argv[2]);
    } else {
      std::cerr << "usage: make_demo SOURCE_DIR GAME_DIR | make_demo --answers IN OUT | "
                   "make_demo --starter SONG_DIR OUT\n";
      return 2;
    }
  } catch (const pc::Failure& f) {
    std::cerr << "make_demo: " << f.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "make_demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
