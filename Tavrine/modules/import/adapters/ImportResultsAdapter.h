#pragma once
// The import results: one row per imported file with its outcome, and rows
// for the dropped items that could not be read; the information button
// explains partial imports and rejections.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/modules/import/adapters/ImportAdapter.h"

namespace tavrine {

enum class ImportResultsSection { fileNameAndLanguageTitle = 0, importedFiles = 1 };

// What a result row shows of its file.
struct ImportResultText {
  std::string outcome;
  bool showsInfoButton = false;
  std::string statusIconName;  // "icon_cell_checked" or "icon_rejected"
};
ImportResultText resultText(const ImportFileViewModel& file);

using ImportResultRow = std::variant<ImportTitleRow, ImportFileViewModel, ImportReadError>;

class ImportResultsAdapter : public BaseNonSpecializedAdapter {
 public:
  FinishedImport importFileList;

  std::vector<ImportResultRow> items(ImportResultsSection section) const;
  // One line over the rows: how many files, and how many of them were
  // imported in full, in part or not at all (unreadable items among those);
  // "" when there is no file.
  std::string totalLine() const;
  // What the import wrote over of other members' work, as one line with the
  // counts ("" when nothing); didRequestOverwritten sends the list.
  std::string overwrittenLine() const;
  // What replacing the keys deleted, in every language ("" when nothing).
  std::string deletedLine() const;
  // How many of its writes wait for an answer in the held-changes window (made
  // offline, as the server answers once back), or else that its writes wait
  // for the server, which could not be reached ("" when neither).
  std::string waitingLine() const;
  void didRequestOverwritten();
  // Where didRequestOverwritten sends the list: its title and a line per text (the screen's).
  std::function<void(const std::string& title, const std::vector<std::string>& lines)> showList;
  // Sends an explanation for partial and rejected files; nothing otherwise.
  void didRequestInfo(const ImportFileViewModel& file);
};

}  // namespace tavrine
