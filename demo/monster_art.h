// The ten monsters of the demo game, drawn from simple shapes into 38 x 48 monster images.
#pragma once

#include <string>
#include <vector>

#include "formats/image_files.h"

namespace demo {

struct MonsterPicture {
  std::string fileName;  // as the game data names it
  formats::ImageGrid pixels{formats::MonsterImageWidth, formats::MonsterImageHeight};
};

// In the order of the game's monster kinds 1 to 10.
std::vector<MonsterPicture> monsterPictures();

}  // namespace demo
