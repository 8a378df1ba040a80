// Photos made smaller before they are kept: JPEG (libjpeg-turbo), PNG (libpng) and WebP (libwebp) are
// decoded, turned upright by their EXIF orientation, scaled so the longer side is at most 1600 pixels
// and encoded as JPEG at quality 82. The pixel size is read from the header and checked before any
// decoding, so a small file that declares an enormous picture costs nothing. Safe from any thread
// (no shared state).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorva {

inline constexpr int kReducedLongerSide = 1600;
inline constexpr int kReducedJpegQuality = 82;
inline constexpr std::int64_t kMaxDecodedPixels = 50'000'000;

struct ReducedImage {
  std::string bytes;
  std::string type;  // "image/jpeg"
  int width = 0, height = 0;
};

// The reduced picture when the bytes are a JPEG, PNG or WebP of at most kMaxDecodedPixels that decodes
// cleanly; nothing for any other bytes (GIF and SVG among them), a picture over the pixel limit, or a
// decoding failure. The caller keeps whichever of the two is smaller. Never throws for bad input.
std::optional<ReducedImage> reduceImage(std::string_view bytes);

// The EXIF orientation (1…8) of a JPEG's APP1 segment; 1 when there is none or it cannot be read.
int jpegOrientation(std::string_view bytes);

}  // namespace lorva
