#pragma once
// The import screen: the list of files to import with their format,
// language and options, the drop area (files and folders from the file
// manager) with its browse button, the merge strategies, the progress of a
// running import with its cancel button, and the import button in the
// bottom bar. A thin renderer of ImportAdapter; GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/screens/ImportRows.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrine {

class DragAndDropCell;
class ImportFileReceivingDelegate;
class ExternalLinkOpener;
class FileTypeSelectionViewController;
class ImportOptionsViewController;
class ImportResultsViewController;
class LanguageSelectionViewController;

class ImportViewController : public BaseViewController, public FileLanguageDelegate {
  Q_OBJECT
 public:
  struct Factories {
    std::function<std::shared_ptr<LanguageSelectionViewController>()> langSelectionVCFactory;
    std::function<std::shared_ptr<ImportResultsViewController>()> importResultsVCFactory;
    std::function<std::shared_ptr<FileTypeSelectionViewController>()> fileTypeSelectionVCFactory;
    std::function<std::shared_ptr<ImportOptionsViewController>()> importOptionsVCFactory;
  };

  ImportViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ImportAdapter> importAdapter,
                       Factories factories);
  ~ImportViewController() override;

  const std::shared_ptr<ImportAdapter> importAdapter;
  const Factories factories;
  // The keys of the project after an import; set before the view loads.
  std::function<void(const std::vector<TranslationKeyViewModel>&)> didFinishUpdatingTranslationKeysObserver;
  std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  // Asks the user for files; the native file dialog unless replaced (tests).
  std::function<std::vector<std::string>(QWidget* parent)> documentPicker;

  // Views.
  QPointer<QScrollArea> scrollArea;
  QPointer<QWidget> topRows, bottomRows;
  QPointer<DragAndDropCell> dropCell;
  QPointer<QWidget> progressPanel;
  QPointer<QProgressBar> progressBar;
  QPointer<QLabel> progressLabel;
  QPointer<QPushButton> cancelImportButton;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  std::optional<std::string> runningWork() const override;
  void stopRunningWork(std::function<void()> stopped) override;
  Q_INVOKABLE void didSelectDone() override;
  Q_INVOKABLE void didSelectHelp(QObject* sender) override;

  void presentLanguageSelection(const ImportFileLangSelection& request);
  void presentFileTypeSelection(const ImportFileViewModel& file, QWidget* anchor);
  void presentImportOptions(const ImportFileViewModel& file);
  void presentImportResults(const FinishedImport& finished);
  void presentDocumentPicker();
  void handlePickedDocuments(const std::vector<std::string>& paths);

  // FileLanguageDelegate
  void didRequestLanguageSelection(const ImportFileViewModel& file) override;
  void didRequestFileTypeSelection(const ImportFileViewModel& file, QWidget* anchor) override;
  void didRequestToRemove(const ImportFileViewModel& file) override;
  void didRequestImportOptions(const ImportFileViewModel& file) override;

 protected:
  void loadView() override;

 private:
  // Files were picked from the dialog: Import takes the focus once they are read.
  bool focusImportWhenReady_ = false;
  void render(const ImportListSnapshot& snapshot);
  std::vector<QWidget*> tabStops() const;
  void orderTabStops();
  void enableImport(bool enabled);
  void keepFocusOffImport();
  QPointer<QObject> disableImportLater_;
  // What the merge options' rows showed last, but for the choice.
  std::string bottomShape_;
  void showPhase(ImportPhase phase);
  std::shared_ptr<ImportFileReceivingDelegate> dropReceiver_;
};

}  // namespace tavrine
