// The file of `lorva call … --doc FILE`, checked before the engine computes over it: the person's file
// being wrong is said as such (exit 1), never read as an empty document nor reported as an internal error.
#pragma once

#include <string>

namespace lorva::cli {

// Passes when `path` holds UTF-8 JSON that is a document (an object) or the envelope the program stores
// ({"state": {"data": {…}}, "version": 0}). Throws lorva::UserError with a Portuguese message naming
// the file when it cannot be read, is not UTF-8 or not JSON, is not an object, or is an envelope of
// another version or without a document inside.
void checkDocumentFile(const std::string& path);

}  // namespace lorva::cli
