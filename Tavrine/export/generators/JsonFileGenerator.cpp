/*
 * Turns translation keys into the text of one JSON object. generateTable first collects the
 * members in a map sorted by full name, each entry being a text or a set of plural forms. It then
 * spreads those names over a tree of Levels, which is a single root when no delimiter is set.
 * writeLevel prints that tree recursively into one string, regrouping indexed names into arrays on
 * the way. The finished string is checked once as a whole before the file joins the results.
 */
#include "Tavrine/export/generators/JsonFileGenerator.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "Tavrine/export/archive/ZipFileArchiver.h"
#include "Tavrine/export/generators/PluralEncoding.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/projects/PluralCategories.h"

namespace tavrine {

std::string jsonStringLiteral(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  // Unsigned, since with a signed char a UTF-8 byte such as 0xC3 would be negative, compare below
  // 0x20 and be escaped instead of copied.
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

namespace {

using Forms = std::map<std::string, std::string>;
using Entry = std::variant<std::string, Forms>;

// One level of the nested document: members that are entries, members that
// are objects of further members.
struct Level {
  std::map<std::string, Entry> entries;
  std::map<std::string, Level> levels;
};

// Empty parts are kept: "a..b" at "." gives "a", "" and "b", which is how generateTable notices an
// empty step. The delimiter must not be empty, as find would then match at the same place forever.
std::vector<std::string> split(const std::string& name, const std::string& delimiter) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (auto at = name.find(delimiter); at != std::string::npos; at = name.find(delimiter, from)) {
    parts.push_back(name.substr(from, at - from));
    from = at + delimiter.size();
  }
  parts.push_back(name.substr(from));
  return parts;
}

// Read back, an object of texts named only by plural forms would be one plural key.
bool readsAsPluralSet(const Level& level) {
  if (!level.levels.empty() || level.entries.empty()) return false;
  for (const auto& [name, entry] : level.entries) {
    if (!fromRaw<PluralForm>(name) || !std::holds_alternative<std::string>(entry)) return false;
  }
  return true;
}

// The indent is that of the line the entry starts on; forms go two spaces deeper and the closing
// brace returns to it. Forms come in name order, "few" before "one". An empty set does not arrive
// here, because generateTable stores an empty text in its place.
void writeEntry(std::string& out, const Entry& entry, const std::string& indent) {
  if (const auto* text = std::get_if<std::string>(&entry)) {
    out += jsonStringLiteral(*text);
    return;
  }
  out += "{";
  bool first = true;
  for (const auto& [form, text] : std::get<Forms>(entry)) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent + "  " + jsonStringLiteral(form) + " : " + jsonStringLiteral(text);
  }
  out += "\n" + indent + "}";
}

// "name[3]" gives the length of "name" and 3; none for other names.
std::optional<std::pair<std::size_t, std::size_t>> arrayIndex(const std::string& name) {
  if (name.size() < 4 || name.back() != ']') return std::nullopt;
  const auto open = name.rfind('[');
  // In "name[3]" the bracket is at 4 and the size is 7, so 6 > 6 fails and the one digit is read;
  // "ab[]" gives 4 > 3 and is refused. A bracket at 0 would leave the array without a name.
  if (open == std::string::npos || open == 0 || open + 2 > name.size() - 1) return std::nullopt;
  std::size_t index = 0;
  for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
    // Nine digits at most, so the index cannot overflow.
    if (name[i] < '0' || name[i] > '9' || i - open > 9) return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  // "[01]" is no index a reader would write.
  if (name[open + 1] == '0' && name.size() - open > 3) return std::nullopt;
  return std::pair(open, index);
}

// The level is taken by value because the function rearranges its own copy before printing it.
void writeLevel(std::string& out, Level level, const std::string& delimiter, const std::string& indent) {
  // Groups that would read back as plural keys stay flat.
  for (auto it = level.levels.begin(); it != level.levels.end();) {
    if (!readsAsPluralSet(it->second)) {
      ++it;
      continue;
    }
    // A level "a" holding just "one" and "other" becomes the entries "a.one" and "a.other" of this
    // level, with "." as delimiter.
    for (auto& [name, entry] : it->second.entries) level.entries.emplace(it->first + delimiter + name, std::move(entry));
    it = level.levels.erase(it);
  }
  using Member = std::variant<const Entry*, const Level*>;
  // The members point into the maps of this level, so they are gathered only after the flattening
  // above, whose erase would leave pointers dangling. No name is both an entry and a level, as
  // generateTable keeps a path through an existing key flat.
  std::map<std::string, Member> members;
  for (const auto& [name, entry] : level.entries) members.emplace(name, &entry);
  for (const auto& [name, nested] : level.levels) members.emplace(name, &nested);
  // Members named "name[0]", "name[1]" ... came from an array, and go back
  // into one when their indexes run from 0 without a gap.
  std::map<std::string, std::map<std::size_t, Member>> arrays;
  for (const auto& [name, member] : members) {
    if (auto index = arrayIndex(name)) arrays[name.substr(0, index->first)][index->second] = member;
  }
  for (auto it = arrays.begin(); it != arrays.end();) {
    // Indexes are distinct, so the highest plus one equals the count only for 0, 1, 2 and so on:
    // 0, 1, 3 gives 4 against 3 and stays as plain members. A member already called like the array
    // also prevents it, since one object cannot hold both.
    const bool whole = !members.count(it->first) && it->second.rbegin()->first + 1 == it->second.size();
    if (!whole) {
      it = arrays.erase(it);
      continue;
    }
    // Rebuilding the name from the number finds the member because arrayIndex refuses leading
    // zeros.
    for (const auto& [index, member] : it->second) members.erase(it->first + "[" + std::to_string(index) + "]");
    ++it;
  }
  const auto writeMember = [&](const Member& member, const std::string& inner) {
    if (const auto* entry = std::get_if<const Entry*>(&member)) {
      writeEntry(out, **entry, inner);
    } else {
      writeLevel(out, *std::get<const Level*>(member), delimiter, inner);
    }
  };
  // Arrays and single members share one map so that they are printed in a common name order.
  std::map<std::string, std::variant<Member, const std::map<std::size_t, Member>*>> all;
  for (const auto& [name, member] : members) all.emplace(name, member);
  for (const auto& [name, elements] : arrays) all.emplace(name, &elements);
  out += "{";
  bool first = true;
  for (const auto& [name, member] : all) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent + "  " + jsonStringLiteral(name) + " : ";
    if (const auto* single = std::get_if<Member>(&member)) {
      writeMember(*single, indent + "  ");
      continue;
    }
    out += "[";
    bool firstElement = true;
    // Elements come in numeric order, 2 before 10, unlike their names as text.
    for (const auto& [index, element] : *std::get<const std::map<std::size_t, Member>*>(member)) {
      out += firstElement ? "\n" : ",\n";
      firstElement = false;
      out += indent + "    ";
      writeMember(element, indent + "    ");
    }
    out += "\n" + indent + "  ]";
  }
  // A level without members, such as a table without keys, is written as "{}".
  out += first ? "}" : "\n" + indent + "}";
}

}  // namespace

