/*
 * Words the outcome of an import: a text and an icon for each file, the rows of the two sections,
 * and summary lines that are empty when there is nothing to tell. All adapter methods read
 * importFileList at the time of the call and cache nothing, so it has to be filled first. The
 * information button of resultText and the branches of didRequestInfo follow the same status kinds
 * and must change together.
 */
#include "Tavrine/modules/import/adapters/ImportResultsAdapter.h"

#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;
using Kind = ImportFileStatus::Kind;

ImportResultText resultText(const ImportFileViewModel& file) {
  const auto& s = file.status;
  switch (s.kind) {
    case Kind::fullyImported:
      // The button appears only with notes, because didRequestInfo sends nothing for a full import
      // without them.
      return {localizedFormat("number_of_imported_keys", {s.keys}), !s.notes.empty(), "icon_cell_checked"};
    case Kind::partiallyImported:
      return {localizedFormat("number_of_imported_keys", {s.keys}) + " | " +
                  localizedFormat("number_of_rejected_keys", {s.notImported}),
              true, "icon_cell_checked"};
    case Kind::rejected:
      return {localized(localizationKey(s.reason)), true, "icon_rejected"};
    case Kind::notYetImported: break;
  }
  // A file not yet imported gets an empty outcome and no button.
  return {"", false, "icon_cell_checked"};
}

std::vector<ImportResultRow> ImportResultsAdapter::items(ImportResultsSection section) const {
  std::vector<ImportResultRow> rows;
  const bool any = !importFileList.files.empty() || !importFileList.unreadable.empty();
  if (section == ImportResultsSection::fileNameAndLanguageTitle) {
    // The title row is left out when there are no rows to stand under it.
    if (any) rows.push_back(ImportTitleRow{});
    return rows;
  }
  rows.assign(importFileList.files.begin(), importFileList.files.end());
  // Unreadable items follow all the files, whatever order they were dropped in.
  rows.insert(rows.end(), importFileList.unreadable.begin(), importFileList.unreadable.end());
  return rows;
}

std::string ImportResultsAdapter::totalLine() const {
  int full = 0, part = 0, none = static_cast<int>(importFileList.unreadable.size());
  for (const auto& file : importFileList.files) {
    switch (file.status.kind) {
      case Kind::fullyImported: ++full; break;
      case Kind::partiallyImported: ++part; break;
      case Kind::rejected:
      // A file not yet imported counts as not imported. One full, one partial and one rejected
      // file with two unreadable items give 5 files: 1, 1 and 3.
      case Kind::notYetImported: ++none; break;
    }
  }
  const int files = full + part + none;
  if (files == 0) return {};
  return platform::strings::localizedFormat("import_results_total", {files, full, part, none});
}

std::string ImportResultsAdapter::overwrittenLine() const {
  const auto texts = importFileList.replacedTexts, keys = importFileList.broughtBackKeys;
  // Has to be tested first, since either single test below would also hold and drop the other
  // count.
  if (texts && keys) return localizedFormat("import_overwritten_both", {texts, keys});
  if (texts) return localizedFormat("import_overwritten_replaced", {texts});
  if (keys) return localizedFormat("import_overwritten_brought_back", {keys});
  return {};
}

std::string ImportResultsAdapter::deletedLine() const {
  const auto keys = importFileList.deletedKeys, texts = importFileList.deletedTexts;
  // One count above zero is enough for the line; the other is then passed as 0.
  if (!keys && !texts) return {};
  return localizedFormat("import_deleted", {keys, texts});
}

std::string ImportResultsAdapter::waitingLine() const {
  // askedLater may be absent and then adds nothing. Its value is read at each call, so the line
  // can change between calls: 2 asked writes and a later value of 3 give 5.
  const size_t asked = importFileList.askedWrites + (importFileList.askedLater ? importFileList.askedLater->value() : 0);
  if (asked) return localizedFormat("import_writes_asked", {asked});
  // Reached only when no write waits for an answer, so the two messages do not appear together.
  return importFileList.waitsForServer ? localized("import_waits_for_server") : std::string();
}

void ImportResultsAdapter::didRequestOverwritten() {
  if (importFileList.overwritten.empty()) return;
  // A line each, in a list that scrolls: an import over thousands of texts lists thousands.
  if (showList) showList(localized("import_overwritten_title"), importFileList.overwritten);
}

void ImportResultsAdapter::didRequestInfo(const ImportFileViewModel& file) {
  if (file.status.kind == Kind::partiallyImported) {
    std::string message = localized("import_file_partially_imported_explanation");
    // Skipped entries come before the notes, each on its own line below the explanation.
    for (const auto& line : file.status.skippedEntries) message += "\n" + line;
    for (const auto& line : file.status.notes) message += "\n" + line;
    infoAlert.accept({localized("title_results"), message, std::nullopt});
  } else if (file.status.kind == Kind::fullyImported && !file.status.notes.empty()) {
    std::string message;
    // The line feed goes only between notes, so the message does not open with an empty line.
    for (const auto& line : file.status.notes) message += (message.empty() ? "" : "\n") + line;
    infoAlert.accept({localized("title_results"), message, std::nullopt});
  } else if (file.status.kind == Kind::rejected) {
    infoAlert.accept({localized("title_results"), localized(localizationKey(file.status.reason)), std::nullopt});
  }
}

}  // namespace tavrine
