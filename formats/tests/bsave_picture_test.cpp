/*
 * Checks that pictures in BSAVE form are written byte for byte, read back unchanged, and refused
 * with the right failure when sizes and data disagree. Pictures from picture() go through the
 * writer and back, while file() and blockHeader() put bytes together by hand, so that a header can
 * contradict its data. failureOf gives the number of the failure its argument raised, 0 for none.
 */
#include "formats/bsave_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::failureOf;

using namespace std::string_literals;

// The values step by 7 modulo 256 and repeat only after 256 pixels, so a picture read one byte off
// does not compare equal.
BsavePicture picture(int width, int height) {
  BsavePicture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < width * height; ++i) p.pixels.push_back(static_cast<uint8_t>(i * 7));
  return p;
}

// A file by hand: header words, then the data as given.
std::string file(uint16_t length, const std::string& data, uint8_t id = 0xFD) {
  // The length is written as given and not taken from the data, which lets a test announce too
  // much or too little.
  std::string out(1, static_cast<char>(id));
  // Segment, offset and length, each with its low byte first: 0xA000 becomes 00 A0. With the
  // identification byte the header is 7 bytes long.
  for (uint16_t w : {uint16_t(0xA000), uint16_t(0), length}) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  }
  return out + data;
}

// The width counts bits, 8 to a pixel, so 16 stands for two pixels.
std::string blockHeader(uint16_t widthBits, uint16_t height) {
  return {static_cast<char>(widthBits & 0xFF), static_cast<char>(widthBits >> 8),
          static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
}

TEST(BsavePicture, WritesTheHeaderAndTheBlockPicture) {
  BsavePicture p = picture(5, 3);
  p.segment = 0xA000;
  const std::string bytes = bsavePictureBytes(p);
  // The length 0x13 is 19, 4 bytes of block header and 15 pixels; the width 0x28 is 40 bits for 5
  // pixels.
  EXPECT_EQ(bytes, "\xfd\x00\xa0\x00\x00\x13\x00\x28\x00\x03\x00"s +
                       std::string(p.pixels.begin(), p.pixels.end()));
}

TEST(BsavePicture, RoundTrips) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {38, 48}, {1, 1}, {0, 0}, {319, 199}}) {
    const BsavePicture p = picture(w, h);
    const BsavePicture back = readBsavePicture(bsavePictureBytes(p));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.pixels, p.pixels) << w << "x" << h;
  }
  const BsavePicture p = picture(4, 2);
  const BsavePicture back = readBsavePicture(bsavePictureBytes(p));
  // Pixels lie row by row from (0, 0), so at width 4 pixel (3, 1) is number 1 * 4 + 3 = 7.
  EXPECT_EQ(back.pixel(0, 0), p.pixels[0]);
  EXPECT_EQ(back.pixel(3, 1), p.pixels[7]);
  EXPECT_EQ(back.pixel(1, 1), p.pixels[5]);
}

TEST(BsavePicture, NeitherChecksNorUsesTheIdentificationSegmentAndOffset) {
  const std::string data = blockHeader(16, 1) + "\x05\x06";
  const BsavePicture p = readBsavePicture(file(6, data, 0x00));
  EXPECT_EQ(p.identification, 0x00);
  EXPECT_EQ(p.segment, 0xA000);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.pixels, (std::vector<uint8_t>{5, 6}));
}

TEST(BsavePicture, HandlesMalformedPicturesWithoutReadingOutside) {
  const std::string fourPixels = blockHeader(16, 2) + "\x01\x02\x03\x04";
  struct Case {
    const char* what;
    std::string bytes;
    int failure;
  };
  // A file without its 7 header bytes is input past the end; later shortages are an illegal
  // function call. The 2 x 2 picture needs 4 + 4 = 8 bytes, both in the file and within the
  // announced length: 500 announced with 8 present passes, 7 announced fails.
  const std::vector<Case> cases = {
      {"empty file", "", pc::failure::InputPastEndOfFile},
      {"header cut short", file(8, "").substr(0, 6), pc::failure::InputPastEndOfFile},
      {"header alone", file(0, ""), pc::failure::IllegalFunctionCall},
      {"block header cut short", file(8, "\x10\x00\x02"), pc::failure::IllegalFunctionCall},
      {"length beyond the file, pixels all there", file(500, fourPixels), 0},
      {"length beyond the file, pixels missing", file(500, fourPixels.substr(0, 7)),
       pc::failure::IllegalFunctionCall},
      {"pixels beyond the announced length", file(7, fourPixels), pc::failure::IllegalFunctionCall},
      {"more data than the pixels need", file(12, fourPixels + "\xff\xff"), 0},
      {"size far beyond the data", file(8, blockHeader(0xFFFF, 0xFFFF) + "abcd"),
       pc::failure::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { readBsavePicture(c.bytes); }), c.failure) << c.what;
  }
  EXPECT_EQ(readBsavePicture(file(500, fourPixels)).pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(BsavePicture, CountsWholePixelsOfTheWidthInBits) {
  // 20 bits make two whole pixels and the 4 bits left over are dropped, so three rows take 6 bytes
  // and 'f' is the last of them.
  const BsavePicture p = readBsavePicture(file(10, blockHeader(20, 3) + "abcdef"));
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 3);
  EXPECT_EQ(p.pixel(1, 2), 'f');
}

TEST(BsavePicture, RefusesAFileTooLongForTheWordBuffer) {
  // The largest length word, 65535, plus the 7 header bytes gives the longest file; one byte more
  // must overflow.
  const std::string longest = file(0xFFFF, blockHeader(8, 1) + std::string(0xFFFF - 4, '\x07'));
  EXPECT_EQ(longest.size(), BsaveLongestFile);
  EXPECT_EQ(readBsavePicture(longest).pixels, (std::vector<uint8_t>{7}));
  EXPECT_EQ(failureOf([&] { readBsavePicture(longest + "x"); }), pc::failure::Overflow);
}

TEST(BsavePicture, PixelOutsideThePictureIsSubscriptOutOfRange) {
  const BsavePicture p = picture(3, 2);
  for (const auto& at : std::vector<std::pair<int, int>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
    const int x = at.first, y = at.second;
    EXPECT_EQ(failureOf([&] { p.pixel(x, y); }), pc::failure::SubscriptOutOfRange) << x << "," << y;
  }
}

TEST(BsavePicture, TheWriterRefusesWhatNoHeaderCanHold) {
  BsavePicture mismatch = picture(4, 4);
  mismatch.pixels.pop_back();
  EXPECT_EQ(failureOf([&] { bsavePictureBytes(mismatch); }), pc::failure::IllegalFunctionCall);
  BsavePicture negative;
  negative.width = -1;
  EXPECT_EQ(failureOf([&] { bsavePictureBytes(negative); }), pc::failure::IllegalFunctionCall);
  // 8192 pixels are 65536 bits, one too many for the width word. In the next case the width fits,
  // but 65536 pixels do not fit the length word. 8191 pixels, 65528 bits, still pass.
  EXPECT_EQ(failureOf([] { bsavePictureBytes(picture(8192, 1)); }), pc::failure::Overflow);
  EXPECT_EQ(failureOf([] { bsavePictureBytes(picture(256, 256)); }), pc::failure::Overflow);
  EXPECT_EQ(bsavePictureBytes(picture(8191, 1)).size(), 7u + 4u + 8191u);
}

}  // namespace
}  // namespace formats
