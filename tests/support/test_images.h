// Pictures made on the spot for tests and benchmarks: a JPEG (optionally with an EXIF orientation) and a
// PNG, filled with a pattern or with noise (noise compresses badly, so a noisy photo is a big file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace lorva::testing {

// RGB rows: a colour gradient, or deterministic noise from `seed` when seed != 0.
inline std::vector<unsigned char> testPixels(int w, int h, std::uint32_t seed = 0) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  std::uint32_t x = seed;
  for (size_t i = 0; i < px.size(); ++i) {
    if (seed) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      px[i] = static_cast<unsigned char>(x);
    } else {
      size_t p = i / 3;
      int col = static_cast<int>(p % w), row = static_cast<int>(p / w);
      px[i] = static_cast<unsigned char>(i % 3 == 0 ? col * 255 / w : i % 3 == 1 ? row * 255 / h : 128);
    }
  }
  return px;
}

// A JPEG of these pixels; `orientation` (1…8) other than 0 adds an EXIF block stating it.
inline std::string makeJpeg(int w, int h, const std::vector<unsigned char>& px, int quality, int orientation = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (orientation) {
    // "Exif\0\0", little-endian TIFF header, IFD0 with one SHORT entry: tag 0x0112.
    const unsigned char exif[] = {'E', 'x',  'i',  'f', 0,
                                  0,   'I',  'I',  42,  0,
                                  8,   0,    0,    0,   1,
                                  0,   0x12, 0x01, 3,   0,
                                  1,   0,    0,    0,   static_cast<unsigned char>(orientation),
                                  0,   0,    0,    0,   0,
                                  0,   0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  while (info.next_scanline < info.image_height) {
    auto row = const_cast<JSAMPROW>(px.data() + static_cast<size_t>(info.next_scanline) * w * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

inline std::string makePng(int w, int h, const std::vector<unsigned char>& px) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// The RGB of one pixel of a decoded JPEG.
struct Rgb {
  int r, g, b;
};
inline Rgb jpegPixel(const std::string& jpeg, int x, int y) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * 3);
  Rgb found{0, 0, 0};
  while (info.output_scanline < info.output_height) {
    JSAMPROW r = row.data();
    int at = static_cast<int>(info.output_scanline);
    jpeg_read_scanlines(&info, &r, 1);
    if (at == y) found = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return found;
}

}  // namespace lorva::testing
