/*
 * Validates the dimensions against the data, then encodes through libpng's simplified in-memory
 * API, raising a failure if either pass fails.
 */
#include "pc/png.h"

#include <png.h>

#include "pc/failure.h"

namespace pc {

std::string encodePng(int width, int height, std::string_view rgb) {
  // Widened before multiplying: 65535 x 65535 would overflow an int.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    fail(failure::IllegalFunctionCall);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Asked once for the size, then written.
  png_alloc_size_t size = 0;
  // Row stride 0 means rows packed without padding.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
    fail(failure::OutOfMemory);
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr))
    fail(failure::OutOfMemory);
  // The second call leaves the bytes written in size.
  png.resize(size);
  return png;
}

}  // namespace pc
