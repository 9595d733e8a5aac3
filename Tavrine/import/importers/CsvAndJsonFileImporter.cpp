/*
 * Turns CSV, Excel and JSON files into translation keys, which are appended to keys, and puts each
 * file with its status into files. importFile picks the reader by format; a CSV file whose first
 * row names languages goes on to parseStringTable, which fills several languages at once. Texts
 * mostly become keys through convertParsedUnit, while JSON plurals spread over suffixed members
 * are put together with KeyFactory. Decoding and parsing are finished before the first key is
 * added, so a file rejected there leaves no keys behind.
 */
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>

#include "Tavrine/import/formats/XlsxReader.h"
#include "Tavrine/import/importers/EntryConversion.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/translations/keys/KeyIdRules.h"
#include "Tavrine/translations/keys/PluralTranslationValue.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

void log(const std::string& line) { std::printf("%s\n", line.c_str()); }

// An object whose members are all texts named by plural forms.
bool isPluralSet(const nlohmann::json& value) {
  // An empty object is no set but a group without members, and so gives no key. One member that is
  // not a text or not named by a plural form turns the whole object into a group: {"one": "x",
  // "title": "y"} becomes two keys.
  if (!value.is_object() || value.empty()) return false;
  for (const auto& [name, member] : value.items()) {
    if (!member.is_string() || !fromRaw<PluralForm>(name)) return false;
  }
  return true;
}

// The entries a group holds at any depth, each counted as the walk below
// would: a text, a plural set or another value is one; a group is its members.
int entriesBelow(const nlohmann::json& group) {
  int count = 0;
  // An explicit stack, so that deep nesting cannot exhaust the call stack. {"a": "x", "b": [1,
  // {"one": "y"}]} counts 3: a, the number and the plural set.
  std::vector<const nlohmann::json*> open{&group};
  while (!open.empty()) {
    const nlohmann::json* at = open.back();
    open.pop_back();
    for (const auto& value : *at) {
      if ((value.is_object() && !isPluralSet(value)) || value.is_array())
        open.push_back(&value);
      else
        ++count;
    }
  }
  return count;
}

// The plural group a member named "base_category" belongs to: its object
// has "base_other", and no member "base" of its own. Every member of the
// group is a text; `first` is its first member by name, where it is read.
struct SuffixGroup {
  std::string base;
  std::string first;
  std::map<PluralForm, std::string> texts;
};

std::optional<SuffixGroup> pluralSuffixGroup(const nlohmann::json::object_t& object, const std::string& member) {
  // Cut at the last underscore, so "file_count_one" has the base "file_count"; "_one" has no base
  // and is refused.
  const auto cut = member.rfind('_');
  if (cut == std::string::npos || cut == 0 || !fromRaw<PluralForm>(std::string_view(member).substr(cut + 1))) {
    return std::nullopt;
  }
  SuffixGroup group{member.substr(0, cut), {}, {}};
  const auto other = object.find(group.base + "_other");
  // A member named like the base would claim the same key name as the plural, so its presence
  // leaves the suffixed members as keys of their own.
  if (other == object.end() || !other->second.is_string() || object.count(group.base)) return std::nullopt;
  for (const auto form : {PluralForm::zero, PluralForm::one, PluralForm::two, PluralForm::few, PluralForm::many,
                          PluralForm::other}) {
    const std::string name = group.base + "_" + std::string(toRaw(form));
    const auto it = object.find(name);
    if (it == object.end()) continue;
    if (!it->second.is_string()) return std::nullopt;
    group.texts[form] = it->second.get<std::string>();
    // The JSON object is sorted by name, so the smallest name is the member the walk meets first.
    // The loop runs in the order of the forms, where zero comes before few, hence the comparison.
    if (group.first.empty() || name < group.first) group.first = name;
  }
  return group;
}

// Moves the file out, so the caller's file is spent afterwards; callers return or end right after
// this.
void finish(ImportFileViewModel& file, ImportFileStatus status, std::vector<ImportFileViewModel>& files) {
  file.status = status;
  files.push_back(std::move(file));
}

}  // namespace

