#include "Tavrine/modules/export/generators/StringCatalogFileGenerator.h"

#include <nlohmann/json.hpp>

#include "Tavrine/modules/export/archive/ZipFileArchiver.h"
#include "Tavrine/modules/export/catalog/StringCatalogJson.h"
#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/modules/import/importers/StringCatalogImporter.h"
#include "Tavrine/projects/PluralCategories.h"

namespace tavrine {

namespace {

using Json = nlohmann::json;

constexpr const char* translated = "translated";

// Sets the holder's string unit to `text`, keeping the state the file gave
// it while the text is the one it had.
void setUnit(Json& holder, const std::string& text) {
  auto& unit = holder["stringUnit"];
  if (unit.is_object() && unit.value("value", std::string()) == text && unit.contains("state")) return;
  unit = {{"state", translated}, {"value", text}};
}

// The object whose texts the values hold (see the importer): the "other"
// device of device variations, else their first, else the localization.
Json& primaryOf(Json& localization) {
  if (localization.contains("variations") && localization["variations"].is_object()) {
    auto& variations = localization["variations"];
    if (variations.contains("device") && variations["device"].is_object() && !variations["device"].empty()) {
      auto& device = variations["device"];
      return device.contains("other") ? device["other"] : device.begin().value();
    }
  }
  return localization;
}

}  // namespace

std::vector<SerializedExportFile> StringCatalogFileGeneratorImpl::generate(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<KnownLanguage>& targetLanguages,
    const std::set<std::string>& tableNames, const ProjectViewModel& project, const ExportFileSpecsViewModel& options,
    ExportProgress* progress) const {
  const std::string fallback = fallbackTableName(options, "Localizable");
  std::vector<SerializedExportFile> results;
  for (const auto& table : tableNames) {
    auto strings = Json::object();
    for (const auto& key : keys) {
      if (tableNameOf(key, fallback) != table) continue;
      if (!isWellFormedUtf8(key.id)) throw ExportError("a key name is no UTF-8 text");
      // Only values the key has are written: a language or category without
      // one is left out, never written as an empty translation.
      auto text = [&](const KnownLanguage& language, PluralForm form) -> std::optional<std::string> {
        const auto* value = findValue(key, language.localeId, form);
        if (!value) return std::nullopt;
        // Placeholders leave the application's brackets as in every other
        // format: the catalog is read by the app, which would show them.
        std::string converted = convertPlaceholders(
            capitalize(value->phrase.string, key.capitalizationPreference, language.locale), options);
        if (!isWellFormedUtf8(converted)) {
          throw ExportError("the value of \"" + key.id + "\" in " + language.localeId + " is no UTF-8 text");
        }
        return converted;
      };
      Json stored;
      if (const auto it = key.customAttributes.find(std::string(StringCatalogImporter::entryAttributeKey));
          it != key.customAttributes.end()) {
        stored = Json::parse(it->second, nullptr, false);
        if (!stored.is_object()) stored = Json();
      }
      Json entry = Json::object();
      // Only the fields the entry came with: an added "extractionState"
      // would tell the editor the key is not extracted from code.
      if (stored.is_object()) {
        if (const auto it = stored.find("entry"); it != stored.end() && it->is_object()) entry = *it;
      }
      auto localizations = Json::object();
      const bool storedLocalizations =
          stored.is_object() && stored.contains("localizations") && stored["localizations"].is_object();
      for (const auto& language : targetLanguages) {
        auto code = languageTag(language.localeId);
        // The code the file gave the language ("zh-HK" for zh_Hant_HK) is written back.
        if (storedLocalizations && !stored["localizations"].contains(code)) {
          const auto maximal = StringCatalogImporter::likelySubtags(language.localeId);
          for (const auto& item : stored["localizations"].items()) {
            if (maximal && StringCatalogImporter::likelySubtags(item.key()) == maximal) {
              code = item.key();
              break;
            }
          }
        }
        const auto* kept = storedLocalizations && stored["localizations"].contains(code) ? &stored["localizations"][code]
                                                                                          : nullptr;
        Json localization = kept && kept->is_object() ? *kept : Json::object();
        Json& primary = primaryOf(localization);
        const bool keptPlural = kept && primary.contains("variations");
        if (key.isPlural && (!kept || keptPlural)) {
          auto plural = keptPlural && primary["variations"].contains("plural") ? primary["variations"]["plural"] : Json::object();
          auto written = Json::object();
          for (const auto form : pluralFormsWithExplicitZero(language)) {
            const auto found = text(language, form);
            if (!found || (found->empty() && !plural.contains(toRaw(form)))) continue;
            Json holder = plural.contains(toRaw(form)) ? plural[std::string(toRaw(form))] : Json::object();
            setUnit(holder, *found);
            written[std::string(toRaw(form))] = std::move(holder);
          }
          if (written.empty()) continue;
          primary["variations"]["plural"] = std::move(written);
        } else {
          // A plain unit of a plural key holds for every count: it is stored under "other".
          auto found = text(language, key.isPlural ? PluralForm::other : singularForm(language));
          if (!found && !key.isPlural) found = text(language, PluralForm::other);
          if (!found || (found->empty() && !kept)) continue;
          // The source text the file left to the key's name stays left out.
          if (!kept && stored.is_object() && stored.value("implicit", std::string()) == code && *found == key.id) continue;
          setUnit(primary, *found);
        }
        localizations[code] = std::move(localization);
      }
      if (key.isPlural && localizations.empty() && targetLanguages.empty()) continue;
      entry["localizations"] = std::move(localizations);
      strings[key.id] = std::move(entry);
    }
    const Json root = {{"sourceLanguage", languageTag(project.baseLanguage.localeId)},
                       {"strings", std::move(strings)},
                       {"version", "1.0"}};
    if (progress) progress->advance();
    SerializedExportFile file;
    file.targetLanguage = project.baseLanguage;
    file.targetFileFormat = SupportedExportFile::xcodeStringCatalog;
    file.serializedContent = std::string();
    file.dataContent = serializeCatalog(root);
    file.fileSpecs = options;
    file.targetTableName = table;
    results.push_back(std::move(file));
  }
  return results;
}

}  // namespace tavrine
