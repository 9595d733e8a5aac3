#pragma once
// The shared file-type cases by their uniform type identifier text.

#include <optional>
#include <string_view>

#include "Tavrine/shared/coded/SupportedFileUti.h"

namespace tavrine {

// The case of a type identifier, none when it is not one the import knows.
std::optional<SupportedFileUti> fileUtiOfTypeIdentifier(std::string_view typeIdentifier);
std::string_view typeIdentifierOf(SupportedFileUti uti);

}  // namespace tavrine
