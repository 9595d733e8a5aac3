/*
 * Reads the data elements directly under the root of an XML resources file into translation keys.
 * The file has to declare version 2.0 in a resheader, and the version chosen for the import must
 * be 2.0 as well, before any entry is read. parseDataElement then extracts each entry and
 * convertParsedUnit makes it a key.
 */
#include "Tavrine/modules/import/importers/ResourcesFileImporter.h"

#include <cstring>

#include "Tavrine/modules/import/importers/EntryConversion.h"
#include "Tavrine/modules/import/importers/XliffFileImporter.h"
#include "Tavrine/modules/import/support/TextDecoding.h"
#include "Tavrine/modules/import/support/Xml.h"

namespace tavrine {

// Only a missing name attribute gives no entry. An empty name passes here and is left to
// isUsableKeyName, and a missing value or comment leaves its field empty.
std::optional<ParsedTranslationData> ResourcesFileImporter::parseDataElement(const pugi::xml_node& data,
                                                                             SupportedFileVersion version) {
  const auto name = data.attribute("name");
  if (!name) return std::nullopt;
  ParsedTranslationData entry{name.value(), {}, {}, {}};
  if (version != SupportedFileVersion::version2_0) return entry;
  for (auto child : data.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::strcmp(child.name(), "value") == 0) entry.rawTranslations = trimWhitespace(innerText(child));
    if (std::strcmp(child.name(), "comment") == 0) entry.description = trimWhitespace(innerText(child));
  }
  return entry;
}

void ResourcesFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                       const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                       std::vector<ImportFileViewModel>& files) const {
  // Moves the file into the results, so the caller has to return at once and not touch it again.
  const auto reject = [&](ImportFailReason reason) {
    file.status = ImportFileStatus::rejected(reason);
    files.push_back(std::move(file));
  };
  pugi::xml_document document;
  if (!loadXml(document, file.fileContents, /*keepWhitespaceText=*/true)) return reject(ImportFailReason::fileCannotBeRead);
  const auto version = file.fileSpecs.fileVersion;
  int counted = 0;
  if (const auto decoded = decodeText(file.fileContents); decoded && version == SupportedFileVersion::version2_0)
    counted = countOccurrences(*decoded, "</data>");
  const auto root = document.document_element();
  bool versionFound = false;
  for (auto child : root.children("resheader")) {
    if (std::strcmp(child.attribute("name").value(), "version") != 0 || !child.child("value")) continue;
    if (trimWhitespace(innerText(child.child("value"))) == "2.0") {
      versionFound = true;
      break;
    }
  }
  // The file's own declaration is checked first: without a 2.0 header the reason is
  // versionMismatch, whatever version was chosen.
  if (!versionFound) return reject(ImportFailReason::versionMismatch);
  if (version != SupportedFileVersion::version2_0) return reject(ImportFailReason::versionNotSupported);
  int entries = 0;
  int built = 0;
  for (auto child : root.children("data")) {
    const auto entry = parseDataElement(child, version);
    ++entries;
    if (!entry || !isUsableKeyName(entry->key)) continue;
    keys.push_back(convertParsedUnit(*entry, file, language, KeyFactory{context}));
    ++built;
  }
  // Closing tags in the raw text also count data elements that are not direct children of the
  // root, while self-closing ones show up only in the loop, so the larger count is used. With 10
  // tags, 9 entries and 8 keys built, 2 are reported as skipped.
  file.status = ImportFileStatus::imported(built, std::max(counted, entries) - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
