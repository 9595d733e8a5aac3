/*
 * Collects the outcomes of one export and turns them into what the user reads. Each call of record
 * updates the counters and the per-file map together; filesWithIssues later walks that map for the
 * failures, and name supplies the localized text of an outcome. Keys left out travel separately,
 * as a list that describeKeysLeftOut renders. The ordering and the hash at either end let a
 * written file serve as a map key.
 */
#include "Tavrine/export/model/ExportResults.h"

#include <tuple>

#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(SingleContentExportResult result) {
  // There is no default case, so a compiler can warn about an enumerator without a text; a value
  // outside the enum falls through to the empty string.
  switch (result) {
    case SingleContentExportResult::success: return platform::strings::localized("title_successful");
    case SingleContentExportResult::couldNotDownloadFromRemote: return platform::strings::localized("download_error");
    case SingleContentExportResult::couldNotWriteToLocalDisk:
      return platform::strings::localized("error_while_writing_file_to_disk");
    case SingleContentExportResult::anotherFileWithSameNameCannotBeDeleted:
      return platform::strings::localized("another_file_with_same_name_cannot_be_deleted");
    case SingleContentExportResult::folderCannotBeCreated:
      return platform::strings::localized("lack_permissions_to_create_folder");
    case SingleContentExportResult::fileCannotBeWritten:
      return platform::strings::localized("lack_permissions_to_write_files");
    case SingleContentExportResult::noLocalizableContent: return platform::strings::localized("no_localizable_content");
    case SingleContentExportResult::fileCannotBeAddedToZipArchive:
      return platform::strings::localized("cannot_add_file_to_zip_archive");
    case SingleContentExportResult::fileEncodingFailed: return platform::strings::localized("file_encoding_failed");
  }
  return {};
}

bool operator<(const ExportFileAndTargetLanguage& a, const ExportFileAndTargetLanguage& b) {
  // Locale id comes first, so the map groups files by language, then by path. An empty optional
  // orders before a set one, which puts a main file ahead of its companion at the same path and
  // format.
  return std::forward_as_tuple(a.targetLanguage.localeId, a.fileUrl, a.targetFileFormat, a.associatedExportFile) <
         std::forward_as_tuple(b.targetLanguage.localeId, b.fileUrl, b.targetFileFormat, b.associatedExportFile);
}

void EditableTextExportResult::record(ExportFileAndTargetLanguage file, SingleContentExportResult result) {
  ++statistics[result];
  if (result == SingleContentExportResult::success) {
    ++numberOfFilesWithoutIssues;
  } else {
    ++numberOfFilesWithIssues;
  }
  // The counters count calls, the map counts files: a failure followed by a success for an equal
  // file leaves both counters at 1 and one entry, success.
  exportResults.insert_or_assign(std::move(file), result);
}

std::vector<ExportFileAndItsResult> filesWithIssues(const EditableTextExportResult& result) {
  std::vector<ExportFileAndItsResult> rows;
  // Rows keep the map's order, so they come out sorted by locale id, then path.
  for (const auto& [file, outcome] : result.exportResults) {
    if (outcome != SingleContentExportResult::success) rows.push_back({file.targetLanguage, outcome, file.fileUrl});
  }
  return rows;
}

std::string describeKeysLeftOut(const std::vector<KeyLeftOut>& leftOut, std::size_t named) {
  if (leftOut.empty()) return {};
  std::string text = platform::strings::localizedFormat("export_keys_left_out", {std::to_string(leftOut.size())});
  for (std::size_t i = 0; i < leftOut.size() && i < named; ++i) {
    // A line break or a tab in a name shows as its escape, the name on one line.
    std::string name;
    for (char c : leftOut[i].keyName) name += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    text += "\n\u2022 \"" + name + "\": " + leftOut[i].reason;
  }
  // The heading gives the full count, and this line what was not named: 12 keys with a limit of 10
  // give ten bullets and a remainder of 2.
  if (leftOut.size() > named)
    text += "\n" + platform::strings::localizedFormat("export_keys_left_out_more", {std::to_string(leftOut.size() - named)});
  return text;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::ExportFileAndTargetLanguage>::operator()(
    const tavrine::ExportFileAndTargetLanguage& file) const {
  std::size_t h = std::hash<tavrine::KnownLanguage>()(file.targetLanguage);
  tavrine::hashMix(h, static_cast<std::size_t>(tavrine::toRaw(file.targetFileFormat)));
  if (file.associatedExportFile) {
    // Mixes in a presence mark before the value, so having no companion is hashed differently from
    // having one.
    tavrine::hashMix(h, 1);
    tavrine::hashMix(h, static_cast<std::size_t>(tavrine::toRaw(*file.associatedExportFile)));
  } else {
    tavrine::hashMix(h, 0);
  }
  tavrine::hashCombine(h, file.fileUrl);
  return h;
}
