/*
 * Reads name and text pairs out of three file kinds and passes each usable pair through
 * convertParsedUnit, which decides whether it becomes a plural or a singular key. The file kind
 * picks the parser, and every parser ends in finish, which sets the status and appends the file
 * once. A file that cannot be read is rejected before any key is added. Otherwise entries without
 * a usable name are counted as skipped while the rest are imported. JSON groups are flattened into
 * path names by a walk with its own stack.
 */
#include "Tavrine/modules/import/importers/CsvAndJsonFileImporter.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "Tavrine/modules/import/formats/XlsxReader.h"
#include "Tavrine/modules/import/importers/EntryConversion.h"
#include "Tavrine/modules/import/support/TextDecoding.h"
#include "Tavrine/modules/translations/keys/KeyIdRules.h"
#include "Tavrine/modules/translations/keys/PluralTranslationValue.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

void log(const std::string& line) { std::printf("%s\n", line.c_str()); }

// An object whose members are all texts named by plural forms.
bool isPluralSet(const nlohmann::json& value) {
  // An empty object is not a plural set but a group without members, which adds to neither count.
  // One other member is enough to make a group: {"one": "a", "title": "b"} gives two keys, not a
  // plural.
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
  // Uses its own stack of pointers into the parsed document, so deep nesting does not use up the
  // call stack. The order of visits does not matter to a count: {"a": "x", "b": {"c": 1, "d":
  // ["y", "z"]}} gives 1 + 1 + 2 = 4.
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

// Moves the file into the result list, so the caller's object must not be read afterwards; the
// parsers call this as their last step.
void finish(ImportFileViewModel& file, ImportFileStatus status, std::vector<ImportFileViewModel>& files) {
  file.status = status;
  files.push_back(std::move(file));
}

}  // namespace

CsvReaderConfiguration CsvAndJsonFileImporter::makeCsvReaderConfiguration(const ImportFileViewModel& file) {
  const auto& specs = file.fileSpecs;
  CsvReaderConfiguration configuration;
  // Without an applicable delimiter the reader configuration keeps its own default.
  if (!specs.delimiterOption.isNotApplicable()) configuration.fieldDelimiter = specs.delimiterOption.text();
  configuration.rowDelimiter = specs.newLine == NewLine::windowsStyle ? "\r\n" : "\n";
  // The double quote stands in when the file specs name no character.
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
    // Whatever is neither JSON nor Excel is read as delimited text.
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
    // With no encoding named, the bytes are read as big-endian UTF-16.
    case SupportedFileEncoding::notApplicable: text = decodeUtf16(file.fileContents, true); break;
  }
  if (!text) {
    log("error while parsing CSV file: the text cannot be decoded");
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  const auto read = readCsv(*text, makeCsvReaderConfiguration(file));
  if (!read.error.empty()) {
    log("error while parsing CSV file: " + read.error);
    return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  }
  int built = 0;
  for (const auto& row : read.rows) {
    if (!isUsableKeyName(row[0])) continue;
    // A row with a name but no second column still becomes a key, with an empty text.
    const ParsedTranslationData entry{row[0], row.size() > 1 ? row[1] : std::string(), {}, {}};
    keys.push_back(convertParsedUnit(entry, file, language, KeyFactory{context}));
    ++built;
  }
  // The skipped count is what remains: 10 rows with 8 keys built give 2 skipped.
  finish(file, ImportFileStatus::imported(built, static_cast<int>(read.rows.size()) - built), files);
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
  // The header row is no entry and must not count as skipped: 10 rows with a header expect 9, and
  // 7 built keys leave 2 skipped.
  const int expected = static_cast<int>(read.sheet.rows.size()) - (header ? 1 : 0);
  // Negative only when a header was announced and the sheet has no rows, 0 - 1 = -1. An empty
  // sheet without a header is imported with zero keys.
  if (expected < 0) return finish(file, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead), files);
  int built = 0;
  for (std::size_t r = header ? 1 : 0; r < read.sheet.rows.size(); ++r) {
    const auto& cells = read.sheet.rows[r];
    // The order of the tests matters: the first cell must exist and hold text before its name can
    // be checked.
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
  const auto json = platform::parseJsonOrDiscarded(file.fileContents);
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
  // Puts each entry in exactly one of the two counts, so built and skipped together cover all
  // entries met.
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
    nlohmann::json::object_t::const_iterator at, end;  // an object's members
    const nlohmann::json::array_t* array = nullptr;    // or an array's elements
    std::size_t index = 0;
    // Length of the path that the members share, with the dot for an object; the name is cut back
    // to it before each member.
    std::size_t nameSize;
  };
  std::string name;
  std::vector<Frame> frames;
  // This object type is a sorted map, so keys are made in the order of their names, not in that of
  // the file.
  const auto& root = json.get_ref<const nlohmann::json::object_t&>();
  frames.push_back({root.begin(), root.end(), nullptr, 0, 0});
  while (!frames.empty()) {
    // Pushing a frame may move the whole vector, so this reference must not be used after a push
    // further down.
    Frame& frame = frames.back();
    const nlohmann::json* value = nullptr;
    // For {"a": {"b": "x", "c": "y"}} the inner frame holds size 2 for "a.", so "a.b" is cut back
    // to "a." before it grows to "a.c".
    name.resize(frame.nameSize);
    if (frame.array) {
      if (frame.index == frame.array->size()) {
        frames.pop_back();
        continue;
      }
      value = &(*frame.array)[frame.index];
      // The index moves on before the element is looked into, so the walk goes on with the next
      // one when it returns to this frame.
      name += "[" + std::to_string(frame.index++) + "]";
    } else {
      if (frame.at == frame.end) {
        frames.pop_back();
        continue;
      }
      // Steps past the member at once for the same reason; otherwise the walk would enter the same
      // group again and again.
      const auto& [member, memberValue] = *frame.at++;
      name += member;
      value = &memberValue;
    }
    if (value->is_string()) {
      add(name, value->get<std::string>());
    } else if (isPluralSet(*value)) {
      PluralTranslationValue plurals;
      for (const auto& [formName, formValue] : value->items()) {
        // The lookup cannot come back empty here, since isPluralSet has already matched every name
        // to a form.
        plurals.text(*fromRaw<PluralForm>(formName)) = formValue.get<std::string>();
      }
      // The set travels on as JSON text, and the file's plural handling decides later whether it
      // becomes a plural key. A set with only blank forms becomes an empty text.
      add(name, plurals.hasNonBlankValue() ? plurals.jsonString() : std::string());
    } else if (value->is_object() || value->is_array()) {
      // Every key below would be longer than a key name may be: the branch
      // is counted, not walked.
      if (name.size() + 1 > maxDocumentIdBytes) {
        const int below = entriesBelow(*value);
        std::printf("%d keys skipped: their names are longer than %zu bytes: %.40s...\n", below,
                    maxDocumentIdBytes, name.c_str());
        skipped += below;
        continue;
      }
      if (value->is_array()) {
        // Array frames leave both iterators empty, because a set array pointer makes the loop go
        // by index. No dot is added here, as the bracket follows the name directly.
        frames.push_back({{}, {}, &value->get_ref<const nlohmann::json::array_t&>(), 0, name.size()});
      } else {
        name += '.';
        const auto& members = value->get_ref<const nlohmann::json::object_t&>();
        frames.push_back({members.begin(), members.end(), nullptr, 0, name.size()});
      }
    } else {
      ++skipped;  // numbers, booleans and null are no texts
    }
  }
  finish(file, ImportFileStatus::imported(built, skipped), files);
}

}  // namespace tavrine
