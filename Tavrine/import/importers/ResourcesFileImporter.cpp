/*
 * Turns the string entries of a .resx-style XML document into translation keys. importFile loads
 * the document, checks the version its headers state and then the version chosen for the import,
 * and only then builds keys. Each data child of the root passes isTranslatableText, then
 * parseDataElement, then the key name check before it is converted. Whether rejected or imported,
 * the file is moved into the result list once, with its status set first.
 */
#include "Tavrine/import/importers/ResourcesFileImporter.h"

#include <cstring>

#include "Tavrine/import/importers/EntryConversion.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"

namespace tavrine {
namespace {

// Files, images and serialized objects carry a type or a MIME type; names
// starting with ">>" are the designer's own. None is a text to translate.
bool isTranslatableText(const pugi::xml_node& data) {
  const std::string_view type = data.attribute("type").value();
  // A missing attribute reads as an empty string, so an entry without a type counts as text. The
  // comma in the prefix admits "System.String, mscorlib" but not "System.StringComparer".
  const bool textType = type.empty() || type == "System.String" || type.rfind("System.String,", 0) == 0;
  return textType && !data.attribute("mimetype") && std::string_view(data.attribute("name").value()).rfind(">>", 0) != 0;
}

}  // namespace

std::optional<ParsedTranslationData> ResourcesFileImporter::parseDataElement(const pugi::xml_node& data,
                                                                             SupportedFileVersion version) {
  const auto name = data.attribute("name");
  if (!name) return std::nullopt;
  ParsedTranslationData entry{name.value(), {}, {}, {}};
  // For other versions the entry holds just its key, with no text or description.
  if (version != SupportedFileVersion::version2_0) return entry;
  // xml:space="preserve" keeps the value's spaces, a trailing one included.
  const auto preserves = [](const pugi::xml_node& node) {
    return std::strcmp(node.attribute("xml:space").value(), "preserve") == 0;
  };
  for (auto child : data.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::strcmp(child.name(), "value") == 0) {
      // The attribute counts on either the entry or its value element. If value occurs twice, the
      // last one wins.
      entry.rawTranslations = preserves(data) || preserves(child) ? innerText(child) : trimWhitespace(innerText(child));
    }
    if (std::strcmp(child.name(), "comment") == 0) entry.description = trimWhitespace(innerText(child));
  }
  return entry;
}

void ResourcesFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                       const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                       std::vector<ImportFileViewModel>& files) const {
  // Moves the file away, so callers must return at once and not touch it again.
  const auto reject = [&](ImportFailReason reason) {
    file.status = ImportFileStatus::rejected(reason);
    files.push_back(std::move(file));
  };
  pugi::xml_document document;
  if (!loadXml(document, file.fileContents, /*keepWhitespaceText=*/true)) return reject(ImportFailReason::fileCannotBeRead);
  const auto version = file.fileSpecs.fileVersion;
  const auto root = document.document_element();
  // Entries are counted in the document, not its text: the sample entry in
  // the standard header's comment is none.
  int counted = 0;
  visitInline(root, {nullptr, [&](const pugi::xml_node& element) { if (std::strcmp(element.name(), "data") == 0) ++counted; },
                     nullptr});
  bool versionFound = false;
  // A version header with another number does not end the search; one that reads 2.0 is enough.
  for (auto child : root.children("resheader")) {
    if (std::strcmp(child.attribute("name").value(), "version") != 0 || !child.child("value")) continue;
    if (trimWhitespace(innerText(child.child("value"))) == "2.0") {
      versionFound = true;
      break;
    }
  }
  if (!versionFound) return reject(ImportFailReason::versionMismatch);
  if (version != SupportedFileVersion::version2_0) return reject(ImportFailReason::versionNotSupported);
  int built = 0;
  for (auto child : root.children("data")) {
    if (!isTranslatableText(child)) continue;
    auto entry = parseDataElement(child, version);
    if (!entry || !isUsableKeyName(entry->key)) continue;
    keys.push_back(convertParsedUnit(std::move(*entry), file, language, KeyFactory{context}));
    ++built;
  }
  // With 10 elements counted and 7 built, 3 are reported as skipped.
  file.status = ImportFileStatus::imported(built, counted - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
