#pragma once
// The rows of the import and results lists: the column titles, one import
// file with its format, language and options, an item that could not be
// read, and one imported file with its outcome. GUI thread.

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/modules/import/adapters/ImportAdapter.h"

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tavrine {

class MacStyleBottomBar;

// A screen's view: a frameless scrolling column of rows (`rows`, in
// `content`) above the bottom bar, in `column`; `rowMargins` around the rows.
struct ScrollingScreenView {
  QWidget* root = nullptr;
  QVBoxLayout* column = nullptr;
  QScrollArea* scrollArea = nullptr;
  QWidget* content = nullptr;
  QVBoxLayout* rows = nullptr;
  MacStyleBottomBar* bottomBar = nullptr;
};
// The bottom bar is added by `addBottomBar`, once whatever goes above it is in.
ScrollingScreenView makeScrollingScreenView(int horizontalRowMargin);
void addBottomBar(ScrollingScreenView& view);
// Takes every row out at once (one of its buttons may be mid-signal) and
// deletes it later.
void clearRows(QLayout& layout);

// Row heights: 45 points a row (35 on the desktop), 90 for a result (69).
int importRowHeight();
int importResultRowHeight();

class ImportFilesTitleCell : public QFrame {
  Q_OBJECT
 public:
  // With the status column for results, the options column for the import list.
  explicit ImportFilesTitleCell(bool forResults, QWidget* parent = nullptr);
  QPointer<QLabel> fileNameTitle, languageTitle, thirdTitle;
};

// What a file row asks of its adapter.
class FileLanguageDelegate {
 public:
  virtual ~FileLanguageDelegate() = default;
  virtual void didRequestLanguageSelection(const ImportFileViewModel& file) = 0;
  virtual void didRequestFileTypeSelection(const ImportFileViewModel& file, QWidget* anchor) = 0;
  virtual void didRequestToRemove(const ImportFileViewModel& file) = 0;
  virtual void didRequestImportOptions(const ImportFileViewModel& file) = 0;
};

class ImportFileCell : public QFrame {
  Q_OBJECT
 public:
  explicit ImportFileCell(QWidget* parent = nullptr);
  QPointer<QLabel> fileName, fileType, associatedPlatformForFileType;
  QPointer<QPushButton> fileTypeInfoContainer, languageSelectionButton, importOptionsButton;
  QPointer<QToolButton> removeFileButton;
  std::optional<ImportFileViewModel> importedFileViewModel;
  FileLanguageDelegate* delegate = nullptr;  // the screen, which outlives its rows

  void configure(const ImportFileViewModel& file, FileLanguageDelegate* delegate);
  void didClickOnLanguageSelection();
  void didClickOnFileTypeSelection();
  void didClickToRemoveFile();
  void didClickToConfigureOptions();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class ImportReadErrorCell : public QFrame {
  Q_OBJECT
 public:
  explicit ImportReadErrorCell(const ImportReadError& error, QWidget* parent = nullptr);
  QPointer<QLabel> fileName, message;
};

class ImportResultCell : public QFrame {
  Q_OBJECT
 public:
  explicit ImportResultCell(QWidget* parent = nullptr);
  QPointer<QLabel> fileName, fileType, languageSelection, importResult, importStatus, associatedPlatformForFileType;
  QPointer<QToolButton> infoButton;
  std::optional<ImportFileViewModel> importedFileViewModel;
  std::function<void(const ImportFileViewModel&)> didRequestInfo;

  void configure(const ImportFileViewModel& file);
  void configure(const ImportReadError& error, int order);
  // The width the outcome needs on one line; the status column's width once it has that room.
  int outcomeTextWidth() const;
  void setOutcomeTextWidth(int textWidth);
  int statusColumnWidth() const;

 private:
  QPointer<QHBoxLayout> statusColumn;
};

// Gives every row's status column, and the title's, the room the widest outcome needs on
// one line, up to `cap`; a longer text wraps within the cap.
void fitStatusColumn(ImportFilesTitleCell* title, const std::vector<ImportResultCell*>& cells, int cap);

}  // namespace tavrine
