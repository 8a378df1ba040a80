/*
 * Turns JPEG, PNG or WebP bytes into a smaller upright JPEG. Each decoder produces Pixels of
 * packed 8-bit RGB and refuses oversized pictures from their header sizes. A JPEG is also scaled
 * by libjpeg while it decodes, and fullWidth/fullHeight keep the original size so the target is
 * always worked out from it. reduceImage then area-averages down to the target with scaleDown,
 * frees the decoded pixels, applies the EXIF orientation with upright and encodes with encodeJpeg.
 * libjpeg errors unwind through setjmp/longjmp into state kept on the heap.
 */
#include "engine/platform/image_reduction.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace lorva {
namespace {

// Rows of 8-bit RGB.
struct Pixels {
  int width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;  // before any scaling while decoding
  std::vector<unsigned char> rgb;
};

// Big-endian 16-bit value at `at`; the caller must make sure that at + 1 is inside `b`.
std::uint32_t be16(std::string_view b, size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}

// The product is taken in 64 bits so it cannot overflow. Example: 10000×6000 = 60,000,000 >
// kMaxDecodedPixels, so the picture is refused.
bool tooManyPixels(std::int64_t w, std::int64_t h) { return w <= 0 || h <= 0 || w * h > kMaxDecodedPixels; }

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the call that
// set `back`. Everything that must be freed after the jump lives behind a pointer fixed before setjmp.
struct JpegError {
  // Must stay the first member: jumpBack reinterprets the err pointer, which points at mgr, as the
  // whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf back;
};
void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }
// Drops libjpeg's warning and error messages instead of printing them.
void quiet(j_common_ptr) {}

// The smallest DCT scale (1/1 … 1/8) that still leaves the longer side at least `target` pixels: a
// 12-megapixel photo is decoded at a quarter of its pixels, which is faster and needs less memory.
void chooseScale(jpeg_decompress_struct& info, int target) {
  int longer = static_cast<int>(std::max(info.image_width, info.image_height));
  unsigned denom = 1;
  while (denom < 8 && (longer + 2 * denom - 1) / (2 * denom) >= static_cast<unsigned>(target)) denom *= 2;
  info.scale_num = 1;
  info.scale_denom = denom;
}

std::optional<Pixels> decodeJpeg(std::string_view bytes) {
  struct State {
    jpeg_decompress_struct info;
    JpegError error;
    Pixels out;
  };
  // The state is on the heap and reached only through `state`, which is set before setjmp. After
  // the longjmp it is therefore still valid, unlike locals changed after setjmp.
  auto s = std::make_unique<State>();
  State* state = s.get();
  state->info.err = jpeg_std_error(&state->error.mgr);
  state->error.mgr.error_exit = jumpBack;
  state->error.mgr.output_message = quiet;
  if (setjmp(state->error.back)) {
    jpeg_destroy_decompress(&state->info);
    return std::nullopt;
  }
  jpeg_create_decompress(&state->info);
  jpeg_mem_src(&state->info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&state->info, TRUE);
  // Checked after only the header has been read, so nothing has been allocated for pixels yet.
  if (tooManyPixels(state->info.image_width, state->info.image_height)) {
    jpeg_destroy_decompress(&state->info);
    return std::nullopt;
  }
  chooseScale(state->info, kReducedLongerSide);
  state->info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&state->info);
  state->out.width = static_cast<int>(state->info.output_width);
  state->out.height = static_cast<int>(state->info.output_height);
  state->out.fullWidth = static_cast<int>(state->info.image_width);
  state->out.fullHeight = static_cast<int>(state->info.image_height);
  size_t stride = static_cast<size_t>(state->out.width) * 3;
  state->out.rgb.resize(stride * static_cast<size_t>(state->out.height));
  while (state->info.output_scanline < state->info.output_height) {
    // Each row is written straight into its place in the packed buffer; jpeg_read_scanlines
    // advances output_scanline.
    JSAMPROW row = state->out.rgb.data() + stride * state->info.output_scanline;
    jpeg_read_scanlines(&state->info, &row, 1);
  }
  jpeg_finish_decompress(&state->info);
  jpeg_destroy_decompress(&state->info);
  return std::move(state->out);
}

