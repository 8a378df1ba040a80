// Photos reduced before they are kept: the longer side at most 1600 pixels, upright by their EXIF
// orientation, JPEG; pictures that declare too many pixels and bytes that are no picture are left alone
// without decoding; a big photo over the size limit is attached reduced.
#include <gtest/gtest.h>

#include "engine/capture/attachment_rules.h"
#include "engine/platform/database.h"
#include "engine/platform/image_reduction.h"
#include "engine/sync/base64.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_images.h"

namespace lorva {
namespace {

using testing::jpegPixel;
using testing::makeJpeg;
using testing::makePng;
using testing::testPixels;

// Reads the pixel size declared in the image header, or a zero size when none can be read.
PixelSize sizeOf(const std::string& jpeg) { return declaredPixelSize(jpeg).value_or(PixelSize{}); }

TEST(ImageReduction, BigPicturesComeOutWithinTheLimits) {
  // 4000×3000 scales by 0.4 to 1600×1200: the longer side meets the limit and the aspect ratio is
  // kept.
  std::string photo = makeJpeg(4000, 3000, testPixels(4000, 3000, 7), 95);
  auto small = reduceImage(photo);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->type, "image/jpeg");
  EXPECT_EQ(sizeOf(small->bytes).width, 1600);
  EXPECT_EQ(sizeOf(small->bytes).height, 1200);
  EXPECT_LT(small->bytes.size(), photo.size());

  // In a tall picture the longer side is vertical: 2400 becomes 1600 and 900 becomes 600, and
  // jpegPixel reads the PNG's output as JPEG.
  std::string tall = makePng(900, 2400, testPixels(900, 2400));
  auto png = reduceImage(tall);
  ASSERT_TRUE(png);
  EXPECT_EQ(sizeOf(png->bytes).width, 600);
  EXPECT_EQ(sizeOf(png->bytes).height, 1600);
  // The gradient survives: dark on the left, bright on the right.
  EXPECT_LT(jpegPixel(png->bytes, 5, 800).r, 20);
  EXPECT_GT(jpegPixel(png->bytes, 594, 800).r, 235);

