/*
 * Converts between the bytes of a picture file and a BsavePicture. The reader checks lengths
 * before taking header words with wordAt, then copies the pixels, so its result does not point
 * into the input. The writer emits the same layout through putWord, which refuses values a word
 * cannot hold. Both count on pc::fail not returning.
 */
#include "formats/bsave_picture.h"

#include <cstddef>

#include "pc/failure.h"

namespace formats {

namespace {

// Does no bounds check, so callers test the length first. The unsigned casts keep bytes from 80h
// up from sign-extending into the other half; 40h 01h gives 320.
uint16_t wordAt(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void putWord(std::string& out, long value) {
  if (value < 0 || value > 0xFFFF) pc::fail(pc::failure::Overflow);
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

uint8_t BsavePicture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) pc::fail(pc::failure::SubscriptOutOfRange);
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

BsavePicture readBsavePicture(std::string_view file) {
  if (file.size() < BsaveHeaderSize) pc::fail(pc::failure::InputPastEndOfFile);
  if (file.size() > BsaveLongestFile) pc::fail(pc::failure::Overflow);

  BsavePicture picture;
  picture.identification = static_cast<uint8_t>(file[0]);
  picture.segment = wordAt(file, 1);
  picture.offset = wordAt(file, 3);
  const size_t announced = wordAt(file, 5);
  // A header may announce more than the file holds; the data are what is there.
  const std::string_view data = file.substr(BsaveHeaderSize, announced);

  if (data.size() < 4) pc::fail(pc::failure::IllegalFunctionCall);
  // Division drops a partial pixel: 325 bits give 40 pixels.
  const int width = wordAt(data, 0) / 8;
  const int height = wordAt(data, 2);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The subtraction cannot wrap, because at least 4 bytes were assured above.
  if (count > data.size() - 4) pc::fail(pc::failure::IllegalFunctionCall);

  picture.width = width;
  picture.height = height;
  picture.pixels.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(count));
  return picture;
}

std::string bsavePictureBytes(const BsavePicture& picture) {
  // Negative sizes are tested first, since the casts would turn them into huge counts.
  if (picture.width < 0 || picture.height < 0 ||
      picture.pixels.size() !=
          static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
    pc::fail(pc::failure::IllegalFunctionCall);

  std::string out;
  out += static_cast<char>(picture.identification);
  putWord(out, picture.segment);
  putWord(out, picture.offset);
  putWord(out, 4 + static_cast<long>(picture.pixels.size()));
  putWord(out, 8L * picture.width);
  putWord(out, picture.height);
  out.append(picture.pixels.begin(), picture.pixels.end());
  return out;
}

}  // namespace formats
