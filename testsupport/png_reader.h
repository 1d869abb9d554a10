// Reads back the snapshots' PNG files with libpng, which checks every CRC and the zlib stream.
// Tests that use it link PNG::PNG.
#pragma once

#include <png.h>

#include <stdexcept>
#include <string>

namespace testsupport {

struct RgbImage {
  int width = 0, height = 0;
  std::string rgb;  // three bytes a pixel, rows from the top
};

// Throws std::runtime_error when the bytes are no 8-bit RGB PNG.
inline RgbImage readRgbPng(const std::string& png) {
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&read, png.data(), png.size()))
    throw std::runtime_error(std::string("png: ") + read.message);
  if (read.format != PNG_FORMAT_RGB) {
    png_image_free(&read);
    throw std::runtime_error("png: not 8-bit RGB without alpha");
  }
  RgbImage image;
  image.rgb.assign(PNG_IMAGE_SIZE(read), '\0');
  if (!png_image_finish_read(&read, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&read);
    throw std::runtime_error(std::string("png: ") + read.message);
  }
  image.width = static_cast<int>(read.width);
  image.height = static_cast<int>(read.height);
  return image;
}

}  // namespace testsupport
