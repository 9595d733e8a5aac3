#pragma once
// What the export reads of a document attached to a value.

#include <optional>
#include <string>

#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine {

// The part of the file name after its last "."; none without a ".".
std::optional<std::string> fileExtension(const LocalizableContentViewModel& content);

}  // namespace tavrine
