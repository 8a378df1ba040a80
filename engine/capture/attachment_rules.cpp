/*
 * Checks and normalises what an upload says about itself: its size text, file name, kind, MIME
 * type, the type it may be served back with, and the pixel size its image header declares. Each
 * function is independent and works on the given text or bytes alone. The type helpers chain,
 * since `servedType` first passes the type through `recordedType`, so both share one normalised
 * form. `declaredPixelSize` reads only the header bytes of a PNG or JPEG and never decodes the
 * image.
 */
#include "engine/capture/attachment_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/text.h"

namespace lorva {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && lower(name.substr(name.size() - suffix.size())) == suffix;
}

// Reads four bytes at `at` as a big-endian unsigned number; the caller must have checked that `at
// + 4` bytes exist.
std::uint32_t be32(std::string_view b, size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
// Two-byte big-endian read; the caller must have checked that `at + 2` bytes exist.
std::uint32_t be16(std::string_view b, size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint32_t(std::uint8_t(b[at + 1]));
}

}  // namespace

// Sizes of 1048576 bytes and up are shown in MB with one decimal and a comma, so 1572864 gives
// "1,5 MB". Smaller sizes are rounded to whole KB with a floor of 1, so 1536 gives "2 KB" and 0 or
// a negative count gives "1 KB".
std::string formatSize(std::int64_t bytes) {
  if (bytes >= 1048576) {
    double mb = std::round(static_cast<double>(bytes) / 1048576.0 * 10) / 10;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
    std::string out = buf;
    for (char& c : out)
      if (c == '.') c = ',';
    return out;
  }
  long long kb = std::llround(static_cast<double>(std::max<std::int64_t>(bytes, 0)) / 1024.0);
  return std::to_string(std::max(1LL, kb)) + " KB";
}

// Drops C0 controls, DEL and both slashes, so the name cannot carry a path or control bytes. A
// name with nothing left becomes "anexo".
std::string cleanAttachmentName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') continue;
    // C1 controls are U+0080..U+009F: 0xC2 0x80..0x9F in UTF-8.
    if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  out = trimText(out);
  // Caps the name at 200 bytes. If byte 200 is a UTF-8 continuation byte, the cut steps back to
  // that character's lead byte, so no character is split.
  if (out.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;  // whole characters
    out.resize(cut);
  }
  return out.empty() ? "anexo" : out;
}

bool isAttachmentKind(std::string_view kind) {
  return kind == "produto" || kind == "nota" || kind == "comprovante" || kind == "outro";
}

// Only "produto" is ever changed: a PDF or XML, by type or by file suffix, is a document and
// becomes "nota". Any other asked kind is returned as given, without being checked here.
std::string attachmentKindFor(std::string_view asked, std::string_view type, std::string_view name) {
  std::string t = lower(type);
  bool paper =
      t == "application/pdf" || t.find("xml") != std::string::npos || endsWith(name, ".pdf") || endsWith(name, ".xml");
  if (asked == "produto" && paper) return "nota";
  return std::string(asked);
}

// Keeps the part before any ';', trimmed and lowercased, so "Image/PNG; q=1" gives "image/png".
// Without a non-empty type and subtype, with over 100 characters, or with any character besides
// letters, digits and "/.+-", the result is "application/octet-stream".
std::string recordedType(std::string_view type) {
  std::string t = lower(trimText(type.substr(0, type.find(';'))));
  size_t slash = t.find('/');
  bool ok = slash != std::string::npos && slash > 0 && slash + 1 < t.size() && t.size() <= 100;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '+' || c == '-')) ok = false;
  return ok ? t : "application/octet-stream";
}

// Listed image types pass as they are. A generic binary type is treated as a PDF only when the
// name ends in ".pdf". HTML and XHTML are never served. Other XML or text types, and ".xml" or
// ".txt" names, are served as plain UTF-8 text. Anything else gets no type.
std::optional<std::string> servedType(std::string_view type, std::string_view name) {
  std::string t = recordedType(type);
  for (const char* image : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/svg+xml"})
    if (t == image) return t;
  if (t == "application/pdf" || (t == "application/octet-stream" && endsWith(name, ".pdf"))) return "application/pdf";
  if (t == "text/html" || t == "application/xhtml+xml") return std::nullopt;
  if (t.find("xml") != std::string::npos || t.starts_with("text/") || endsWith(name, ".xml") || endsWith(name, ".txt"))
    return "text/plain; charset=utf-8";
  return std::nullopt;
}

std::optional<PixelSize> declaredPixelSize(std::string_view b) {
  static constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";
  // A PNG qualifies when its first eight bytes equal `kPng` and the first chunk is IHDR. The width
  // and height are then the big-endian words at offsets 16 and 20.
  if (b.size() >= 24 && b.substr(0, 8) == kPng && b.substr(12, 4) == "IHDR") return PixelSize{be32(b, 16), be32(b, 20)};
  // For a JPEG, the loop walks the segments after the two-byte start marker until it reaches a
  // start-of-frame segment.
  if (b.size() >= 4 && std::uint8_t(b[0]) == 0xff && std::uint8_t(b[1]) == 0xd8) {
    size_t at = 2;
    while (at + 4 <= b.size()) {
      if (std::uint8_t(b[at]) != 0xff) return std::nullopt;
      std::uint8_t marker = std::uint8_t(b[at + 1]);
      // A 0xFF after 0xFF is fill padding, so the loop advances one byte and reads the marker
      // again.
      if (marker == 0xff) {
        ++at;
        continue;
      }
      std::uint32_t length = be16(b, at + 2);
      // Markers C0 to CF are frame headers, except C4, C8 and CC. The frame header stores the
      // height before the width, so the pair is read in swapped order.
      bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
      if (sof) {
        if (at + 9 > b.size()) return std::nullopt;
        return PixelSize{be16(b, at + 7), be16(b, at + 5)};
      }
      // A segment length below 2 cannot even cover its own length field, and it would keep `at`
      // from moving forward, so the walk stops.
      if (length < 2) return std::nullopt;
      at += 2 + length;
    }
  }
  return std::nullopt;
}

}  // namespace lorva
