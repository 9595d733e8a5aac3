/*
 * Decides a file's import format in two stages. The type identifier, extension and base name are
 * first matched against the import table; if that finds nothing and the type is plain text or XML,
 * the contents are checked row by row. An unknown type identifier ends the search at once,
 * whatever the name says.
 */
#include "Tavrine/import/analysis/FileTypeAnalyzer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {

// Changes ASCII letters only, so the bytes of other characters in a UTF-8 name stay intact.
std::string lowered(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The rows told apart by their text, in the order their checks run.
const std::vector<const ImportFormatRow*>& byContentsRows() {
  // Built once, on first use. It keeps pointers into the import table, so that table has to stay
  // in place.
  static const std::vector<const ImportFormatRow*> rows = [] {
    std::vector<const ImportFormatRow*> out;
    for (const auto& row : importFormatRows()) {
      if (row.byContents) out.push_back(&row);
    }
    // A stable sort leaves rows of equal check order as the table has them.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto* a, const auto* b) { return a->contentCheckOrder < b->contentCheckOrder; });
    return out;
  }();
  return rows;
}

std::optional<SupportedImportFile> byContents(std::string_view text) {
  for (const auto* row : byContentsRows()) {
    if (row->byContents(text)) return row->format;
  }
  return std::nullopt;
}

// An empty extension or base name in a match accepts any. The first match wins, so the order of
// the table counts.
SupportedImportFile byType(SupportedFileUti type, std::string_view extension, std::string_view baseName) {
  for (const auto& row : importFormatRows()) {
    for (const auto& match : row.types) {
      if (match.type != type) continue;
      if (!match.extension.empty() && match.extension != extension) continue;
      if (!match.baseName.empty() && match.baseName != baseName) continue;
      return row.format;
    }
  }
  return SupportedImportFile::unsupported;
}

}  // namespace

SupportedImportFile FileTypeAnalyzerImpl::analyze(const ImportDocument& document) const {
  using F = SupportedImportFile;
  using U = SupportedFileUti;
  // A name without a dot keeps its case and has no extension.
  std::string baseName = document.fileName;
  std::string extension;
  if (const auto dot = document.fileName.rfind('.'); dot != std::string::npos) {
    baseName = lowered(document.fileName.substr(0, dot));
    extension = lowered(document.fileName.substr(dot + 1));
  }
  const auto uti = fileUtiOfTypeIdentifier(document.typeIdentifier);
  if (!uti) return F::unsupported;
  F result = byType(*uti, extension, baseName);
  if (result != F::unsupported) return result;
  switch (*uti) {
    case U::text:
    case U::plainText:
    case U::utf8PlainText:
    case U::utf16ExternalPlainText:
    case U::utf16PlainText:
    case U::xml:
      break;
    default:
      return F::unsupported;
  }
  std::optional<CaughtError> error;
  ExceptionCatcher::catchException(
      [&] {
        // Tries UTF-8, then big-endian, then little-endian UTF-16. Decoding alone does not end the
        // search: ASCII text in UTF-16 is also valid UTF-8 with zeros in between, so it goes on
        // until a format is recognised.
        for (int encoding = 0; encoding < 3 && result == F::unsupported; ++encoding) {
          const auto text = encoding == 0 ? decodeUtf8(document.contents)
                                          : decodeUtf16(document.contents, /*bigEndian=*/encoding == 1);
          if (!text) continue;
          if (auto found = byContents(*text)) result = *found;
        }
      },
      error);
  return result;
}

}  // namespace tavrine
