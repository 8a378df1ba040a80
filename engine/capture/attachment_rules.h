// The rules of attachment files that need no storage: sizes as people read them, names made safe, the
// kind a file is kept as, the content types the face may be served, and the pixel size an image header
// declares (read before anything decodes it). Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorva {

inline constexpr std::int64_t kMaxAttachmentBytes = 10485760;     // 10 MiB, as stored
inline constexpr std::int64_t kMaxAttachmentPixels = 50'000'000;  // 50 megapixels

// "2,5 MB" from 1048576 bytes on (one decimal, pt-BR), else "{n} KB" with n = bytes ÷ 1024 rounded, at
// least 1.
std::string formatSize(std::int64_t bytes);

// The name without path separators ("/", "\") and control characters (C0, DEL, C1), trimmed, at most
// 200 bytes of whole UTF-8 characters; "anexo" when nothing is left.
std::string cleanAttachmentName(std::string_view name);

// Whether the kind is one of "produto", "nota", "comprovante", "outro".
bool isAttachmentKind(std::string_view kind);
// The kind a file is kept as: a PDF or XML (by type or by ".pdf"/".xml" name) asked for as "produto"
// becomes "nota".
std::string attachmentKindFor(std::string_view asked, std::string_view type, std::string_view name);

// The type recorded for a file: the given one when it reads as "type/subtype" (lower-cased, without
// parameters), else "application/octet-stream".
std::string recordedType(std::string_view type);
// The type the bytes are served with, from an allow-list: images (png, jpeg, gif, webp, svg+xml), PDF,
// XML and plain text (any xml or text type as "text/plain"); nothing for anything else (HTML among them).
std::optional<std::string> servedType(std::string_view type, std::string_view name);

struct PixelSize {
  std::int64_t width = 0, height = 0;
};
// The size a PNG (IHDR) or JPEG (first SOF marker) header declares; nothing for other bytes or a header
// that cannot be read.
std::optional<PixelSize> declaredPixelSize(std::string_view bytes);

}  // namespace lorva
