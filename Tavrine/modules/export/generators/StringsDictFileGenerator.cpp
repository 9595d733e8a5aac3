#include "Tavrine/modules/export/generators/StringsDictFileGenerator.h"

#include <algorithm>

#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "platform/plist/PropertyList.h"

namespace tavrine {

namespace {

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
  const auto forms = pluralForms(language.baseLanguage);
  platform::plist::Dictionary root;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    auto textOf = [&](PluralForm form) { return valueText(key, language.localeId, form); };
    platform::plist::Dictionary variable{
        {"NSStringFormatSpecTypeKey", "NSStringPluralRuleType"},
        {"NSStringFormatValueTypeKey", formValueType(textOf(PluralForm::other))},
    };
    // A property list is XML, so texts go in as they are: backslash escaping
    // here would be doubled on every round trip.
    for (const auto form : forms) {
      variable.set(std::string(toRaw(form)),
                   convertPlaceholders(capitalize(textOf(form), key.capitalizationPreference, language.locale), options));
    }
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
