// The BSAVE picture the importers read: a 7-byte header (identification byte FDh, segment,
// offset, data length N; words least significant byte first) and N data bytes holding a block
// picture of the 256-colour mode: a word of width in bits (8 per pixel), a word of height, then
// one byte per pixel, rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

constexpr size_t BsaveHeaderSize = 7;
constexpr uint8_t BsaveIdentification = 0xFD;
// The importers hold the data in a table of 16-bit words sized from the file: a file whose
// words beyond the header would not fit a 16-bit index is too long for it.
constexpr size_t BsaveLongestFile = BsaveHeaderSize + 65535;

struct BsavePicture {
  uint8_t identification = BsaveIdentification;  // not checked by the reader
  uint16_t segment = 0;                          // not used
  uint16_t offset = 0;                           // not used
  int width = 0;                                 // in pixels
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height colour numbers, rows from the top

  // Colour of the pixel in column x and row y, both counted from 0; failure 9 outside.
  uint8_t pixel(int x, int y) const;
};

// Reads a picture file's bytes. The data are the N bytes after the header, or as many as the file
// holds when it ends first. Failures, before anything is returned:
// - 62 ("Input past end of file") for a file shorter than its header;
// - 6 ("Overflow") for a file longer than BsaveLongestFile;
// - 5 ("Illegal function call") for data too short for the block picture's two words, or for
//   width x height pixels beyond the data (the block picture cannot be drawn from them).
// Nothing is ever read outside the file's bytes. Width in bits that is not a multiple of 8
// counts its whole pixels only.
BsavePicture readBsavePicture(std::string_view fileBytes);

// A proper picture file: the header with N = 4 + width x height, then the block picture.
// Failure 5 when pixels does not hold width x height bytes or a size is negative; 6 when the
// width in bits or N does not fit its word.
std::string bsavePictureBytes(const BsavePicture& picture);

}  // namespace formats
