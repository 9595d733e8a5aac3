/*
 * Finds a file's type from its content type or its extension. Document and import identification
 * share one search and differ only in the candidates they pass to it.
 */
#include "Tavrine/import/analysis/FileTypeIdentifier.h"

#include <vector>

#include "Tavrine/import/model/FileTypeCatalog.h"

namespace tavrine {
namespace {

SupportedFileUti identify(const FileTypeQuery& file, const std::vector<SupportedFileUti>& candidates) {
  // A content type that matches no candidate is not final; the extension is tried next.
  if (file.contentType) {
    for (const auto type : candidates) {
      if (facts(type).newUtiType == *file.contentType) return type;
    }
  }
  const auto preferred = preferredIdentifierForExtension(file.pathExtension);
  if (!preferred) return SupportedFileUti::unsupported;
  // Runs through all candidates without stopping, so their order decides when the identifier
  // conforms to several.
  auto result = SupportedFileUti::unsupported;
  for (const auto type : candidates) {
    if (conformsTo(*preferred, facts(type).uti)) result = type;
  }
  return result;
}

}  // namespace

std::string FileTypeQuery::extensionOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".profile" gives "", while "a.tar.gz"
  // gives "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

SupportedFileUti DocumentTypeIdentifierImpl::identifyDocumentType(const FileTypeQuery& file) const {
  return identify(file, knownCases());
}

SupportedFileUti DocumentTypeIdentifierImpl::identifyTypeIdentifier(std::string_view identifier) const {
  auto result = SupportedFileUti::unsupported;
  for (const auto type : knownCases()) {
    // Compares identifiers exactly; conforming to a type is not enough here.
    if (facts(type).newUtiType == identifier) result = type;
  }
  return result;
}

SupportedFileUti ImportFileTypeIdentifierImpl::identifyImportFileType(const FileTypeQuery& file) const {
  return identify(file, importableDocumentTypes());
}

}  // namespace tavrine
