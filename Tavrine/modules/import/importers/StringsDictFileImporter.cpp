/*
 * Turns one property list into plural keys for a single language. The top-level dictionary is
 * walked once, an entry that fails a check is skipped, and the status ends up with the built and
 * skipped counts. Each return path first sets the status and then moves the file into files, so
 * even a rejected file is reported.
 */
#include "Tavrine/modules/import/importers/StringsDictFileImporter.h"

#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "platform/plist/PropertyList.h"

namespace tavrine {
namespace {

// A missing key and a value of another type both give nullptr, so callers need one check for
// either.
const platform::plist::Dictionary* dictionaryAt(const platform::plist::Dictionary& in, std::string_view key) {
  const auto* value = in.find(key);
  return value ? value->asDictionary() : nullptr;
}

const std::string* stringAt(const platform::plist::Dictionary& in, std::string_view key) {
  const auto* value = in.find(key);
  return value ? value->asString() : nullptr;
}

}  // namespace

void StringsDictFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                         const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                         std::vector<ImportFileViewModel>& files) const {
  // Declared outside the try block because entries, taken from it, is used until the end of the
  // method.
  platform::plist::Value root;
  try {
    root = platform::plist::read(std::string_view(file.fileContents));
  } catch (const std::exception&) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  const auto* entries = root.asDictionary();
  if (!entries) {
    // A readable list that is no dictionary holds no entries this format knows.
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList);
    files.push_back(std::move(file));
    return;
  }
  int built = 0;
  for (const auto& [name, value] : *entries) {
    const auto* entry = value.asDictionary();
    if (!entry || !isUsableKeyName(name)) continue;
    const auto* format = stringAt(*entry, "NSStringLocalizedFormatKey");
    // For "%#@count@", 9 characters long, substr(3, 5) gives "count". The size check keeps "%#@"
    // out, which passes both other tests but would make size() - 4 wrap around. Text after the
    // variable, as in "%#@count@ left", fails the check for the last character.
    if (!format || format->size() < 4 || format->rfind("%#@", 0) != 0 || format->back() != '@') continue;
    const auto* variable = dictionaryAt(*entry, format->substr(3, format->size() - 4));
    if (!variable) continue;
    const auto* specType = stringAt(*variable, "NSStringFormatSpecTypeKey");
    if (!specType || *specType != "NSStringPluralRuleType") continue;
    KeyFactory factory{context};
    const bool base = factory.isBase(language);
    TranslationKeyViewModel key = factory.key(name);
    key.isPlural = true;
    for (const auto form : allCases<PluralForm>()) {
      const auto* text = stringAt(*variable, toRaw(form));
      if (!text) continue;
      // Forms the entry lacks are left out of the key, not filled with empty texts.
      auto v = factory.value(language, form, bracketPlaceholders(*text, detectStringsFileStylePlaceholders(*text)), base);
      key.translationValues.emplace(v.id(), std::move(v));
    }
    if (key.translationValues.empty()) continue;
    factory.setPluralBasePhrase(key, language);
    keys.push_back(std::move(key));
    ++built;
  }
  // With 5 entries and 3 keys built this is imported(3, 2); an empty dictionary gives imported(0,
  // 0).
  file.status = ImportFileStatus::imported(built, static_cast<int>(entries->size()) - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