CsvReaderConfiguration CsvAndJsonFileImporter::makeCsvReaderConfiguration(const ImportFileViewModel& file) {
  const auto& specs = file.fileSpecs;
  CsvReaderConfiguration configuration;
  if (!specs.delimiterOption.isNotApplicable()) configuration.fieldDelimiter = specs.delimiterOption.text();
  configuration.rowDelimiter = specs.newLine == NewLine::windowsStyle ? "\r\n" : "\n";
  configuration.quote = specs.optionalEscapeCharacter.scalar().value_or(U'"');
  configuration.hasHeader = specs.headerRowOption.hasHeaderRow();
  return configuration;
}

void CsvAndJsonFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                        const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                        std::vector<ImportFileViewModel>& files) const {
  switch (file.supportedImportFile) {
    case SupportedImportFile::json: return parseJsonFile(std::move(file), language, context, keys, files);
    case SupportedImportFile::excel: return parseXlsxFile(std::move(file), language, context, keys, files);
    default: return parseCsvFile(std::move(file), language, context, keys, files);
  }
}

void CsvAndJsonFileImporter::parseCsvFile(ImportFileViewModel file, const KnownLanguage& language,
                                          const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                          std::vector<ImportFileViewModel>& files) const {
  std::optional<std::string> text;
  switch (file.fileSpecs.fileEncoding) {
    case SupportedFileEncoding::utf8: text = decodeUtf8(file.fileContents); break;
    case SupportedFileEncoding::utf16BE: text = decodeUtf16(file.fileContents, true); break;
    case SupportedFileEncoding::utf16LE: text = decodeUtf16(file.fileContents, false); break;
    case SupportedFileEncoding::notApplicable: text = decodeUtf16(file.fileContents, true); break;
  }
  if (!text) {
    log("error while parsing CSV file: the text cannot be decoded");
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  auto configuration = makeCsvReaderConfiguration(file);
  // The header flag is copied before it is cleared: the reader must hand back the first row,
  // because stringTableColumns looks for its language columns there.
  const bool header = configuration.hasHeader;
  configuration.hasHeader = false;  // the first row is looked at first
  const auto read = readCsv(*text, configuration);
  if (!read.error.empty()) {
    log("error while parsing CSV file: " + read.error);
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  if (const auto table = stringTableColumns(read.rows, context)) {
    return parseStringTable(std::move(file), *table, read.rows, context, keys, files);
  }
  int built = 0;
  // The header is skipped only if there is a row; otherwise rows.size() - first below would wrap
  // around, both being unsigned.
  const std::size_t first = header && !read.rows.empty() ? 1 : 0;
  for (std::size_t r = first; r < read.rows.size(); ++r) {
    const auto& row = read.rows[r];
    if (!isUsableKeyName(row[0])) continue;
    const ParsedTranslationData entry{row[0], row.size() > 1 ? row[1] : std::string(), {}, {}};
    keys.push_back(convertParsedUnit(entry, file, language, KeyFactory{context}));
    ++built;
  }
  // What is not built is skipped: 10 rows with a header and 7 usable names give 10 - 1 - 7 = 2.
  finish(file, ImportFileStatus::imported(built, static_cast<int>(read.rows.size() - first) - built), files);
}

// Tells a string table by its first row: a cell "Key" and at least one cell ending in a code in
// parentheses. Otherwise the result is empty and the caller reads the rows as name and text.
std::optional<CsvAndJsonFileImporter::StringTableColumns> CsvAndJsonFileImporter::stringTableColumns(
    const std::vector<std::vector<std::string>>& rows, const ImportContext& context) {
  if (rows.empty()) return std::nullopt;
  StringTableColumns table;
  std::vector<KnownLanguage> project = context.additionalLanguages;
  // The base language goes first, so it wins when several project languages fit in the second
  // search below.
  if (context.baseLanguage) project.insert(project.begin(), *context.baseLanguage);
  bool hasKey = false;
  for (std::size_t column = 0; column < rows[0].size(); ++column) {
    const auto cell = trimWhitespace(rows[0][column]);
    if (cell == "Key" && !hasKey) {
      table.key = column;
      hasKey = true;
      continue;
    }
    if (cell == "Id" || cell == "Shared Comments") continue;
    // "German(de)", "Chinese (Traditional)(zh-Hant)": the code in the last parentheses.
    const auto open = cell.rfind('(');
    // A cell needs at least one character between the parentheses: in "X()" open + 2 equals the
    // size and the column is passed over. For "German(de)" open is 6 and the size 10, so the code
    // is the 2 characters from 7.
    if (cell.empty() || cell.back() != ')' || open == std::string::npos || open + 2 >= cell.size()) continue;
    std::string code = cell.substr(open + 1, cell.size() - open - 2);
    auto id = code;
    std::replace(id.begin(), id.end(), '-', '_');
    std::optional<KnownLanguage> found;
    for (const auto& language : project) {
      if (language.localeId == id) found = language;
    }
    // Only without an exact match are codes compared by their likely subtags, so zh-TW can find a
    // project's zh_Hant, as both stand for zh-Hant-TW. The test of maximal keeps two codes without
    // a result from being taken as equal.
    if (!found) {
      const auto maximal = StringCatalogImporter::likelySubtags(code);
      for (const auto& language : project) {
        if (!found && maximal && StringCatalogImporter::likelySubtags(language.localeId) == maximal) found = language;
      }
    }
    // A column whose language the project lacks is kept with an empty language, so that
    // parseStringTable can count its values.
    table.languages.push_back({column, cell, std::move(found)});
  }
  if (!hasKey || table.languages.empty()) return std::nullopt;
  return table;
}

void CsvAndJsonFileImporter::parseStringTable(ImportFileViewModel file, const StringTableColumns& table,
                                              const std::vector<std::vector<std::string>>& rows,
                                              const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                              std::vector<ImportFileViewModel>& files) const {
  const KeyFactory factory{context};
  std::vector<std::optional<ImportLanguage>> languages;
  for (const auto& column : table.languages) {
    languages.push_back(column.language ? std::optional(factory.language(*column.language)) : std::nullopt);
  }
  std::vector<int> leftOut(table.languages.size());
  int built = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // A row may be shorter than the first one, so each column index is checked against the row's
    // own size.
    if (table.key >= row.size() || !isUsableKeyName(row[table.key])) continue;
    std::optional<TranslationKeyViewModel> key;
    for (std::size_t i = 0; i < table.languages.size(); ++i) {
      const auto column = table.languages[i].column;
      if (column >= row.size() || row[column].empty()) continue;  // untranslated
      if (!languages[i]) {
        ++leftOut[i];
        continue;
      }
      // Each cell becomes a key of its own; the first one is kept and the later ones only give it
      // their values. The base phrase is taken over from the base column wherever it stands, and
      // one plural text makes the whole key plural.
      auto converted = convertParsedUnit({row[table.key], row[column], {}, {}}, file, *languages[i], factory);
      if (!key) {
        key = std::move(converted);
        continue;
      }
      key->isPlural = key->isPlural || converted.isPlural;
      if (languages[i]->base) key->basePhrase = converted.basePhrase;
      for (auto& [id, value] : converted.translationValues) key->translationValues.insert_or_assign(id, std::move(value));
    }
    // A name without any text to keep is still a key, so it is built and not counted as skipped.
    if (!key) key = factory.key(row[table.key]);
    keys.push_back(std::move(*key));
    ++built;
  }
  int valuesLeft = 0;
  for (const int count : leftOut) valuesLeft += count;
  // Rows without a key and values without a language are added up: 11 rows with the header, 9 keys
  // built and 4 values left out give 11 - 1 - 9 + 4 = 5.
  file.status = ImportFileStatus::imported(built, static_cast<int>(rows.size()) - 1 - built + valuesLeft);
  for (std::size_t i = 0; i < table.languages.size(); ++i) {
    if (leftOut[i] == 0) continue;
    file.status.skippedEntries.push_back(table.languages[i].name + ": " + std::to_string(leftOut[i]) +
                                         (leftOut[i] == 1 ? " value" : " values") + " left out, the project has no such language");
  }
  files.push_back(std::move(file));
}

void CsvAndJsonFileImporter::parseXlsxFile(ImportFileViewModel file, const KnownLanguage& language,
                                           const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                           std::vector<ImportFileViewModel>& files) const {
  const auto read = readFirstXlsxSheet(file.fileContents);
  using O = XlsxReadResult::Outcome;
  if (read.outcome == O::error) {
    log("error while parsing excel file: " + read.error);
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  if (read.outcome == O::noSharedStrings) {
    log("error while reading shared strings in excel file");
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  // A workbook without a readable first sheet is reported, not left out.
  if (read.outcome == O::noSheet) return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  const bool header = file.fileSpecs.headerRowOption.hasHeaderRow();
  // A row without any text (one that only carries formatting, often at the
  // sheet's end) is no entry.
  const auto empty = [](const auto& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const auto& cell) { return !cell || cell->empty(); });
  };
  // Starts at -1 with a header, since the loop counts the header row as well: six rows with text
  // give 5.
  int expected = -(header ? 1 : 0);
  for (const auto& cells : read.sheet.rows) expected += empty(cells) ? 0 : 1;
  if (read.sheet.rows.empty() && header) return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  // A blank header row is not counted by the loop, which can leave -1.
  expected = std::max(expected, 0);
  int built = 0;
  for (std::size_t r = header ? 1 : 0; r < read.sheet.rows.size(); ++r) {
    const auto& cells = read.sheet.rows[r];
    if (cells.empty() || !cells[0] || !isUsableKeyName(*cells[0])) continue;
    const ParsedTranslationData entry{std::string(*cells[0]),
                                      std::string(cells.size() > 1 ? cells[1].value_or("") : ""), {}, {}};
    keys.push_back(convertParsedUnit(entry, file, language, KeyFactory{context}));
    ++built;
  }
  finish(file, ImportFileStatus::imported(built, expected - built), files);
}

void CsvAndJsonFileImporter::parseJsonFile(ImportFileViewModel file, const KnownLanguage& language,
                                           const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                           std::vector<ImportFileViewModel>& files) const {
  // The plain object type: the ordered one looks up each new member linearly.
  // Any depth: the walk below keeps its own stack, and copies nothing.
  const auto json = platform::parseJsonOrDiscarded(file.fileContents, platform::kAnyJsonDepth);
  if (json.is_discarded()) {
    log("error while parsing JSON file: the text is not valid JSON");
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  if (!json.is_object()) {
    log("User tried to import an JSON file however the file contents were not a JSON dictionary");
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  int built = 0;
  int skipped = 0;
  const auto add = [&](const std::string& name, const std::string& text) {
    if (!isUsableKeyName(name)) {
      ++skipped;
      return;
    }
    keys.push_back(convertParsedUnit({name, text, {}, {}}, file, language, KeyFactory{context}));
    ++built;
  };
  // Objects and arrays that group keys are walked depth first: their members
  // become keys named by the path, "a": {"b": "x"} the key "a.b" and
  // "m": [{"id": "x"}] the key "m[0].id". One name is grown and cut back as
  // the walk goes, so deep nesting costs no copies.
  struct Frame {
    // One level of the walk. With array set, the frame steps through it by index; otherwise at and
    // end run over the members, and object serves to look up a plural group's siblings. nameSize
    // is the length of the path that the children's names start from.
    nlohmann::json::object_t::const_iterator at, end;  // an object's members
    const nlohmann::json::array_t* array = nullptr;    // or an array's elements
    std::size_t index = 0;
    std::size_t nameSize;
    const nlohmann::json::object_t* object = nullptr;
  };
  const KeyFactory factory{context};
  const auto imported = factory.language(language);
  const auto addSuffixedPlural = [&](const std::string& base, const std::map<PluralForm, std::string>& texts) {
    if (!isUsableKeyName(base)) {
      ++skipped;
      return;
    }
    TranslationKeyViewModel key = factory.key(base);
    key.isPlural = true;
    key.mutableCustomAttributes().emplace(std::string(pluralSuffixesAttributeKey), "_");
    // Only the forms that pluralForms gives for the file's language are looked up; a text under
    // another form does not reach the key.
    for (const auto form : pluralForms(language)) {
      const auto it = texts.find(form);
      // An empty member is a text of its own: a missing one falls back to another language.
      if (it == texts.end()) continue;
      auto value = factory.value(imported, form, bracketedPlaceholders(it->second, file.fileSpecs.placeHolderPattern),
                                 imported.base);
      key.translationValues.emplace(value.id(), std::move(value));
    }
    factory.setPluralBasePhrase(key, imported);
    keys.push_back(std::move(key));
    ++built;
  };
  std::string name;
  std::vector<Frame> frames;
  const auto& root = json.get_ref<const nlohmann::json::object_t&>();
  frames.push_back({root.begin(), root.end(), nullptr, 0, 0, &root});
  while (!frames.empty()) {
    // push_back below may move the frames and leave this reference dangling, so the position is
    // advanced before a child is pushed and frame is not used afterwards.
    Frame& frame = frames.back();
    const nlohmann::json* value = nullptr;
    // Cuts off what the last sibling added. With {"a": {"b": "x", "c": ["y"]}} the name grows to
    // "a.b", is cut to "a." and grows to "a.c[0]".
    name.resize(frame.nameSize);
    if (frame.array) {
      if (frame.index == frame.array->size()) {
        frames.pop_back();
        continue;
      }
      value = &(*frame.array)[frame.index];
      name += "[" + std::to_string(frame.index++) + "]";
    } else {
      if (frame.at == frame.end) {
        frames.pop_back();
        continue;
      }
      const auto& [member, memberValue] = *frame.at++;
      // i18next's plural members ("count_one", "count_other"): one plural
      // key, read at the group's first member and skipped at the others.
      if (memberValue.is_string()) {
        if (const auto group = pluralSuffixGroup(*frame.object, member)) {
          // The group is looked up again at each member, but only the first one by name adds the
          // key; the others are neither built nor skipped.
          if (group->first == member) {
            name += group->base;
            addSuffixedPlural(name, group->texts);
          }
          continue;
        }
      }
      name += member;
      value = &memberValue;
    }
    if (value->is_string()) {
      add(name, value->get<std::string>());
    } else if (isPluralSet(*value)) {
      PluralTranslationValue plurals;
      for (const auto& [formName, formValue] : value->items()) {
        // isPluralSet has checked every member, so neither the dereference nor the get can fail
        // here.
        plurals.text(*fromRaw<PluralForm>(formName)) = formValue.get<std::string>();
      }
      add(name, plurals.hasNonBlankValue() ? plurals.jsonString() : std::string());
    } else if (value->is_object() || value->is_array()) {
      // Every key below would be longer than a key name may be: the branch
      // is counted, not walked.
      if (name.size() + 1 > maxDocumentIdBytes) {
        // A name exactly at the limit ends up here too, because a child adds at least one
        // character, "." or "[".
        const int below = entriesBelow(*value);
        std::printf("%d keys skipped: their names are longer than %zu bytes: %.40s...\n", below,
                    maxDocumentIdBytes, name.c_str());
        skipped += below;
        continue;
      }
      if (value->is_array()) {
        frames.push_back({{}, {}, &value->get_ref<const nlohmann::json::array_t&>(), 0, name.size()});
      } else {
        // The dot belongs to the prefix the frame stores, so resize keeps it for each member. An
        // array frame stores none, because its children add "[0]" directly.
        name += '.';
        const auto& members = value->get_ref<const nlohmann::json::object_t&>();
        frames.push_back({members.begin(), members.end(), nullptr, 0, name.size(), &members});
      }
    } else {
      ++skipped;  // numbers, booleans and null are no texts
    }
  }
  finish(file, ImportFileStatus::imported(built, skipped), files);
}

}  // namespace tavrine