std::optional<Pixels> decodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (tooManyPixels(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // With an RGB format and a background colour, libpng blends any alpha onto that background.
  image.format = PNG_FORMAT_RGB;  // transparent parts are laid on white (a JPEG has no transparency)
  png_color white{255, 255, 255};
  Pixels out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.fullWidth = out.width, out.fullHeight = out.height;
  // For packed RGB this is width × height × 3, matching the row stride of 0 passed below.
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

std::optional<Pixels> decodeWebp(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int w = 0, h = 0;
  if (!WebPGetInfo(data, bytes.size(), &w, &h) || tooManyPixels(w, h)) return std::nullopt;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  Pixels out;
  out.width = w, out.height = h;
  out.fullWidth = w, out.fullHeight = h;
  if (!features.has_alpha) {
    out.rgb.resize(static_cast<size_t>(w) * h * 3);
    // The stride w * 3 keeps rows packed, as scaleDown and upright expect.
    if (!WebPDecodeRGBInto(data, bytes.size(), out.rgb.data(), out.rgb.size(), w * 3)) return std::nullopt;
    return out;
  }
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  if (!WebPDecodeRGBAInto(data, bytes.size(), rgba.data(), rgba.size(), w * 4)) return std::nullopt;
  out.rgb.resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    unsigned a = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c)
      out.rgb[i * 3 + c] = static_cast<unsigned char>((rgba[i * 4 + c] * a + 255 * (255 - a)) / 255);
  }
  return out;
}

// Area averaging: each output pixel is the mean of the source area it covers (sharp and free of the
// moiré that point sampling leaves in fine patterns).
struct Span {
  int first = 0;
  std::vector<float> weights;
};
// For each output pixel j, the source range [j·step, (j+1)·step) is split over the pixels it
// touches. Each weight is the fraction covered, so the weights add up to 1. Example: from 5 to 2
// gives step 2.5. Pixel 0 covers 1, 1 and 0.5 of sources 0–2, weights .4/.4/.2. Pixel 1 gets
// .2/.4/.4 from sources 2–4.
std::vector<Span> spans(int from, int to) {
  std::vector<Span> out(static_cast<size_t>(to));
  double step = static_cast<double>(from) / to;
  for (int j = 0; j < to; ++j) {
    double a = j * step, b = (j + 1) * step;
    // The 1e-9 keeps a range that ends exactly on a pixel boundary from including that next pixel
    // with zero weight: with b = 5, last is 4, not 5.
    int first = static_cast<int>(a), last = std::min(from - 1, static_cast<int>(b - 1e-9));
    out[j].first = first;
    for (int i = first; i <= last; ++i) {
      double cover = std::min<double>(b, i + 1) - std::max<double>(a, i);
      out[j].weights.push_back(static_cast<float>(cover / step));
    }
  }
  return out;
}

Pixels scaleDown(const Pixels& in, int width, int height) {
  // Equal sizes return a copy without resampling, e.g. a PNG already within the limit.
  if (width == in.width && height == in.height) return in;
  std::vector<Span> cols = spans(in.width, width), rows = spans(in.height, height);
  Pixels out;
  out.width = width, out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  std::vector<float> line(static_cast<size_t>(in.width) * 3);
  size_t inStride = static_cast<size_t>(in.width) * 3;
  for (int y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0.0f);
    const Span& r = rows[y];
    for (size_t k = 0; k < r.weights.size(); ++k) {
      const unsigned char* src = in.rgb.data() + inStride * (r.first + k);
      float w = r.weights[k];
      // First pass: the weighted sum of this output row's source rows, for every source column, as
      // floats.
      for (size_t i = 0; i < inStride; ++i) line[i] += w * src[i];
    }
    unsigned char* dst = out.rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Span& c = cols[x];
      float sum[3] = {0, 0, 0};
      for (size_t k = 0; k < c.weights.size(); ++k)
        for (int ch = 0; ch < 3; ++ch) sum[ch] += c.weights[k] * line[(c.first + k) * 3 + ch];
      // Second pass: the columns are summed across the line. The +0.5 rounds, and the min keeps
      // float error from going past 255.
      for (int ch = 0; ch < 3; ++ch) dst[x * 3 + ch] = static_cast<unsigned char>(std::min(255.0f, sum[ch] + 0.5f));
    }
  }
  return out;
}

