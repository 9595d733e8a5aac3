#include "Tavrine/export/generators/StringCatalogFileGenerator.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tavrine/export/archive/ZipFileArchiver.h"
#include "Tavrine/export/catalog/StringCatalogJson.h"
#include "Tavrine/export/generators/StringsDictVariables.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"
#include "platform/json/ParseJson.h"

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

bool catalogHasDevices(const Json& localization) {
  const auto variations = localization.find("variations");
  if (variations == localization.end() || !variations->is_object()) return false;
  const auto device = variations->find("device");
  return device != variations->end() && device->is_object() && !device->empty();
}

// The object whose texts the language's own values hold (see the importer):
// the "other" device of device variations, else the one the importer chose, else the localization.
Json& primaryOf(Json& localization) {
  if (!catalogHasDevices(localization)) return localization;
  auto& device = localization["variations"]["device"];
  if (device.contains("other")) return device["other"];
  std::vector<std::string> names;
  for (const auto& item : device.items()) names.push_back(item.key());
  const std::vector<std::string_view> views(names.begin(), names.end());
  return device[std::string(StringCatalogImporter::plainDevice(views))];
}

bool catalogHasPluralForms(const Json& holder) {
  const auto variations = holder.find("variations");
  if (variations == holder.end() || !variations->is_object()) return false;
  const auto plural = variations->find("plural");
  return plural != variations->end() && plural->is_object();
}

// Sets a variant's text in its holder: the string unit, or the unit of the
// value's category in the holder's plural variations. The holder keeps the
// shape the file gave it while the value fits it; a new holder is a plural
// one when `counted`.
void setCatalogHolderText(Json& holder, PluralForm form, bool counted, const KnownLanguage& language, const std::string& text) {
  if (!holder.is_object()) holder = Json::object();
  if (catalogHasPluralForms(holder)) {
    counted = true;
  } else if (holder.contains("stringUnit")) {
    counted = form != PluralForm::other && form != singularForm(language);
  }
  if (!counted) {
    holder.erase("variations");
    setUnit(holder, text);
    return;
  }
  if (!catalogHasPluralForms(holder)) holder["variations"]["plural"] = Json::object();
  holder.erase("stringUnit");
  setUnit(holder["variations"]["plural"][std::string(toRaw(form))], text);
}

// Whether `holders` has a text under `name` where a value of `form` goes.
bool catalogHoldsText(const Json& holders, const std::string& name, PluralForm form) {
  if (!holders.is_object()) return false;
  const auto holder = holders.find(name);
  if (holder == holders.end() || !holder->is_object()) return false;
  if (catalogHasPluralForms(*holder)) return (*holder)["variations"]["plural"].contains(std::string(toRaw(form)));
  return holder->contains("stringUnit");
}

// The shape of a substitution that the localization lacks: that of another
// language of the entry, else an integer count of the first argument.
Json catalogSubstitutionShape(const Json& stored, const std::string& name) {
  if (stored.is_object() && stored.contains("localizations") && stored["localizations"].is_object()) {
    for (const auto& [code, localization] : stored["localizations"].items()) {
      if (!localization.is_object() || !localization.contains("substitutions")) continue;
      const auto& substitutions = localization["substitutions"];
      if (!substitutions.is_object() || !substitutions.contains(name) || !substitutions[name].is_object()) continue;
      Json shape = substitutions[name];
      shape.erase("variations");
      return shape;
    }
  }
  return {{"argNum", 1}, {"formatSpecifier", "lld"}};
}

