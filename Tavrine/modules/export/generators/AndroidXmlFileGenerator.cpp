/*
 * Builds one XML document per language and table by walking the keys and appending text. Key names
 * and descriptions get XML escaping only, while values also get the backslash escapes of Android
 * resources. Tables are selected by comparing each key's table name with the current one, so a key
 * lands in a file only if its table is in the given set. Files are ordered by language first, then
 * by table.
 */
#include "Tavrine/modules/export/generators/AndroidXmlFileGenerator.h"
#include "Tavrine/shared/TextUtils.h"

#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

// An apostrophe passes unchanged, which suffices because names are written inside double-quoted
// attributes.
void appendXmlEscaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
  }
}

}  // namespace

std::string escapeAndroidValue(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  // Only the first character can turn a value into a reference, so "@home" becomes "\@home" while
  // "me@home" stays as it is.
  if (!text.empty() && (text.front() == '@' || text.front() == '?')) out += '\\';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      // Two layers are needed: the XML parser turns the entity back into a quote, and the
      // backslash left before it keeps Android from dropping that quote.
      case '"': out += "\\&quot;"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Looking at the last character written, not the last one read, also handles longer runs: "---"
// becomes "- - -".
std::string xmlCommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A "-" after a "-" gets a space between; the closing " -->" has its own.
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    appendXmlEscaped(out, c);
  }
  return out;
}

// The order matters. Capitalization must see the bracketed placeholders to leave them alone; after
// conversion, upper-casing would turn "%1$s" into "%1$S". Escaping comes last so that the
// backslash codes and entities it adds are not changed by the earlier steps.
std::string AndroidXmlFileGeneratorImpl::valueFor(const TranslationKeyViewModel& key, const std::string& text,
                                                  const KnownLanguage& language,
                                                  const ExportFileSpecsViewModel& options) const {
  return escapeAndroidValue(
      convertPlaceholders(capitalize(text, key.capitalizationPreference, language.locale), options));
}

std::vector<SerializedExportFile> AndroidXmlFileGeneratorImpl::generateAndroidXmlFiles(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<KnownLanguage>& languages,
    const std::set<std::string>& tableNames, const ExportFileSpecsViewModel& options, ExportProgress* progress) const {
  std::vector<SerializedExportFile> results;
  const std::string ind(indentUnit(options.indentationOption));
  const std::string nl(lineBreak(options.newLine));
  const std::string fallback = fallbackTableName(options, "strings");
  for (const auto& language : languages) {
    const auto forms = pluralForms(language.baseLanguage);
    for (const auto& table : tableNames) {
      std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nl + "<resources>" + nl;
      std::size_t written = 0;
      for (const auto& key : keys) {
        if (tableNameOf(key, fallback) != table) continue;
        ++written;
        if (!isBlank(key.description.string)) {
          content += ind + "<!-- " + xmlCommentText(key.description.string) + " -->" + nl;
        }
        std::string name;
        for (char c : key.id) appendXmlEscaped(name, c);
        if (!key.isPlural) {
          content += ind + "<string name=\"" + name + "\">" + valueFor(key, valueText(key, language.localeId), language, options) +
                     "</string>" + nl;
          continue;
        }
        content += ind + "<plurals name=\"" + name + "\">" + nl;
        // Each category of the language gets an item, in the order pluralForms returns them,
        // whether or not the key has a value for it.
        for (const auto form : forms) {
          content += ind + ind + "<item quantity=\"" + std::string(toRaw(form)) + "\">" +
                     valueFor(key, valueText(key, language.localeId, form), language, options) + "</item>" + nl;
        }
        content += ind + "</plurals>" + nl;
      }
      // A table without keys yields no file and no progress step, so an empty resource document is
      // never delivered.
      if (written == 0) continue;
      content += "</resources>";
      if (progress) progress->advance();
      SerializedExportFile file;
      file.targetLanguage = language;
      file.targetFileFormat = SupportedExportFile::androidXml;
      file.serializedContent = std::move(content);
      file.fileSpecs = options;
      file.targetTableName = table;
      results.push_back(std::move(file));
    }
  }
  return results;
}

}  // namespace tavrine