  // An 800×600 picture is already under the limit and keeps its size.
  auto modest = reduceImage(makeJpeg(800, 600, testPixels(800, 600), 90));
  ASSERT_TRUE(modest);
  EXPECT_EQ(sizeOf(modest->bytes).width, 800) << "never enlarged";
}

TEST(ImageReduction, PhotosAreTurnedUprightByTheirOrientation) {
  // Left half red, right half blue, 400×200.
  std::vector<unsigned char> px(400 * 200 * 3);
  // The vector starts zeroed, so only red and blue are set and green stays 0.
  for (size_t p = 0; p < 400 * 200; ++p) {
    bool left = p % 400 < 200;
    px[p * 3] = left ? 255 : 0, px[p * 3 + 2] = left ? 0 : 255;
  }
  // Orientation 0 writes no tag; mirroring (2) and the half turn (3) keep 400×200 but move red to
  // the right, while 6, 8, 5 and 7 swap the sides to 200×400 and put red at the top or the bottom.
  const struct {
    int orientation, width, height;
    int probeX, probeY;  // a point that must be red after turning
  } cases[] = {{0, 400, 200, 20, 100}, {1, 400, 200, 20, 100},  {2, 400, 200, 380, 100}, {3, 400, 200, 380, 100},
               {6, 200, 400, 100, 20}, {8, 200, 400, 100, 380}, {5, 200, 400, 100, 20},  {7, 200, 400, 100, 380}};
  for (const auto& c : cases) {
    std::string jpeg = makeJpeg(400, 200, px, 90, c.orientation);
    // A picture without the tag reads as orientation 1.
    EXPECT_EQ(jpegOrientation(jpeg), c.orientation ? c.orientation : 1);
    auto out = reduceImage(jpeg);
    ASSERT_TRUE(out) << c.orientation;
    EXPECT_EQ(out->width, c.width) << c.orientation;
    EXPECT_EQ(out->height, c.height) << c.orientation;
    testing::Rgb red = jpegPixel(out->bytes, c.probeX, c.probeY);
    // Thresholds rather than exact values allow for JPEG compression error at the probe.
    EXPECT_GT(red.r, 200) << c.orientation;
    EXPECT_LT(red.b, 60) << c.orientation;
  }
}

TEST(ImageReduction, WhatIsNoPictureOrTooManyPixelsIsLeftAlone) {
  std::string jpeg = makeJpeg(64, 48, testPixels(64, 48), 90);
  // The same file declaring 10000×10000 in its frame header: refused from the header alone.
  std::string bomb = jpeg;
  // Finds the baseline start-of-frame marker in the encoded file.
  size_t sof = bomb.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // In the frame header the height follows the marker, two length bytes and the precision byte,
  // and the width follows the height; both are overwritten, and the next check confirms the
  // declared width.
  bomb[sof + 5] = '\x27', bomb[sof + 6] = '\x10', bomb[sof + 7] = '\x27', bomb[sof + 8] = '\x10';
  ASSERT_EQ(sizeOf(bomb).width, 10000);

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"pixel bomb", bomb},
               {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
               {"SVG", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
               {"PDF", "%PDF-1.7 ..."},
               {"broken JPEG", std::string("\xff\xd8\xff\xc0\x00\x03garbage", 14)},
               {"broken PNG", makePng(10, 10, testPixels(10, 10)).substr(0, 40)},
               {"empty", ""}};
  // reduceImage returns nothing for each case: formats it does not handle, truncated files, empty
  // input and the oversized declaration.
  for (const auto& c : cases) EXPECT_FALSE(reduceImage(c.bytes)) << c.what;
}

class ReducedAttachments : public testing::EngineFixture {
 protected:
  // The fixture's engine runs on 10 March 2026.
  ReducedAttachments() : EngineFixture("2026-03-10") {}
};

TEST_F(ReducedAttachments, ABigPhotoIsKeptReducedAndABigPdfIsRefused) {
  std::string photo = makeJpeg(4000, 3000, testPixels(4000, 3000, 11), 100);
  // Quality 100 over noisy pixels keeps the photo above kMaxAttachmentBytes, so the test reaches
  // the reduction path.
  ASSERT_GT(photo.size(), static_cast<size_t>(kMaxAttachmentBytes)) << "the fixture must be over the limit";
  auto file = [](const char* name, const char* type, const std::string& bytes) {
    return json::object{{"name", name}, {"type", type}, {"data", sync::base64Encode(bytes)}};
  };
  // The photo is declared as PNG although its bytes are JPEG; the PDF carries 12 MiB of padding
  // and cannot be reduced.
  json::value r =
      call("addAttachments",
           json::stringify(json::object{
               {"owner", "transaction:t1"},
               {"kind", "produto"},
               {"files", json::array{file("foto.png", "image/png", photo),
                                     file("nota.pdf", "application/pdf", "%PDF-1.7" + std::string(12 << 20, ' '))}}}));
  // Only the photo is added, and the toast names the refused file.
  EXPECT_EQ(json::getNumber(r, "added"), 1);
  EXPECT_EQ(json::getText(json::getObject(r, "toast"), "text"), "Maior que 10 MB, não anexado: nota.pdf");
  const json::value& record = json::getArray(doc(), "attachments").at(0);
  // The record takes the reduced picture's type and keeps the chosen name; its size matches the
  // stored blob, whose width is 1600.
  EXPECT_EQ(json::getText(record, "type"), "image/jpeg") << "the reduced picture's type";
  EXPECT_EQ(json::getText(record, "name"), "foto.png") << "the name as chosen";
  std::string kept = *engine_->database()->readBlob(json::getText(record, "id"));
  EXPECT_EQ(json::getNumber(record, "size"), static_cast<double>(kept.size()));
  EXPECT_EQ(sizeOf(kept).width, 1600);
}

}  // namespace
}  // namespace lorva
