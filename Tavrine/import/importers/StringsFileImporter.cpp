#include "Tavrine/import/importers/StringsFileImporter.h"

#include "Tavrine/import/formats/StringsFileParser.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/NativePlaceholders.h"

namespace tavrine {

void StringsFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                     const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                     std::vector<ImportFileViewModel>& files) const {
  // The entries are copied out of the file's own bytes, which stay with it.
  const auto text = utf8View(file.fileContents);
  if (!text) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  auto entries = parseStringsFile(*text);
  if (!entries) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList);
    files.push_back(std::move(file));
    return;
  }
  // The names are checked here, where a skipped one is noted for the file;
  // the keys of the others are built in parts.
  std::vector<StringsFileEntry*> usable;
  usable.reserve(entries->size());
  for (auto& entry : *entries) {
    if (!entry.value) {
      using Kind = StringsFileEntry::Kind;
      noteSkippedKey(entry.key, entry.kind == Kind::list         ? "its value is a list, not a text"
                                : entry.kind == Kind::dictionary ? "its value is a dictionary, not a text"
                                                                 : "its value is data, not a text");
      continue;
    }
    if (isUsableKeyName(entry.key)) usable.push_back(&entry);
  }
  const int built = static_cast<int>(usable.size());
  // One date for the whole file, as the other readers take it.
  const KeyFactory factory{context};
  const auto imported = factory.language(language);
  keys.reserve(keys.size() + usable.size());
  buildKeysInParts(usable.size(), keys, [&](std::size_t i, std::vector<TranslationKeyViewModel>& into) {
    auto& entry = *usable[i];
    auto phrase = bracketNativePlaceholders(*entry.value, NativePlaceholderStyle::stringsFile);
    into.push_back(factory.singularKey(std::move(entry.key), imported, std::move(phrase)));
  });
  file.status = ImportFileStatus::imported(built, static_cast<int>(entries->size()) - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
