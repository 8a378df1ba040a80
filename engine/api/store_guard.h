// Shared by the operations that change the document.
#pragma once

#include "engine/core/store.h"

namespace lorva::api {

// Refuses a change when nothing may be written: the stored data could not be read (writing would
// overwrite them) or the document was opened read-only from a file.
void requireWritable(const Store& store);

}  // namespace lorva::api
