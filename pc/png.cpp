#include "pc/png.h"

#include <algorithm>
#include <array>

#include "pc/failure.h"

namespace pc {

namespace {

std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void putBigEndian(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

void putChunk(std::string& out, const char type[5], std::string_view data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  // The CRC covers the chunk type and its data, not the length.
  putBigEndian(out, crc32(std::string_view(out).substr(typeAt)));
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
  static const std::array<uint32_t, 256> table = makeCrcTable();
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(std::string_view bytes, uint32_t adler) {
  constexpr uint32_t mod = 65521;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (unsigned char byte : bytes) {
    a = (a + byte) % mod;
    b = (b + a) % mod;
  }
  return (b << 16) | a;
}

std::string encodePng(int width, int height, std::string_view rgb) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    fail(failure::IllegalFunctionCall);

  // Every row starts with filter type 0 (none).
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(rgb.substr(static_cast<size_t>(y) * rowBytes, rowBytes));
  }

  std::string zlib;
  zlib.push_back('\x78');  // deflate, 32 KiB window
  zlib.push_back('\x01');  // no dictionary, lowest level; 0x7801 is a multiple of 31
  size_t at = 0;
  do {
    const size_t len = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + len == raw.size();
    zlib.push_back(last ? '\x01' : '\x00');
    zlib.push_back(static_cast<char>(len & 0xFF));
    zlib.push_back(static_cast<char>(len >> 8));
    zlib.push_back(static_cast<char>(~len & 0xFF));
    zlib.push_back(static_cast<char>((~len >> 8) & 0xFF));
    zlib.append(raw, at, len);
    at += len;
  } while (at < raw.size());
  putBigEndian(zlib, adler32(raw));

  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header.push_back('\x08');  // bit depth
  header.push_back('\x02');  // colour type: RGB
  header.append(3, '\0');    // compression, filter, interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlib);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace pc
