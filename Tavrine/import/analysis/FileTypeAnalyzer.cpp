#include "Tavrine/import/analysis/FileTypeAnalyzer.h"

#include <optional>
#include <string_view>
#include <vector>

#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {

std::string lowered(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::optional<SupportedImportFile> byContents(std::string_view text) {
  using F = SupportedImportFile;
  if (contains(text, "<!DOCTYPE plist")) return F::appleStringsDict;
  if (contains(text, "<resources>") && contains(text, "</resources>") &&
      (contains(text, "<string name=") || contains(text, "<plurals name=")))
    return F::androidXmlStrings;
  if (contains(text, "</xliff>")) return F::xliff;
  if (contains(text, "<resheader name=\"resmimetype\">") && contains(text, "<value>text/microsoft-resx</value>"))
    return F::resourcesFile;
  return std::nullopt;
}

}  // namespace

SupportedImportFile FileTypeAnalyzerImpl::analyze(const ImportDocument& document) const {
  using F = SupportedImportFile;
  using U = SupportedFileUti;
  std::string baseName = document.fileName;
  std::string extension;
  if (const auto dot = document.fileName.rfind('.'); dot != std::string::npos) {
    baseName = lowered(document.fileName.substr(0, dot));
    extension = lowered(document.fileName.substr(dot + 1));
  }
  const auto uti = fileUtiOfTypeIdentifier(document.typeIdentifier);
  if (!uti) return F::unsupported;
  F result = F::unsupported;
  switch (*uti) {
    case U::appleStrings: result = F::appleStrings; break;
    case U::appleStringsDict: result = F::appleStringsDict; break;
    case U::xcodeStringCatalog: result = F::xcodeStringCatalog; break;
    case U::text: result = extension == "strings" ? F::appleStrings : F::unsupported; break;
    case U::commaSeperatedText: result = F::csv; break;
    case U::xml: result = baseName == "strings" ? F::androidXmlStrings : F::unsupported; break;
    case U::xliff: result = F::xliff; break;
    case U::resw: result = F::resourcesFile; break;
    case U::json: result = F::json; break;
    case U::xmlPropertyList: result = extension == "stringsdict" ? F::appleStringsDict : F::unsupported; break;
    case U::excel: result = F::excel; break;
    case U::portableObject: result = F::poFile; break;
    default: break;
  }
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
