// A small PNG writer for snapshots: 8-bit RGB, no filtering, the image data kept in stored
// (uncompressed) deflate blocks. Snapshots are small and written rarely, so size matters less than
// having no outside dependency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The CRC-32 of PNG chunks (the polynomial of ISO 3309); pass an earlier result to continue it.
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);
// The Adler-32 checksum that ends a zlib stream.
uint32_t adler32(std::string_view bytes, uint32_t adler = 1);

// The bytes of a PNG file of width x height pixels; rgb holds three bytes a pixel, rows from the
// top. Failure 5 when the sizes do not match the data.
std::string encodePng(int width, int height, std::string_view rgb);

}  // namespace pc
