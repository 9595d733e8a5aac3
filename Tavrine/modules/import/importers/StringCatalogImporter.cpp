#include "Tavrine/modules/import/importers/StringCatalogImporter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Tavrine/modules/import/formats/StringCatalog.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"

namespace tavrine {
namespace {

struct CollectedText {
  KnownLanguage language;
  PluralForm form;
  std::string text;
};

}  // namespace

void StringCatalogImporter::importFile(ImportFileViewModel file, const KnownLanguage&, const ImportContext& context,
                                       std::vector<TranslationKeyViewModel>& keys,
                                       std::vector<ImportFileViewModel>& files) const {
  // The plain object type: the ordered one looks up each new member linearly,
  // which made a large catalog quadratic. Entries are turned into the model's
  // ordered type one by one.
  const auto json = nlohmann::json::parse(file.fileContents, nullptr, false);
  const auto strings = json.is_object() ? json.find("strings") : json.end();
  if (!json.is_object() || strings == json.end() || !strings->is_object()) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson);
    files.push_back(std::move(file));
    return;
  }
  const auto projectLanguage = [&](std::string code) -> std::optional<KnownLanguage> {
    std::replace(code.begin(), code.end(), '-', '_');
    std::optional<KnownLanguage> found;
    if (code == KnownLanguage::allLanguagesLocaleId) {
      found = KnownLanguage::makeAllLanguages();
    } else if (const auto it = languageProvider_.allKnownLanguages().find(code);
               it != languageProvider_.allKnownLanguages().end()) {
      found = it->second;
    }
    if (!found) return std::nullopt;
    const bool inProject = (context.baseLanguage && *context.baseLanguage == *found) ||
                           std::find(context.additionalLanguages.begin(), context.additionalLanguages.end(), *found) !=
                               context.additionalLanguages.end();
    return inProject ? found : std::nullopt;
  };
  std::string table;
  if (!file.fileSpecs.tableNameOption.isNotApplicable() && file.fileSpecs.tableNameOption.rawValue() != "Localizable") {
    table = file.fileSpecs.tableNameOption.rawValue();
  }
  const KeyFactory factory{context};  // one import moment per file
  int built = 0;
  int members = 0;
  for (const auto& [name, plainEntry] : strings->items()) {
    ++members;
    if (!isUsableKeyName(name)) continue;
    const nlohmann::ordered_json entry(plainEntry);
    std::vector<CollectedText> texts;
    bool isPlural = false;
    if (const auto singular = SCSingularLocalizations::initFromDictionary(entry)) {
      for (const auto& [code, unit] : singular->localizations) {
        if (auto language = projectLanguage(code)) {
          texts.push_back({*language, singularFormOf(*language), unit.stringUnit.value});
        }
      }
    } else if (const auto plural = SCPluralLocalizations::initFromDictionary(entry)) {
      for (const auto& [code, variation] : plural->localizations) {
        const auto language = projectLanguage(code);
        if (!language) continue;
        isPlural = true;
        const auto forms = pluralForms(language->baseLanguage);
        for (const auto& [formName, unit] : variation.variations.plural) {
          const auto form = fromRaw<PluralForm>(formName);
          if (!form || std::find(forms.begin(), forms.end(), *form) == forms.end()) continue;
          texts.push_back({*language, *form, unit.stringUnit.value});
        }
      }
    }
    TranslationKeyViewModel key = factory.key(name);
    key.isPlural = isPlural;
    if (!table.empty()) key.customAttributes.emplace(std::string(TranslationKeyViewModel::tableNameAttributeKey), table);
    for (auto& collected : texts) {
      const bool base = factory.isBase(collected.language);
      auto phrase = bracketPlaceholders(collected.text, detectStringsFileStylePlaceholders(collected.text));
      // A plural key's base phrase is its singular form in the base language.
      if (base && (!isPlural || collected.form == singularFormOf(collected.language) || key.basePhrase.string.empty())) {
        key.basePhrase = AttributedText(phrase);
      }
      auto value = factory.value(collected.language, collected.form, std::move(phrase), base);
      key.translationValues.insert_or_assign(value.id(), std::move(value));
    }
    keys.push_back(std::move(key));
    ++built;
  }
  file.status = ImportFileStatus::imported(built, members - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
