/*
 * Answers questions about an image kind from one constant table, using the kind's numeric value as
 * the row index. The views returned point at string literals and stay valid for the whole run.
 */
#include "Tavrine/shared/ImportableImageTypes.h"

#include <array>

namespace tavrine {

namespace {

struct KindRow {
  std::string_view mime, icon, typeIdentifier, extension;
};

// Row order must match the enumerators' numeric values, and a kind needs a row here before it is
// looked up, as the index is not checked.
constexpr std::array<KindRow, 6> kKinds{{
    {"image/png", "icon_file_image", "image/png", "png"},
    {"image/jpeg", "icon_file_image", "image/jpeg", "jpeg"},
    {"image/jpeg", "icon_file_image", "image/jp2", "jp2"},
    {"image/svg+xml", "icon_file_image", "image/svg+xml", "svg"},
    {"application/pdf", "icon_file_pdf", "application/pdf", "pdf"},
    {"text/plain", "icon_file_unknown", "", ""},
}};

const KindRow& row(ImportableImageUti kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view mimeType(ImportableImageUti kind) { return row(kind).mime; }
std::string_view iconName(ImportableImageUti kind) { return row(kind).icon; }
std::string_view typeIdentifier(ImportableImageUti kind) { return row(kind).typeIdentifier; }
std::string_view fileExtension(ImportableImageUti kind) { return row(kind).extension; }

std::string imageKindId(ImportableImageUti kind) {
  // Including the type identifier and extension keeps jpeg and jp2 apart, though both rows have
  // the MIME type image/jpeg.
  const KindRow& r = row(kind);
  return "uti: " + std::string(r.typeIdentifier) + ", mime type: " + std::string(r.mime) +
         ", file extension: " + std::string(r.extension);
}

const std::vector<std::string>& acceptedImageTypeIdentifiers() {
  // Built once, on the first call, by skipping the row with an empty identifier: five of the six
  // remain.
  static const std::vector<std::string> types = [] {
    std::vector<std::string> out;
    for (const auto& r : kKinds)
      if (!r.typeIdentifier.empty()) out.emplace_back(r.typeIdentifier);
    return out;
  }();
  return types;
}

}  // namespace tavrine