// The picture as it is meant to be seen, for EXIF orientations 2…8 (mirrors and quarter turns).
Pixels upright(Pixels in, int orientation) {
  if (orientation < 2 || orientation > 8) return in;
  // Orientations 5–8 turn a quarter, so width and height are exchanged.
  bool swap = orientation >= 5;
  Pixels out;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.rgb.resize(in.rgb.size());
  int W = in.width, H = in.height;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = W - 1 - x; break;
        case 3: sx = W - 1 - x, sy = H - 1 - y; break;
        case 4: sy = H - 1 - y; break;
        case 5: sx = y, sy = x; break;
        // Example: W=4, H=3 with orientation 6 gives a 3×4 output, and output (0,0) is copied from
        // source column 0, row 2, the bottom-left corner.
        case 6: sx = y, sy = H - 1 - x; break;
        case 7: sx = W - 1 - y, sy = H - 1 - x; break;
        case 8: sx = W - 1 - y, sy = x; break;
      }
      std::memcpy(&out.rgb[(static_cast<size_t>(y) * out.width + x) * 3],
                  &in.rgb[(static_cast<size_t>(sy) * W + sx) * 3], 3);
    }
  return out;
}

std::optional<std::string> encodeJpeg(const Pixels& p) {
  struct State {
    jpeg_compress_struct info;
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
  };
  auto s = std::make_unique<State>();
  State* state = s.get();
  state->info.err = jpeg_std_error(&state->error.mgr);
  state->error.mgr.error_exit = jumpBack;
  state->error.mgr.output_message = quiet;
  if (setjmp(state->error.back)) {
    jpeg_destroy_compress(&state->info);
    // The buffer allocated by jpeg_mem_dest is freed with free, both here and on success.
    std::free(state->buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&state->info);
  jpeg_mem_dest(&state->info, &state->buffer, &state->size);
  state->info.image_width = static_cast<JDIMENSION>(p.width);
  state->info.image_height = static_cast<JDIMENSION>(p.height);
  state->info.input_components = 3;
  state->info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&state->info);
  jpeg_set_quality(&state->info, kReducedJpegQuality, TRUE);
  jpeg_start_compress(&state->info, TRUE);
  size_t stride = static_cast<size_t>(p.width) * 3;
  while (state->info.next_scanline < state->info.image_height) {
    // The const_cast only fits the API's non-const row type.
    auto row = const_cast<JSAMPROW>(p.rgb.data() + stride * state->info.next_scanline);
    jpeg_write_scanlines(&state->info, &row, 1);
  }
  jpeg_finish_compress(&state->info);
  jpeg_destroy_compress(&state->info);
  std::string out(reinterpret_cast<const char*>(state->buffer), state->size);
  std::free(state->buffer);
  return out;
}

