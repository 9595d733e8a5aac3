#pragma once
// What the program knows of each file type: its type identifier, the
// identifier of the type it is declared as, its default extension, MIME type
// and icon, and the conformance between identifiers that identification
// walks. The identifiers are those of the uniform type scheme, so stored
// records and dropped items name types the same way everywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/coded/SupportedFileUti.h"

namespace tavrine {

struct FileTypeFacts {
  std::string_view uti;          // empty for unsupported
  std::string_view newUtiType;   // the identifier of the declared type
  std::string_view defaultFileExtension;
  std::string_view mimeType;
  std::string_view iconName;
};

const FileTypeFacts& facts(SupportedFileUti type);
// "uti: <uti>, mime type: <mime>, file extension: <extension>"
std::string fileTypeId(SupportedFileUti type);

// Every case but unsupported, in declaration order (38).
const std::vector<SupportedFileUti>& knownCases();
// The 20 types taken as import documents; the localisation formats last.
const std::vector<SupportedFileUti>& importableDocumentTypes();

// Whether `identifier` is `parent` or declared below it.
bool conformsTo(std::string_view identifier, std::string_view parent);
// The identifier the program declares for a file name extension (any letter
// case); none for an extension it does not know.
std::optional<std::string_view> preferredIdentifierForExtension(std::string_view extension);
// The identifier of a MIME type as the MIME database names it, trying its
// ancestors (as given, nearest first) when the name itself is not known.
std::optional<std::string_view> identifierForMimeType(std::string_view mimeType,
                                                      const std::vector<std::string>& ancestors = {});

}  // namespace tavrine
