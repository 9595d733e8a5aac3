/*
 * Writes one gettext PO file for a table and language: a header entry, then one entry per key of
 * that table, with the key id as msgid. Plural categories are put into one sorted order that both
 * the Plural-Forms header and the msgstr indices use, so the two must keep getting it from the
 * same helper. Text passes through capitalization, placeholder conversion and a line-break check
 * before it is quoted.
 */
#include "Tavrine/modules/export/generators/PoFileGenerator.h"
#include "Tavrine/shared/TextUtils.h"

#include <algorithm>

#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

// Line feeds have no case here because the callers split the text at them first or pass text
// without any.
std::string escapePo(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The result holds at least one line: empty text gives one empty line, and "a" followed by a line
// feed gives "a" and an empty line.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// keyword "text", with inner line feeds as "\n" continuation lines.
std::string poLine(std::string_view keyword, std::string_view text, std::string_view nl) {
  // For the keyword msgid and the two lines a and b, the first pass writes msgid "a\n" and the
  // second writes "b" on a line of its own. PO readers join adjacent quoted strings, so the line
  // feed survives only through the written "\n".
  const auto lines = splitLines(text);
  std::string out(keyword);
  out += " \"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '"';
    out += escapePo(lines[i]);
    out += i + 1 < lines.size() ? "\\n\"" : "\"";
    out += nl;
  }
  return out;
}

// Sorting by enum value gives every category a fixed index. A different order in either caller
// would attach translations to the wrong numbers.
std::vector<PluralForm> sortedForms(const KnownLanguage& language) {
  auto forms = pluralForms(language.baseLanguage);
  std::sort(forms.begin(), forms.end());
  return forms;
}

}  // namespace

std::string poPluralFormsHeader(const KnownLanguage& language) {
  const auto forms = sortedForms(language);
  const auto n = forms.size();
  // A category the language lacks gives n, one past the last valid index, which the code below
  // tests for.
  auto indexOf = [&](PluralForm form) {
    return static_cast<std::size_t>(std::find(forms.begin(), forms.end(), form) - forms.begin());
  };
  const std::string count = "nplurals=" + std::to_string(n) + "; plural=";
  using F = PluralForm;
  if (n <= 1) return count + "0;";
  if (forms == std::vector<F>{F::zero, F::one, F::two, F::few, F::many, F::other}) {
    // The indices follow the sorted list: 103 leaves 3 and gives index 3 (few), 111 leaves 11 and
    // gives index 4 (many), and 100 leaves 0 and gives index 5 (other).
    return count + "(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);";
  }
  if (forms == std::vector<F>{F::one, F::few, F::many, F::other} ||
      forms == std::vector<F>{F::one, F::few, F::other}) {
    // Whole numbers never reach "other" in the four-category languages.
    return count + "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : " +
           std::to_string(n - 2) + ");";
  }
  // The one/other split, every index inside the categories written.
  const auto other = indexOf(F::other) < n ? indexOf(F::other) : n - 1;
  const auto one = indexOf(F::one) < n ? indexOf(F::one) : other;
  return count + "(n==1 ? " + std::to_string(one) + " : " + std::to_string(other) + ");";
}

void PoFileGeneratorImpl::generatePoFile(const std::string& tableName, const std::string& defaultTableName,
                                         const ExportFileSpecsViewModel& options,
                                         const KnownLanguage& language,
                                         const std::vector<TranslationKeyViewModel>& keys, ExportProgress* progress,
                                         std::vector<SerializedExportFile>& results) const {
  const std::string nl(lineBreak(options.newLine));
  const std::string tag = languageTag(language.localeId);
  // An entry with an empty msgid is how gettext marks the header. Its fields form one string, each
  // ending in an escaped line feed.
  std::string content = "msgid \"\"" + nl + "msgstr \"\"" + nl;
  for (const std::string& field : {std::string("MIME-Version: 1.0"), std::string("Content-Type: text/plain; charset=UTF-8"),
                                  std::string("Content-Transfer-Encoding: 8bit"), std::string("X-Generator: tavrine"),
                                  "Language: " + tag, "Plural-Forms: " + poPluralFormsHeader(language)}) {
    content += "\"" + escapePo(field) + "\\n\"" + nl;
  }
  content += nl;
  const auto forms = sortedForms(language);
  auto msgstr = [&](const TranslationKeyViewModel& key, std::optional<PluralForm> form) {
    const std::string text = valueText(key, language.localeId, form);
    auto converted = convertPlaceholders(capitalize(text, key.capitalizationPreference, language.locale), options);
    // gettext refuses a translation that begins or ends with a line feed
    // where its msgid does not, or the reverse; an empty one is untranslated.
    const auto edges = [](const std::string& t) { return std::pair(t.starts_with('\n'), t.ends_with('\n')); };
    // The comparison uses the converted text, as that is what gets written. The key "Hi" with a
    // value ending in a line feed throws, and since the file is added only at the end, no partial
    // file reaches the results.
    if (!converted.empty() && edges(converted) != edges(key.id)) {
      throw ExportError("the " + language.localeId + " value of \"" + key.id +
                        "\" begins or ends with a line break where its key does not, or the reverse, "
                        "which PO files cannot hold");
    }
    return converted;
  };
  bool first = true;
  for (const auto& key : keys) {
    // Each table's file holds its own keys.
    if (tableNameOf(key, defaultTableName) != tableName) continue;
    if (!first) content += nl;
    first = false;
    if (!isBlank(key.description.string)) {
      // Each line needs its own "#. " prefix, because an unmarked second line would be read as PO
      // syntax.
      for (const auto& line : splitLines(key.description.string)) content += "#. " + line + nl;
    }
    // The namespace takes precedence over the id, and without either no context is written.
    // gettext identifies an entry by msgctxt and msgid together, so equal ids stay distinct when
    // their contexts differ.
    std::string context = customAttribute(key, "unreal_engine_namespace");
    if (isBlank(context)) context = customAttribute(key, "unreal_engine_id");
    if (!isBlank(context)) content += poLine("msgctxt", context, nl);
    content += poLine("msgid", key.id, nl);
    if (key.isPlural) {
      // The key id serves as both singular and plural source text. One msgstr is written per
      // category, so their number equals the nplurals of the header.
      content += poLine("msgid_plural", key.id, nl);
      for (std::size_t i = 0; i < forms.size(); ++i) {
        content += poLine("msgstr[" + std::to_string(i) + "]", msgstr(key, forms[i]), nl);
      }
    } else {
      content += poLine("msgstr", msgstr(key, std::nullopt), nl);
    }
  }
  // The file is added even when no key matched the table; it then holds just the header.
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::unrealEnginePo;
  file.serializedContent = std::move(content);
  file.fileSpecs = options;
  file.targetTableName = tableName;
  results.push_back(std::move(file));
}

}  // namespace tavrine