// Writes the key's variant values of `language` into its localization: a
// device's text under its device (the language's own text moves to "other"
// when the localization had no devices), a substitution's forms under its
// name. What the values do not hold stays as the file had it.
template <class Written>
void writeCatalogVariants(Json& localization, const KnownLanguage& language, const Json& stored, const Written& written,
                   const TranslationKeyViewModel& key) {
  for (const auto& [id, value] : key.translationValues) {
    if (value.variant.empty() || value.localeId != language.localeId || value.isDeleted) continue;
    if (const auto device = deviceOfVariant(value.variant.str())) {
      if (value.phrase.string.empty() &&
          !(catalogHasDevices(localization) && catalogHoldsText(localization["variations"]["device"], *device, value.pluralForm))) {
        continue;
      }
      if (!catalogHasDevices(localization)) {
        Json own = localization;
        own.erase("substitutions");
        localization.erase("stringUnit");
        localization["variations"] = {{"device", {{"other", std::move(own)}}}};
      }
      setCatalogHolderText(localization["variations"]["device"][*device], value.pluralForm, key.isPlural, language,
                    written(value, language));
    } else if (const auto substitution = substitutionOfVariant(value.variant.str())) {
      // An empty value where the file had no text is left out, as for the language's own forms.
      if (value.phrase.string.empty() && !(localization.contains("substitutions") &&
                                           catalogHoldsText(localization["substitutions"], *substitution, value.pluralForm))) {
        continue;
      }
      auto& substitutions = localization["substitutions"];
      if (!substitutions.is_object()) substitutions = Json::object();
      if (!substitutions.contains(*substitution)) substitutions[*substitution] = catalogSubstitutionShape(stored, *substitution);
      setCatalogHolderText(substitutions[*substitution], value.pluralForm, true, language, written(value, language));
    }
  }
}

// A substitution as a catalog writes it: the argument its number is read
// from, that number's conversion, and its forms.
Json catalogSubstitution(int argument, const std::string& valueType, const std::vector<std::pair<std::string, std::string>>& forms) {
  Json substitution = {{"formatSpecifier", valueType.empty() ? std::string("ld") : valueType}};
  if (argument > 0) substitution["argNum"] = argument;
  auto plural = Json::object();
  for (const auto& [form, text] : forms) setUnit(plural[form], text);
  substitution["variations"]["plural"] = std::move(plural);
  return substitution;
}

