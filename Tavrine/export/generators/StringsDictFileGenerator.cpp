#include "Tavrine/export/generators/StringsDictFileGenerator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"
#include "platform/plist/PropertyList.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

std::string formValueType(const std::string& otherText) {
  auto found = placeholdersOf(otherText);
  if (found.empty()) return "ld";
  const auto first = std::min_element(found.begin(), found.end(),
                                      [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  return first->dataType == PlaceholderDataType::floatingPointNumber ? "lf" : "ld";
}

// The catalog shape of a substitution the key came with: its argument's
// number and format, from the language's localization, else another's.
struct StringsDictSubstitution {
  std::optional<std::int64_t> argNum;
  std::string formatSpecifier = "lld";
};

StringsDictSubstitution stringsDictSubstitutionOf(const TranslationKeyViewModel& key, const std::string& code,
                                      const std::string& name) {
  StringsDictSubstitution shape;
  const auto it = key.customAttributes().find(std::string(StringCatalogImporter::entryAttributeKey));
  if (it == key.customAttributes().end()) return shape;
  const auto stored = platform::parseJsonOrDiscarded(it->second);
  if (!stored.is_object() || !stored.contains("localizations") || !stored["localizations"].is_object()) return shape;
  const auto& localizations = stored["localizations"];
  const auto read = [&](const nlohmann::json& localization) {
    if (!localization.is_object() || !localization.contains("substitutions")) return false;
    const auto& substitutions = localization["substitutions"];
    if (!substitutions.is_object() || !substitutions.contains(name) || !substitutions[name].is_object()) return false;
    const auto& found = substitutions[name];
    if (found.contains("argNum") && found["argNum"].is_number_integer()) shape.argNum = found["argNum"].get<std::int64_t>();
    if (found.contains("formatSpecifier") && found["formatSpecifier"].is_string()) {
      shape.formatSpecifier = found["formatSpecifier"].get<std::string>();
    }
    return true;
  };
  if (localizations.contains(code) && read(localizations[code])) return shape;
  for (const auto& [other, localization] : localizations.items()) {
    if (read(localization)) break;
  }
  return shape;
}

// The device whose text the language's own value is: "other", or the first
// device of a localization that had no "other".
std::string stringsDictOwnDevice(const TranslationKeyViewModel& key, const std::string& code) {
  const auto it = key.customAttributes().find(std::string(StringCatalogImporter::entryAttributeKey));
  if (it == key.customAttributes().end()) return "other";
  const auto stored = platform::parseJsonOrDiscarded(it->second);
  const nlohmann::json* at = &stored;
  for (const std::string name : {"localizations", code.c_str(), "variations", "device"}) {
    if (!at->is_object() || !at->contains(name)) return "other";
    at = &(*at)[name];
  }
  if (!at->is_object() || at->empty() || at->contains("other")) return "other";
  return at->begin().key();
}

// "%arg", the catalog's stand-in for a substitution's count, as the
// argument's own specifier ("%2$lld").
std::string stringsDictWithArgument(std::string text, const StringsDictSubstitution& shape) {
  const std::string specifier =
      "%" + (shape.argNum ? std::to_string(*shape.argNum) + "$" : std::string()) + shape.formatSpecifier;
  for (auto at = text.find("%arg"); at != std::string::npos; at = text.find("%arg", at + specifier.size())) {
    text.replace(at, 4, specifier);
  }
  return text;
}

std::string textAt(const nlohmann::json& kept, const char* member, std::string fallback = {}) {
  const auto it = kept.find(member);
  return it != kept.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Whether a number of the variable finds no form of its category and takes
// "other": a whole number of a category the key has no text of, or any
// number where the value type is no whole number. A file that covers every
// whole number (Russian one, few and many under "ld") needs no "other".
bool fallsBackOnOther(const TranslationKeyViewModel& key, const std::string& localeId,
                      const std::vector<std::pair<PluralForm, std::uint64_t>>& reached, const std::string& valueType) {
  const bool wholeNumbers = !valueType.empty() && std::string_view("diouxX").find(valueType.back()) != std::string_view::npos;
  if (!wholeNumbers) return true;
  return std::any_of(reached.begin(), reached.end(),
                     [&](const auto& sample) { return !findValue(key, localeId, sample.first); });
}

// The entry as the file had it: its format, the variable under its own name
// and value type, the other variables it names. The text around the variable
// is compared as the values hold it, placeholders converted as theirs are
// ("%007$@" is written "%7$@"). When a form no longer holds that text, the
// variable's reference alone is the format and each form the whole text.
platform::plist::Value keptEntry(const BaseFileGeneratorImpl& generator, const nlohmann::json& kept,
                                 const std::vector<std::pair<PluralForm, std::string>>& texts,
                                 const ExportFileSpecsViewModel& options, const std::string& fallbackValueType) {
  const auto format = textAt(kept, "format");
  const auto name = textAt(kept, "variable", "VARIABLE");
  const auto rawPrefix = textAt(kept, "prefix");
  const auto rawSuffix = textAt(kept, "suffix");
  const auto asValues = [&](const std::string& raw) {
    return generator.convertPlaceholders(bracketNativePlaceholders(raw, NativePlaceholderStyle::stringsFile), options);
  };
  const auto prefix = asValues(rawPrefix);
  const auto suffix = asValues(rawSuffix);
  const bool framed = rawPrefix.size() + rawSuffix.size() < format.size() && format.starts_with(rawPrefix) &&
                      format.ends_with(rawSuffix);
  const bool fits = framed && std::all_of(texts.begin(), texts.end(), [&](const auto& entry) {
                      const auto& text = entry.second;
                      return text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) &&
                             text.ends_with(suffix);
                    });
  platform::plist::Dictionary variable{
      {"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
      {"NSStringFormatValueTypeKey", textAt(kept, "valueType", fallbackValueType)},
  };
  for (const auto& [form, text] : texts) {
    variable.set(std::string(toRaw(form)),
                 fits ? text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()) : text);
  }
  const auto reference = framed ? format.substr(rawPrefix.size(), format.size() - rawPrefix.size() - rawSuffix.size())
                                : "%#@" + name + "@";
  platform::plist::Dictionary entry{{"NSStringLocalizedFormatKey", fits ? format : reference}};
  entry.set(name, std::move(variable));
  if (kept.contains("variables") && kept["variables"].is_object()) {
    for (const auto& [otherName, members] : kept["variables"].items()) {
      if (otherName == name || !members.is_object()) continue;
      platform::plist::Dictionary other;
      for (const auto& [member, text] : members.items()) {
        if (text.is_string()) other.set(member, text.get<std::string>());
      }
      entry.set(otherName, std::move(other));
    }
  }
  return entry;
}

}  // namespace

bool StringsDictFileGeneratorImpl::carries(const TranslationKeyViewModel& key, const TranslationValueViewModel& value) {
  if (value.variant.empty()) return true;
  if (key.isPlural) return false;
  if (substitutionOfVariant(value.variant.str())) return true;
  // Devices, unless the language's substitutions take the entry.
  return deviceOfVariant(value.variant.str()) &&
         std::none_of(key.translationValues.begin(), key.translationValues.end(), [&](const auto& other) {
           return other.second.localeId == value.localeId && substitutionOfVariant(other.second.variant.str());
         });
}

platform::plist::Value StringsDictFileGeneratorImpl::variantEntry(const TranslationKeyViewModel& key,
                                                                  const ExportFileSpecsViewModel& options,
                                                                  const KnownLanguage& language) const {
  const auto written = [&](const TranslationValueViewModel& value) {
    return convertPlaceholders(capitalize(value.phrase.string, key.capitalizationPreference, language.locale), options);
  };
  const auto* own = findValue(key, language.localeId, singularForm(language));
  const std::string format = own ? written(*own) : std::string();
  std::vector<const TranslationValueViewModel*> substitutions, devices;
  for (const auto& [id, value] : key.translationValues) {
    if (value.localeId != language.localeId || value.variant.empty()) continue;
    if (substitutionOfVariant(value.variant.str())) substitutions.push_back(&value);
    if (deviceOfVariant(value.variant.str())) devices.push_back(&value);
  }
  const std::string code = languageTag(language.localeId);
  if (!substitutions.empty()) {
    // Each substitution is a variable of the format, with its forms in the language's order.
    platform::plist::Dictionary entry{{"NSStringLocalizedFormatKey", format}};
    std::vector<std::string> names;
    for (const auto* value : substitutions) {
      auto name = *substitutionOfVariant(value->variant.str());
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    for (const auto& name : names) {
      const auto shape = stringsDictSubstitutionOf(key, code, name);
      platform::plist::Dictionary variable{{"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
                                           {"NSStringFormatValueTypeKey", shape.formatSpecifier}};
      for (const auto form : pluralFormsWithExplicitZero(language)) {
        const auto it = key.translationValues.find(
            translationValueId(language.localeId, toRaw(form), substitutionVariant(name)));
        if (it != key.translationValues.end()) variable.set(std::string(toRaw(form)), stringsDictWithArgument(written(it->second), shape));
      }
      entry.set(name, std::move(variable));
    }
    return entry;
  }
  if (!devices.empty()) {
    platform::plist::Dictionary rule{{stringsDictOwnDevice(key, code), format}};
    for (const auto* value : devices) rule.set(*deviceOfVariant(value->variant.str()), written(*value));
    return platform::plist::Dictionary{{"NSStringDeviceSpecificRuleType", std::move(rule)}};
  }
  // No variants in this language: a format without variables is the text itself.
  return platform::plist::Dictionary{{"NSStringLocalizedFormatKey", format}};
}

void StringsDictFileGeneratorImpl::generateStringsDictFile(const std::string& tableName,
                                                           const std::vector<TranslationKeyViewModel>& keys,
                                                           const ExportFileSpecsViewModel& options,
                                                           const KnownLanguage& language, ExportProgress* progress,
                                                           std::vector<SerializedExportFile>& results) const {
  const std::string fallback = fallbackTableName(options, "Localizable");
  // The language's categories and an explicit zero; only forms the key has,
  // and "other" where a number the variable takes falls back on it.
  const auto forms = pluralFormsWithExplicitZero(language);
  const auto reached = wholeNumberSamples(language.localeId);
  platform::plist::Dictionary root;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    // A singular key is here for its variants.
    if (!key.isPlural) {
      root.set(key.id, variantEntry(key, options, language));
      continue;
    }
    // A format with text around the variable, or with more variables, as the file had it.
    nlohmann::json kept;
    if (const auto it = key.customAttributes().find(StringsDictFileImporter::entryAttributeKey(language.localeId));
        it != key.customAttributes().end()) {
      kept = platform::parseJsonOrDiscarded(it->second);
      if (!kept.is_object() || !kept.contains("format") || !kept["format"].is_string()) kept = nlohmann::json();
    }
    // The value type follows "other", else the last form the key has.
    const TranslationValueViewModel* general = nullptr;
    for (const auto form : forms) {
      if (const auto* value = findValue(key, language.localeId, form)) general = value;
    }
    const auto fromText = formValueType(general ? general->phrase.string : std::string());
    const auto valueType = kept.is_object() ? textAt(kept, "valueType", fromText) : fromText;
    std::vector<std::pair<PluralForm, std::string>> texts;
    for (const auto form : forms) {
      const auto* value = findValue(key, language.localeId, form);
      if (!value && (form != PluralForm::other || !fallsBackOnOther(key, language.localeId, reached, valueType)))
        continue;
      texts.emplace_back(form, convertPlaceholders(capitalize(value ? value->phrase.string : std::string(),
                                                              key.capitalizationPreference, language.locale),
                                                   options));
    }
    if (kept.is_object()) {
      root.set(key.id, keptEntry(*this, kept, texts, options, valueType));
      continue;
    }
    platform::plist::Dictionary variable{
        {"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
        {"NSStringFormatValueTypeKey", valueType},
    };
    // A property list is XML, so texts go in as they are: backslash escaping
    // here would be doubled on every round trip.
    for (const auto& [form, text] : texts) variable.set(std::string(toRaw(form)), text);
    root.set(key.id, platform::plist::Dictionary{{"NSStringLocalizedFormatKey", "%#@VARIABLE@"},
                                                 {"VARIABLE", std::move(variable)}});
  }
  if (root.empty()) return;
  std::string content;
  try {
    content = platform::plist::writeXml(root);
  } catch (const platform::plist::EncodingError& e) {
    throw ExportError("cannot write the plural table \"" + tableName + "\" for " + language.localeId + ": " + e.what());
  }
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::appleStrings;
  file.serializedContent = std::move(content);
  file.fileSpecs = options;
  file.associatedExportFile = AssociatedExportFile::appleStringsDictFile;
  file.targetTableName = tableName;
  results.push_back(std::move(file));
}

}  // namespace tavrine
