// The snapshots' PNG writer: 8-bit RGB, encoded by libpng.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The bytes of a PNG file of width x height pixels; rgb holds three bytes a pixel, rows from the
// top. Failure 5 when the sizes do not match the data.
std::string encodePng(int width, int height, std::string_view rgb);

}  // namespace pc
