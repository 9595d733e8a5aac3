#include "Tavrine/export/generators/PoFileGenerator.h"
#include "Tavrine/shared/BlankText.h"

#include <algorithm>
#include <map>
#include <set>

#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

std::string escapePo(std::string_view text) {
  static constexpr char kOctal[] = "01234567";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
          // Any other control character as an octal escape, which gettext decodes.
          const auto byte = static_cast<unsigned char>(c);
          out += '\\';
          out += kOctal[(byte >> 6) & 7];
          out += kOctal[(byte >> 3) & 7];
          out += kOctal[byte & 7];
        } else {
          out += c;
        }
    }
  }
  return out;
}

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

}  // namespace

GettextPluralRule poPluralRule(const KnownLanguage& language) {
  if (icuPluralForms(language.localeId)) return gettextPluralRule(language.localeId);
  // A language ICU has no rules for: the one/other split when it has `one`.
  const auto forms = pluralForms(language);
  if (std::find(forms.begin(), forms.end(), PluralForm::one) != forms.end()) {
    return {{PluralForm::one, PluralForm::other}, "nplurals=2; plural=(n != 1);"};
  }
  return {{PluralForm::other}, "nplurals=1; plural=0;"};
}

void PoFileGeneratorImpl::generatePoFile(const std::string& tableName, const std::string& defaultTableName,
                                         const ExportFileSpecsViewModel& options,
                                         const KnownLanguage& language,
                                         const std::vector<TranslationKeyViewModel>& keys, ExportProgress* progress,
                                         std::vector<SerializedExportFile>& results) const {
  const std::string nl(lineBreak(options.newLine));
  const std::string tag = languageTag(language.localeId);
  const auto rule = poPluralRule(language);
  // Keys read from a file whose formula does not serve the language's
  // categories as they are keep it: the forms go back under it, as a
  // category's text must not be written for numbers it was not written for.
  const auto formulaAttribute = PoFileImporter::pluralFormsAttribute(language.localeId);
  std::string kept;
  {
    std::map<std::string, int> votes;
    int most = 0;
    for (const auto& key : keys) {
      if (!key.isPlural || tableNameOf(key, defaultTableName) != tableName) continue;
      const auto it = key.customAttributes().find(formulaAttribute);
      if (it == key.customAttributes().end() || it->second.empty()) continue;
      if (const int count = ++votes[it->second]; count > most) {
        most = count;
        kept = it->second;
      }
    }
  }
  auto keptForms = kept.empty() ? std::nullopt : gettextFormulaForms(kept, language);
  if (keptForms && keptForms->exact) {
    // A formula of fewer forms than the language's categories holds only
    // while no key has a value in a category it has no form of.
    std::set<PluralForm> held;
    for (const auto& form : keptForms->categoryOfIndex) {
      if (form) held.insert(*form);
    }
    for (const auto& key : keys) {
      if (!key.isPlural || tableNameOf(key, defaultTableName) != tableName || !keptForms) continue;
      for (const auto& [id, value] : key.translationValues) {
        if (value.localeId == language.localeId && value.variant.empty() && !held.count(value.pluralForm)) {
          keptForms.reset();
          break;
        }
      }
    }
  }
  if (!keptForms) kept.clear();
  std::string content = "msgid \"\"" + nl + "msgstr \"\"" + nl;
  for (const std::string& field : {std::string("MIME-Version: 1.0"), std::string("Content-Type: text/plain; charset=UTF-8"),
                                  std::string("Content-Transfer-Encoding: 8bit"), std::string("X-Generator: tavrine"),
                                  "Language: " + tag, "Plural-Forms: " + (kept.empty() ? rule.header : kept)}) {
    content += "\"" + escapePo(field) + "\\n\"" + nl;
  }
  content += nl;
  const auto& forms = rule.forms;
  std::vector<std::string> leftOut;
  bool first = true;
  for (const auto& key : keys) {
    // Each table's file holds its own keys.
    if (tableNameOf(key, defaultTableName) != tableName) continue;
    std::string context = customAttribute(key, "unreal_engine_namespace");
    if (isBlank(context)) context = customAttribute(key, "unreal_engine_id");
    if (isBlank(context)) context = customAttribute(key, "message_context");
    if (isBlank(context)) context.clear();
    const std::string messageId =
        PoFileImporter::messageIdOf(key.key.string.empty() ? key.id : key.key.string, context);
    std::string pluralId = customAttribute(key, "msgid_plural");
    if (pluralId.empty()) pluralId = messageId;
    const std::string flags = customAttribute(key, "translation_flags");
    // msgfmt checks no fuzzy entry, so one is written as it came.
    bool fuzzy = false;
    for (std::size_t at = flags.find("fuzzy"); at != std::string::npos && !fuzzy; at = flags.find("fuzzy", at + 1)) {
      const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
      fuzzy = (at == 0 || separator(flags[at - 1])) && (at + 5 == flags.size() || separator(flags[at + 5]));
    }
    // gettext refuses a translation that begins or ends with a line feed
    // where its msgid does not, or the reverse; such an entry is left out
    // and named, the rest of the file is written. An empty one is untranslated.
    const auto edges = [](const std::string& t) { return std::pair(t.starts_with('\n'), t.ends_with('\n')); };
    bool writable = true;
    auto written = [&](const std::string& text, const std::string& source) {
      auto converted = convertPlaceholders(capitalize(text, key.capitalizationPreference, language.locale), options);
      if (!fuzzy && !converted.empty() && edges(converted) != edges(source)) writable = false;
      return converted;
    };
    auto msgstr = [&](std::optional<PluralForm> form, const std::string& source) {
      return written(valueText(key, language.localeId, form), source);
    };
    bool approximated = false;
    std::string entry;
    // Each comment goes back as the kind it was read as: the translator's "# " (while the
    // description still ends with it), the extracted "#." and the references "#:".
    std::string_view extracted = key.description.string;
    std::string_view translator;
    if (const auto it = key.customAttributes().find(std::string(translatorCommentAttributeKey));
        it != key.customAttributes().end() && !isBlank(it->second) && extracted.ends_with(it->second)) {
      const auto rest = extracted.substr(0, extracted.size() - it->second.size());
      if (rest.empty() || rest.ends_with('\n')) {
        translator = it->second;
        extracted = rest.empty() ? rest : rest.substr(0, rest.size() - 1);
      }
    }
    if (!translator.empty()) {
      for (const auto& line : splitLines(translator)) entry += "# " + line + nl;
    }
    if (!isBlank(extracted)) {
      for (const auto& line : splitLines(extracted)) entry += "#. " + line + nl;
    }
    const std::string references = customAttribute(key, "source_code_ref");
    if (!isBlank(references)) {
      // A bare "#:" the file held is written back as it was.
      for (const auto& line : splitLines(references)) entry += (line.empty() ? "#:" : "#: " + line) + nl;
    }
    if (!isBlank(flags)) {
      for (const auto& line : splitLines(flags)) entry += "#, " + line + nl;
    }
    // gettext takes previous texts only with a previous msgid; without one the
    // others stay on the key, unwritten.
    const bool previous = key.customAttributes().count(std::string(previousIdAttributeKey)) > 0;
    for (const auto& [keyword, attribute] : {std::pair{"msgctxt", previousContextAttributeKey},
                                             std::pair{"msgid", previousIdAttributeKey},
                                             std::pair{"msgid_plural", previousPluralIdAttributeKey}}) {
      const auto it = key.customAttributes().find(std::string(attribute));
      if (!previous || it == key.customAttributes().end()) continue;
      // Each line of the previous text, continuation lines included, behind "#| ".
      const auto lines = poLine(keyword, it->second, nl);
      for (std::size_t at = 0; at < lines.size();) {
        const auto end = lines.find(nl, at);
        entry += "#| " + lines.substr(at, end - at) + nl;
        at = end == std::string::npos ? lines.size() : end + nl.size();
      }
    }
    if (!context.empty()) entry += poLine("msgctxt", context, nl);
    entry += poLine("msgid", messageId, nl);
    if (key.isPlural) {
      entry += poLine("msgid_plural", pluralId, nl);
      if (keptForms) {
        const bool own = customAttribute(key, formulaAttribute) == kept;
        // The key's own forms go back where they came from; another key's
        // category serves the numbers it holds, named where an index holds more.
        for (std::size_t i = 0; i < keptForms->categoryOfIndex.size(); ++i) {
          // An index no whole number reaches serves no number of its own:
          // it takes the category it was read into, for every key.
          const auto& served = keptForms->servedCategory[i];
          const auto form = own || !served ? keptForms->categoryOfIndex[i] : served;
          std::string text;
          if (form) {
            text = msgstr(*form, messageId);
          } else if (own) {
            // A form no category shows, kept apart on the key.
            text = written(customAttribute(key, PoFileImporter::pluralIndexAttribute(language.localeId, i)), messageId);
          }
          approximated = approximated || (!own && keptForms->mixedIndex[i] && !text.empty());
          entry += poLine("msgstr[" + std::to_string(i) + "]", text, nl);
        }
      } else {
        for (std::size_t i = 0; i < forms.size(); ++i) {
          entry += poLine("msgstr[" + std::to_string(i) + "]", msgstr(forms[i], messageId), nl);
        }
      }
    } else {
      entry += poLine("msgstr", msgstr(std::nullopt, messageId), nl);
    }
    if (!writable) {
      leftOut.push_back(key.id + ": its " + language.localeId +
                        " value begins or ends with a line break where its source text does not, or the reverse");
      continue;
    }
    if (approximated) {
      leftOut.push_back(key.id + ": its " + language.localeId +
                        " plural forms are written approximately, under the Plural-Forms of the file other keys came from");
    }
    if (!first) content += nl;
    first = false;
    content += entry;
  }
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::unrealEnginePo;
  file.serializedContent = std::move(content);
  file.fileSpecs = options;
  file.targetTableName = tableName;
  file.leftOutEntries = std::move(leftOut);
  results.push_back(std::move(file));
}

}  // namespace tavrine