void JsonFileGeneratorImpl::generateTable(const std::string& tableName,
                                          const std::vector<TranslationKeyViewModel>& keys,
                                          const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                                          ExportProgress* progress, std::vector<SerializedExportFile>& results) const {
  // Keyed by the full member name, so of two keys with the same name the later one replaces the
  // earlier.
  std::map<std::string, Entry> document;
  for (const auto& key : keys) {
    const auto suffixed = key.customAttributes().find(std::string(CsvAndJsonFileImporter::pluralSuffixesAttributeKey));
    if (key.isPlural && suffixed != key.customAttributes().end() && !suffixed->second.empty()) {
      // Read from members with plural suffixes: written back as them, an
      // empty form too, since a missing member would fall back to another language.
      auto forms = pluralForms(language);
      std::sort(forms.begin(), forms.end());
      for (const auto form : forms) {
        if (const auto* value = findValue(key, language.localeId, form)) {
          // With the id "files" and the suffix "_", the form one is written as "files_one". A form
          // without a value gets no member, while one with an empty text does.
          document[key.id + suffixed->second + std::string(toRaw(form))] = convertPlaceholders(
              capitalize(value->phrase.string, key.capitalizationPreference, language.locale), options);
        }
      }
    } else if (!key.isPlural) {
      document[key.id] = convertPlaceholders(
          capitalize(singularText(key, language), key.capitalizationPreference, language.locale), options);
    } else if (options.pluralHandling == SupportedPluralHandling::json) {
      Forms forms;
      for (const auto& [form, text] : pluralTranslations(*this, key, language)) {
        if (!text.empty()) forms[std::string(toRaw(form))] = convertPlaceholders(text, options);
      }
      if (forms.empty()) {
        // A plural key without any text still gets its member, as an empty string.
        document[key.id] = std::string();
      } else {
        document[key.id] = std::move(forms);
      }
    } else {
      // The json handling was taken above, so the cell is an ICU message or the singular text, and
      // its placeholders are still unconverted.
      document[key.id] = convertPlaceholders(pluralCellText(*this, key, language, options), options);
    }
  }
  // With a delimiter, names are paths of nested objects: "a.b" is "b" in the object "a".
  Level root;
  const std::string delimiter = options.delimiterOption.isNotApplicable() ? std::string() : options.delimiterOption.text();
  for (auto& [name, entry] : document) {
    auto parts = delimiter.empty() ? std::vector<std::string>{name} : split(name, delimiter);
    // A path with an empty step, or through a name that is a key itself, stays flat.
    bool nested = parts.size() > 1;
    std::string prefix;
    for (std::size_t i = 0; nested && i < parts.size(); ++i) {
      // With the keys "a" and "a.b", "a" must stay a text and cannot be an object too, so "a.b" is
      // written flat. The last step is exempt, since the full name is always in the document.
      nested = !parts[i].empty() && (i + 1 == parts.size() || !document.count(prefix + parts[i]));
      prefix += parts[i] + delimiter;
    }
    if (!nested) {
      // Only the entry is moved out; its name stays in the document, where the check for later
      // paths still needs it.
      root.entries.emplace(name, std::move(entry));
      continue;
    }
    Level* level = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) level = &level->levels[parts[i]];
    level->entries.emplace(parts.back(), std::move(entry));
  }
  std::string out;
  writeLevel(out, std::move(root), delimiter, "");
  // The bytes go out as they are, so broken text would make a broken file.
  if (!isWellFormedUtf8(out)) {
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
