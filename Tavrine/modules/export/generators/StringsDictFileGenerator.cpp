/*
 * Builds the plural table of one language in memory: a dictionary with one entry for each key of
 * the table, which is written as XML and appended to the results. A key's texts are first
 * collected by plural form, with placeholders converted and capitalization applied. They then go
 * into the format stored in the key's custom attributes, if each text still fits it, or else into
 * a plain format made of a single variable. Progress advances and a file is appended only when at
 * least one key belonged to the table and the XML could be written.
 */
#include "Tavrine/modules/export/generators/StringsDictFileGenerator.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/modules/import/importers/StringsDictFileImporter.h"
#include "Tavrine/projects/PluralCategories.h"
#include "platform/plist/PropertyList.h"

namespace tavrine {

namespace {

// Looks for the placeholder that starts earliest in the text, whatever order placeholdersOf
// returns them in. A floating point one gives "lf"; any other kind, or a text without
// placeholders, gives "ld".
std::string formValueType(const std::string& otherText) {
  auto found = placeholdersOf(otherText);
  if (found.empty()) return "ld";
  const auto first = std::min_element(found.begin(), found.end(),
                                      [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  return first->dataType == PlaceholderDataType::floatingPointNumber ? "lf" : "ld";
}

}  // namespace

void StringsDictFileGeneratorImpl::generateStringsDictFile(const std::string& tableName,
                                                           const std::vector<TranslationKeyViewModel>& keys,
                                                           const ExportFileSpecsViewModel& options,
                                                           const KnownLanguage& language, ExportProgress* progress,
                                                           std::vector<SerializedExportFile>& results) const {
  const std::string fallback = fallbackTableName(options, "Localizable");
  // The language's categories and an explicit zero; only forms the key has,
  // and "other", which the platform needs.
  const auto forms = pluralFormsWithExplicitZero(language);
  platform::plist::Dictionary root;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    std::vector<std::pair<PluralForm, std::string>> texts;
    for (const auto form : forms) {
      const auto* value = findValue(key, language.localeId, form);
      // A missing form is skipped, except "other", which goes in with an empty text so that the
      // entry still has it.
      if (!value && form != PluralForm::other) continue;
      texts.emplace_back(form, convertPlaceholders(capitalize(value ? value->phrase.string : std::string(),
                                                              key.capitalizationPreference, language.locale),
                                                   options));
    }
    // The value type is worked out from this text, not from the converted one collected above.
    const std::string otherText = valueText(key, language.localeId, PluralForm::other);
    // A format with text around the variable, or with more variables, as the file had it.
    nlohmann::json kept;
    if (const auto it = key.customAttributes.find(StringsDictFileImporter::entryAttributeKey(language.localeId));
        it != key.customAttributes.end()) {
      // Parsing does not throw here: bad JSON gives a discarded value, which is no object. That,
      // or an object without a text "format", is reset to null, and the key takes the plain format
      // below.
      kept = nlohmann::json::parse(it->second, nullptr, false);
      if (!kept.is_object() || !kept.contains("format") || !kept["format"].is_string()) kept = nlohmann::json();
    }
    if (kept.is_object()) {
      const auto prefix = kept.value("prefix", std::string());
      const auto suffix = kept.value("suffix", std::string());
      // The length check keeps prefix and suffix from overlapping: with "ab" and "bc" the text
      // "abc" passes both other tests, yet its 3 characters are fewer than the 4 needed. One text
      // that does not fit sends the whole key to the plain format.
      const bool fits = std::all_of(texts.begin(), texts.end(), [&](const auto& entry) {
        const auto& text = entry.second;
        return text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) && text.ends_with(suffix);
      });
      if (fits) {
        const auto name = kept.value("variable", std::string("VARIABLE"));
        platform::plist::Dictionary variable{
            {"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
            {"NSStringFormatValueTypeKey", kept.value("valueType", formValueType(otherText))},
        };
        for (const auto& [form, text] : texts) {
          // Prefix and suffix stay in the format, so they are cut from the form. With prefix "In "
          // and suffix ".", the 12 characters of "In %d files." give substr(3, 8), which is "%d
          // files".
          variable.set(std::string(toRaw(form)), text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
        }
        platform::plist::Dictionary entry{{"NSStringLocalizedFormatKey", kept["format"].get<std::string>()}};
        entry.set(name, std::move(variable));
        if (kept.contains("variables") && kept["variables"].is_object()) {
          for (const auto& [otherName, members] : kept["variables"].items()) {
            // The variable just rebuilt is skipped, since its stored members would replace the new
            // texts.
            if (otherName == name || !members.is_object()) continue;
            platform::plist::Dictionary other;
            for (const auto& [member, text] : members.items()) {
              if (text.is_string()) other.set(member, text.get<std::string>());
            }
            entry.set(otherName, std::move(other));
          }
        }
        root.set(key.id, std::move(entry));
        continue;
      }
    }
    // Here the format is nothing but the variable, so each form holds its whole text.
    platform::plist::Dictionary variable{
        {"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
        {"NSStringFormatValueTypeKey", formValueType(otherText)},
    };
    // A property list is XML, so texts go in as they are: backslash escaping
    // here would be doubled on every round trip.
    for (const auto& [form, text] : texts) variable.set(std::string(toRaw(form)), text);
    root.set(key.id, platform::plist::Dictionary{{"NSStringLocalizedFormatKey", "%#@VARIABLE@"},
                                                 {"VARIABLE", std::move(variable)}});
  }
  // No key of this table: no file is appended and the progress stays where it is.
  if (root.empty()) return;
  std::string content;
  try {
    content = platform::plist::writeXml(root);
  } catch (const platform::plist::EncodingError& e) {
    // Callers have one error type to handle, and the message names the table and language that
    // failed.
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
