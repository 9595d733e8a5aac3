#pragma once
// What each importable image kind is: its MIME type, icon, the system's type
// identifier (a shared-mime-info type name) and its identity text.

#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/coded/ImportableImageUti.h"

namespace tavrine {

// jpeg2000 answers "image/jpeg" like jpeg; unsupported "text/plain".
std::string_view mimeType(ImportableImageUti kind);
std::string_view iconName(ImportableImageUti kind);
// Empty for unsupported.
std::string_view typeIdentifier(ImportableImageUti kind);
std::string_view fileExtension(ImportableImageUti kind);
// "uti: <type identifier>, mime type: <MIME type>, file extension: <extension>".
std::string imageKindId(ImportableImageUti kind);
// The type identifiers an image drop accepts: every kind but unsupported, in case order.
const std::vector<std::string>& acceptedImageTypeIdentifiers();

}  // namespace tavrine