// A JPEG starts with the bytes FF D8.
bool isJpeg(std::string_view b) { return b.size() > 3 && std::uint8_t(b[0]) == 0xff && std::uint8_t(b[1]) == 0xd8; }
// PNG's eight-byte signature.
bool isPng(std::string_view b) { return b.starts_with("\x89PNG\r\n\x1a\n"); }
// A RIFF container whose form type at offset 8 is "WEBP".
bool isWebp(std::string_view b) { return b.size() > 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP"; }

// Orientation tag 0x0112 in IFD0 of the TIFF block that follows "Exif\0\0".
int exifOrientation(std::string_view tiff) {
  if (tiff.size() < 8) return 1;
  bool little = tiff.substr(0, 2) == "II";
  if (!little && tiff.substr(0, 2) != "MM") return 1;
  // Reads past the end give 0, so a short block can never be read out of bounds.
  auto u16 = [&](size_t at) -> std::uint32_t {
    if (at + 2 > tiff.size()) return 0;
    auto a = std::uint8_t(tiff[at]), b = std::uint8_t(tiff[at + 1]);
    return little ? (b << 8 | a) : (a << 8 | b);
  };
  auto u32 = [&](size_t at) -> std::uint32_t {
    return little ? (u16(at + 2) << 16 | u16(at)) : (u16(at) << 16 | u16(at + 2));
  };
  // The offset of IFD0 is at byte 4 of the TIFF header, after the byte-order mark and the magic
  // number.
  std::uint32_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return 1;
  std::uint32_t count = u16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry is 12 bytes: tag, type, count, then a 4-byte value field. A SHORT orientation
    // sits in the first two bytes of that field, at entry + 8.
    size_t entry = ifd + 2 + static_cast<size_t>(i) * 12;
    if (entry + 12 > tiff.size()) return 1;
    if (u16(entry) == 0x0112) {
      std::uint32_t value = u16(entry + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

}  // namespace

int jpegOrientation(std::string_view b) {
  if (!isJpeg(b)) return 1;
  size_t at = 2;
  // Walks the header segments after the start marker. Each one is FF, a marker byte, and a
  // big-endian length that counts itself but not the marker. Example: length 0x0010 gives a
  // 14-byte body, and the next segment starts 18 bytes on.
  while (at + 4 <= b.size() && std::uint8_t(b[at]) == 0xff) {
    std::uint8_t marker = std::uint8_t(b[at + 1]);
    if (marker == 0xda || marker == 0xd9) break;  // image data: no more headers
    std::uint32_t length = be16(b, at + 2);
    if (length < 2 || at + 2 + length > b.size()) break;
    std::string_view body = b.substr(at + 4, length - 2);
    if (marker == 0xe1 && body.starts_with(std::string_view("Exif\0\0", 6))) return exifOrientation(body.substr(6));
    at += 2 + length;
  }
  return 1;
}

std::optional<ReducedImage> reduceImage(std::string_view bytes) {
  std::optional<Pixels> decoded = isJpeg(bytes)   ? decodeJpeg(bytes)
                                  : isPng(bytes)  ? decodePng(bytes)
                                  : isWebp(bytes) ? decodeWebp(bytes)
                                                  : std::nullopt;
  if (!decoded) return std::nullopt;
  // The target comes from the original size, not the DCT-scaled size. Example: a 4000×3000 JPEG is
  // decoded at 2000×1500, scale 0.4 gives 1600×1200, and the min with the decoded size only ever
  // shrinks it.
  int longer = std::max(decoded->fullWidth, decoded->fullHeight);
  double scale = std::min(1.0, static_cast<double>(kReducedLongerSide) / longer);
  int w = std::min(decoded->width, std::max(1, static_cast<int>(decoded->fullWidth * scale + 0.5)));
  int h = std::min(decoded->height, std::max(1, static_cast<int>(decoded->fullHeight * scale + 0.5)));
  Pixels small = scaleDown(*decoded, w, h);
  // The decoded pixels are freed before rotating and encoding, which lowers peak memory.
  decoded.reset();
  // Only JPEG bytes are read for orientation; PNG and WebP are kept as they are.
  Pixels shown = upright(std::move(small), isJpeg(bytes) ? jpegOrientation(bytes) : 1);
  std::optional<std::string> jpeg = encodeJpeg(shown);
  if (!jpeg) return std::nullopt;
  return ReducedImage{std::move(*jpeg), "image/jpeg", shown.width, shown.height};
}

}  // namespace lorva