// The localization of a plural key read from a .stringsdict entry that
// names more plural variables than the one its values are the forms of:
// the entry's format, with one substitution per variable. The text around
// the variable is compared as the values hold it; when a form no longer
// holds it, the variable's reference alone is the format and each form the
// whole text. None without such an entry or without a form in the language.
template <class Written>
std::optional<Json> stringsDictSubstitutions(const BaseFileGeneratorImpl& generator, const TranslationKeyViewModel& key,
                                             const KnownLanguage& language, const ExportFileSpecsViewModel& options,
                                             const Written& written) {
  const auto entry = keptStringsDictEntry(key, language.localeId);
  if (!entry || entry->variables.empty()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> forms;
  for (const auto form : pluralFormsWithExplicitZero(language)) {
    if (const auto* value = findValue(key, language.localeId, form)) forms.emplace_back(toRaw(form), written(*value, language));
  }
  if (forms.empty()) return std::nullopt;
  const auto asValues = [&](const std::string& raw) {
    return generator.convertPlaceholders(bracketNativePlaceholders(raw, NativePlaceholderStyle::stringsFile), options);
  };
  const auto& format = entry->format;
  const auto prefix = asValues(entry->prefix);
  const auto suffix = asValues(entry->suffix);
  const bool framed = entry->prefix.size() + entry->suffix.size() < format.size() && format.starts_with(entry->prefix) &&
                      format.ends_with(entry->suffix);
  const bool fits = framed && std::all_of(forms.begin(), forms.end(), [&](const auto& form) {
                      const auto& text = form.second;
                      return text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) &&
                             text.ends_with(suffix);
                    });
  if (fits) {
    for (auto& [form, text] : forms) text = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  }
  const auto reference = framed ? format.substr(entry->prefix.size(), format.size() - entry->prefix.size() - entry->suffix.size())
                                : "%#@" + entry->variable + "@";
  const auto positions = stringsDictVariablePositions(*entry);
  const auto positionOf = [&](const std::string& name) {
    const auto it = positions.find(name);
    return it == positions.end() ? 0 : it->second;
  };
  Json localization = Json::object();
  setUnit(localization, fits ? asValues(format) : reference);
  auto& substitutions = localization["substitutions"];
  substitutions[entry->variable] = catalogSubstitution(positionOf(entry->variable), entry->valueType, forms);
  for (const auto& [name, members] : entry->variables) {
    std::vector<std::pair<std::string, std::string>> own;
    for (const auto form : {PluralForm::zero, PluralForm::one, PluralForm::two, PluralForm::few, PluralForm::many,
                            PluralForm::other}) {
      if (const auto it = members.find(std::string(toRaw(form))); it != members.end()) {
        own.emplace_back(toRaw(form), asValues(it->second));
      }
    }
    const auto type = members.find("NSStringFormatValueTypeKey");
    substitutions[name] = catalogSubstitution(positionOf(name), type == members.end() ? std::string() : type->second, own);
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
      auto written = [&](const TranslationValueViewModel& value, const KnownLanguage& language) {
        // Placeholders leave the application's brackets as in every other
        // format: the catalog is read by the app, which would show them.
        std::string converted = convertPlaceholders(
            capitalize(value.phrase.string, key.capitalizationPreference, language.locale), options);
        if (!isWellFormedUtf8(converted)) {
          throw ExportError("the value of \"" + key.id + "\" in " + language.localeId + " is no UTF-8 text");
        }
        return converted;
      };
      auto text = [&](const KnownLanguage& language, PluralForm form) -> std::optional<std::string> {
        const auto* value = findValue(key, language.localeId, form);
        if (!value) return std::nullopt;
        return written(*value, language);
      };
      Json stored;
      if (const auto it = key.customAttributes().find(std::string(StringCatalogImporter::entryAttributeKey));
          it != key.customAttributes().end()) {
        // Any member may have written it: a text nested deeper than a catalog reads is none.
        stored = platform::parseJsonOrDiscarded(it->second);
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
        // A .stringsdict entry's other plural variables are substitutions.
        if (key.isPlural && !kept) {
          if (auto substituted = stringsDictSubstitutions(*this, key, language, options, written)) {
            localizations[code] = std::move(*substituted);
            continue;
          }
        }
        Json localization = kept && kept->is_object() ? *kept : Json::object();
        Json& primary = primaryOf(localization);
        const bool keptPlural = kept && primary.contains("variations");
        if (key.isPlural && (!kept || keptPlural)) {
          auto plural = keptPlural && primary["variations"].contains("plural") ? primary["variations"]["plural"] : Json::object();
          auto forms = Json::object();
          for (const auto form : pluralFormsWithExplicitZero(language)) {
            const auto found = text(language, form);
            if (!found || (found->empty() && !plural.contains(toRaw(form)))) continue;
            Json holder = plural.contains(toRaw(form)) ? plural[std::string(toRaw(form))] : Json::object();
            setUnit(holder, *found);
            forms[std::string(toRaw(form))] = std::move(holder);
          }
          if (forms.empty()) continue;
          primary["variations"]["plural"] = std::move(forms);
        } else {
          // A plain unit of a plural key holds for every count: it is stored under "other".
          auto found = text(language, key.isPlural ? PluralForm::other : singularForm(language));
          if (!found && !key.isPlural) found = text(language, PluralForm::other);
          if (!found || (found->empty() && !kept)) continue;
          // The source text the file left to the key's name stays left out.
          if (!kept && stored.is_object() && stored.value("implicit", std::string()) == code && *found == key.id) continue;
          setUnit(primary, *found);
        }
        writeCatalogVariants(localization, language, stored, written, key);
        localizations[code] = std::move(localization);
      }
      if (key.isPlural && localizations.empty() && targetLanguages.empty()) continue;
      if (!localizations.empty() || !stored.is_object() || storedLocalizations) {
        entry["localizations"] = std::move(localizations);
      }
      strings[key.id] = std::move(entry);
    }
    // The version the table's catalog came with.
    std::string version = "1.0";
    for (const auto& key : keys) {
      if (tableNameOf(key, fallback) != table) continue;
      if (const auto it = key.customAttributes().find(std::string(StringCatalogImporter::versionAttributeKey));
          it != key.customAttributes().end() && !it->second.empty()) {
        version = it->second;
        break;
      }
    }
    const Json root = {{"sourceLanguage", languageTag(project.baseLanguage.localeId)},
                       {"strings", std::move(strings)},
                       {"version", version}};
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
