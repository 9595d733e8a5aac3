/*
 * Writes one table in one language as a JSON object. Entries are first collected in a sorted map,
 * then printed by hand with fixed two-space indentation, and the finished bytes are checked before
 * a file is added to the results. Keys are not filtered by table here, so the caller must pass
 * just those that belong to it.
 */
#include "Tavrine/modules/export/generators/JsonFileGenerator.h"

#include <map>
#include <variant>

#include "Tavrine/modules/export/archive/ZipFileArchiver.h"
#include "Tavrine/modules/export/generators/PluralEncoding.h"
#include "Tavrine/modules/export/model/ExportError.h"

namespace tavrine {

std::string jsonStringLiteral(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void JsonFileGeneratorImpl::generateTable(const std::string& tableName,
                                          const std::vector<TranslationKeyViewModel>& keys,
                                          const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                                          ExportProgress* progress, std::vector<SerializedExportFile>& results) const {
  using Forms = std::map<std::string, std::string>;
  // The map fixes the output order by byte value, so the keys "b", "A", "days" are written as "A",
  // "b", "days". For a repeated id the last key wins.
  std::map<std::string, std::variant<std::string, Forms>> document;
  for (const auto& key : keys) {
    if (!key.isPlural) {
      document[key.id] = convertPlaceholders(
          capitalize(singularText(key, language), key.capitalizationPreference, language.locale), options);
    } else if (options.pluralHandling == SupportedPluralHandling::json) {
      // Empty forms are left out. When none remains, the key is written as an empty string rather
      // than an empty object, so it still appears in the file.
      Forms forms;
      for (const auto& [form, text] : pluralTranslations(*this, key, language)) {
        if (!text.empty()) forms[std::string(toRaw(form))] = convertPlaceholders(text, options);
      }
      if (forms.empty()) {
        document[key.id] = std::string();
      } else {
        document[key.id] = std::move(forms);
      }
    } else {
      // Every other plural handling puts all forms into a single string value.
      document[key.id] = convertPlaceholders(pluralCellText(*this, key, language, options), options);
    }
  }
  std::string out = "{";
  bool first = true;
  for (const auto& [name, entry] : document) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "  " + jsonStringLiteral(name) + " : ";
    if (const auto* text = std::get_if<std::string>(&entry)) {
      out += jsonStringLiteral(*text);
      continue;
    }
    out += "{";
    bool firstForm = true;
    for (const auto& [form, text] : std::get<Forms>(entry)) {
      out += firstForm ? "\n" : ",\n";
      firstForm = false;
      out += "    " + jsonStringLiteral(form) + " : " + jsonStringLiteral(text);
    }
    out += "\n  }";
  }
  // If no entry was written, the flag is still set and the result is "{}" on one line.
  out += first ? "}" : "\n}";
  // The bytes go out as they are, so broken text would make a broken file.
  if (!isWellFormedUtf8(out)) {
    // The check covers ids as well as values. Throwing here leaves the results and the progress as
    // they were before this table.
    throw ExportError("the JSON table \"" + tableName + "\" for " + language.localeId + " holds text that is no UTF-8");
  }
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::json;
  file.dataContent = std::move(out);
  file.fileSpecs = options;
  file.targetTableName = tableName;
  results.push_back(std::move(file));
}

}  // namespace tavrine
