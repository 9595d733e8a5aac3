#include "Tavrine/modules/import/importers/StringCatalogImporter.h"

#include <algorithm>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "Tavrine/modules/import/support/JsonDocument.h"
#include "Tavrine/modules/import/support/NativePlaceholders.h"
#include "Tavrine/modules/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"

namespace tavrine {
namespace {

using Json = nlohmann::json;

// A language of the file, looked up once for all its texts.
struct CatalogLanguage {
  ImportLanguage language;
  std::vector<PluralForm> forms;  // its plural forms and an explicit zero
  std::string tag;                // its locale id as a language tag ("pt-BR")
};

struct CollectedText {
  const CatalogLanguage* language;  // the import's own look-up of the code
  std::optional<PluralForm> form;  // none: a plain unit, placed once the key's kind is known
  std::string_view text;  // in the document
  std::string variant;  // empty for the language's own text
};

// The deepest nesting of arrays and objects, counted over the bytes before
// parsing, so a hostile document never reaches the recursive parts.
std::size_t nestingDepth(std::string_view bytes) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The text of {"stringUnit": {"state": ..., "value": ...}}; `plain` stays
// true only for the state the generator writes by default.
std::optional<std::string_view> unitText(const JsonNode& holder, bool& plain) {
  const auto unit = holder.member("stringUnit");
  const auto state = unit.member("state");
  const auto value = unit.member("value");
  if (!state.isString() || !value.isString()) return std::nullopt;
  if (state.text() != "translated" || unit.size() != 2 || holder.size() != 1) plain = false;
  return value.text();
}

// The device variations of a localization; none when it has none.
JsonNode catalogDevicesOf(const JsonNode& localization) {
  const auto device = localization.member("variations").member("device");
  return device.isObject() && !device.empty() ? device : JsonNode();
}

// The object whose texts become the language's own values: the localization
// itself, or for device variations the "other" device, else the first one.
// The other devices are variants.
JsonNode primaryOf(const JsonNode& localization, bool& plain) {
  const auto device = catalogDevicesOf(localization);
  if (!device) return localization;
  plain = false;
  if (const auto other = device.member("other")) return other;
  return device.firstMember();
}

// The texts of one holder: a string unit, or plural variations by category
// (those of the language and an explicit zero, which Apple's formats honour
// in every language). True when the holder is plural.
bool collectCatalogHolder(const JsonNode& holder, const CatalogLanguage& language, const std::string& variant,
                          bool& plain, std::vector<CollectedText>& texts) {
  const auto plural = holder.member("variations").member("plural");
  if (plural.isObject()) {
    const auto& forms = language.forms;
    plural.forEachMember([&](std::string_view category, const JsonNode& unit) {
      const auto form = fromRaw<PluralForm>(category);
      if (!form || std::find(forms.begin(), forms.end(), *form) == forms.end()) return;
      if (auto text = unitText(unit, plain)) texts.push_back({&language, *form, *text, variant});
    });
    return true;
  }
  if (auto text = unitText(holder, plain)) texts.push_back({&language, std::nullopt, *text, variant});
  return false;
}

}  // namespace

std::optional<std::string> StringCatalogImporter::likelySubtags(const std::string& code) {
  UErrorCode status = U_ZERO_ERROR;
  std::string tag = code;
  std::replace(tag.begin(), tag.end(), '_', '-');
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus() || std::string(locale.getLanguage()).empty()) return std::nullopt;
  locale.addLikelySubtags(status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::string(locale.getLanguage()) + "_" + locale.getScript() + "_" + locale.getCountry();
}

void StringCatalogImporter::importFile(ImportFileViewModel file, const KnownLanguage&, const ImportContext& context,
                                       std::vector<TranslationKeyViewModel>& keys,
                                       std::vector<ImportFileViewModel>& files) const {
  if (nestingDepth(file.fileContents) > maxNesting) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  // The document's texts are views of the file's bytes, which stay with the file until it is handed on.
  const auto document = JsonDocument::read(file.fileContents);
  const auto root = document ? document->root() : JsonNode();
  const auto strings = root.member("strings");
  if (!strings.isObject()) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson);
    files.push_back(std::move(file));
    return;
  }
  std::vector<KnownLanguage> projectLanguages = context.additionalLanguages;
  if (context.baseLanguage) projectLanguages.insert(projectLanguages.begin(), *context.baseLanguage);
  const auto inProject = [&](const KnownLanguage& language) {
    return std::find(projectLanguages.begin(), projectLanguages.end(), language) != projectLanguages.end();
  };
  const auto exactly = [&](std::string code) -> std::optional<KnownLanguage> {
    std::replace(code.begin(), code.end(), '-', '_');
    std::optional<KnownLanguage> found;
    if (code == KnownLanguage::allLanguagesLocaleId) {
      found = KnownLanguage::makeAllLanguages();
    } else {
      found = languageProvider_.knownLanguage(code);
    }
    if (found && !inProject(*found)) found.reset();
    return found;
  };
  // The project languages some code of the file names exactly: those take
  // no other code ("en-US" does not overwrite the file's own "en").
  std::set<std::string_view> codes;
  strings.forEachMember([&](std::string_view, const JsonNode& entry) {
    entry.member("localizations").forEachMember([&](std::string_view code, const JsonNode&) { codes.insert(code); });
  });
  std::vector<KnownLanguage> named;
  for (const auto code : codes) {
    if (auto found = exactly(std::string(code))) named.push_back(*found);
  }
  // A code names a project language exactly, or by BCP 47's likely script
  // and region: "zh-HK" is Traditional Chinese of Hong Kong, "zh_Hant_HK".
  const KeyFactory factory{context};  // one import moment per file
  struct Matched {
    std::optional<KnownLanguage> known;
    std::optional<CatalogLanguage> language;  // of `known`
  };
  std::map<std::string, Matched, std::less<>> matched;
  // The languages found stay in `matched`, where the texts point at them;
  // null for a code that names none of the project's.
  const auto lookUp = [&](std::string_view code) -> const CatalogLanguage* {
    if (const auto it = matched.find(code); it != matched.end())
      return it->second.language ? &*it->second.language : nullptr;
    const std::string written(code);
    auto found = exactly(written);
    if (!found) {
      if (const auto maximal = likelySubtags(written)) {
        for (const auto& language : projectLanguages) {
          if (std::find(named.begin(), named.end(), language) == named.end() &&
              likelySubtags(language.localeId) == maximal) {
            found = language;
            break;
          }
        }
      }
    }
    auto& entry = matched.emplace(written, Matched{std::move(found), std::nullopt}).first->second;
    if (!entry.known) return nullptr;
    std::string tag = entry.known->localeId;
    std::replace(tag.begin(), tag.end(), '_', '-');
    entry.language =
        CatalogLanguage{factory.language(*entry.known), pluralFormsWithExplicitZero(*entry.known), std::move(tag)};
    return &*entry.language;
  };
  // A key without a localization in the source language shows its own name there.
  const CatalogLanguage* source = nullptr;
  std::string sourceCode;
  if (const auto code = root.member("sourceLanguage"); code.isString()) {
    sourceCode = code.text();
    source = lookUp(sourceCode);
  }
  std::string version;
  if (const auto written = root.member("version"); written.isString() && written.text() != "1.0") {
    version = written.text();
  }
  std::string table;
  if (!file.fileSpecs.tableNameOption.isNotApplicable() && file.fileSpecs.tableNameOption.rawValue() != "Localizable") {
    table = file.fileSpecs.tableNameOption.rawValue();
  }
  std::map<std::string, int> leftOut;  // localizations of languages the project lacks, by code
  int built = 0;
  int members = 0;
  keys.reserve(keys.size() + strings.size());
  std::vector<CollectedText> texts;
  std::vector<std::pair<std::string_view, JsonNode>> kept;  // the localizations read, as the file has them
  strings.forEachMember([&](std::string_view name, const JsonNode& entry) {
    ++members;
    if (!isUsableKeyName(name)) return;
    texts.clear();
    kept.clear();
    bool isPlural = false;
    bool plain = entry.isObject();
    const auto localizations = entry.member("localizations");
    // Any other field is written back as the file had it, and nothing is added.
    entry.forEachMember([&](std::string_view field, const JsonNode&) {
      if (field != "localizations") plain = false;
    });
    localizations.forEachMember([&](std::string_view code, const JsonNode& localization) {
      const auto* language = lookUp(code);
      if (!localization.isObject()) return;
      if (!language) {
        ++leftOut[std::string(code)];
        return;
      }
      // A code other than the language's own tag is kept, to be written back.
      if (language->tag != code) plain = false;
      const std::size_t before = texts.size();
      const auto primary = primaryOf(localization, plain);
      if (collectCatalogHolder(primary, *language, {}, plain, texts)) {
        isPlural = true;
        if (primary.size() != 1 || primary.member("variations").size() != 1) plain = false;
      }
      // Other devices and the substitutions' forms are values of their own;
      // the shape around them stays in the entry attribute.
      if (texts.size() > before) {
        catalogDevicesOf(localization).forEachMember([&](std::string_view device, const JsonNode& holder) {
          if (holder != primary) collectCatalogHolder(holder, *language, deviceVariant(device), plain, texts);
        });
        if (const auto substitutions = localization.member("substitutions")) {
          plain = false;
          substitutions.forEachMember([&](std::string_view substitution, const JsonNode& holder) {
            collectCatalogHolder(holder, *language, substitutionVariant(substitution), plain, texts);
          });
        }
      }
      if (texts.size() > before) kept.emplace_back(code, localization);
    });
    bool implicitSource = false;
    if (source) {
      implicitSource = true;
      localizations.forEachMember([&](std::string_view code, const JsonNode&) {
        // Two codes may name the same language; equal languages share one pooled entry.
        const auto* language = lookUp(code);
        if (language && language->language.ref == source->language.ref) implicitSource = false;
      });
      if (implicitSource) {
        texts.push_back({source, std::nullopt, name, {}});
        plain = false;
      }
    }
    TranslationKeyViewModel key = factory.key(std::string(name));
    key.isPlural = isPlural;
    if (!table.empty()) key.customAttributes.emplace(std::string(TranslationKeyViewModel::tableNameAttributeKey), table);
    if (!version.empty()) key.customAttributes.emplace(std::string(versionAttributeKey), version);
    if (!plain) {
      Json shape = Json::object();
      entry.forEachMember([&](std::string_view field, const JsonNode& value) {
        if (field != "localizations") shape["entry"][std::string(field)] = value.toJson();
      });
      // An entry without localizations gets none written back.
      if (localizations) {
        Json written = Json::object();
        for (const auto& [code, localization] : kept) written[std::string(code)] = localization.toJson();
        shape["localizations"] = std::move(written);
      }
      if (implicitSource) shape["implicit"] = sourceCode;
      key.customAttributes.emplace(std::string(entryAttributeKey), shape.dump());
    }
    for (auto& collected : texts) {
      // A plain unit of a plural key holds for every count; a substitution is
      // a count of its own.
      const bool countOfItsOwn = isPlural || collected.variant.starts_with(substitutionVariantPrefix);
      const ImportLanguage& language = collected.language->language;
      const auto form = collected.form.value_or(countOfItsOwn ? PluralForm::other : language.singular);
      const bool base = language.base;
      auto phrase = bracketNativePlaceholders(collected.text, NativePlaceholderStyle::stringsFile);
      // A plural key's base phrase is its singular form in the base language.
      if (base && collected.variant.empty() &&
          (!isPlural || form == language.singular || key.basePhrase.string.empty())) {
        key.basePhrase = AttributedText(phrase);
      }
      auto value = factory.value(language, form, std::move(phrase), base);
      if (!collected.variant.empty()) value.variant = collected.variant;
      key.translationValues.insert_or_assign(value.id(), std::move(value));
    }
    keys.push_back(std::move(key));
    ++built;
  });
  int valuesLeft = 0;
  for (const auto& [code, count] : leftOut) valuesLeft += count;
  file.status = ImportFileStatus::imported(built, members - built + valuesLeft);
  for (const auto& [code, count] : leftOut) {
    file.status.skippedEntries.push_back(code + ": " + std::to_string(count) + (count == 1 ? " localization" : " localizations") +
                                         " left out, the project has no such language");
  }
  files.push_back(std::move(file));
}

}  // namespace tavrine
