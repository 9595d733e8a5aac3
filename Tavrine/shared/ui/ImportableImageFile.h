#pragma once
// The kind of an image file, decided by its name's extension alone through
// the shared MIME database: the first kind whose type the file's type is or
// inherits from, else unsupported.

#include <filesystem>

#include "Tavrine/shared/coded/ImportableImageUti.h"

namespace tavrine {

ImportableImageUti importableImageKind(const std::filesystem::path& file);

}  // namespace tavrine
