#pragma once
// The screen an export template runs on: preparing, the archive ready to be
// dragged out or saved into a picked folder, a running export with its
// progress and stop button, the counts of a result with the row that opens
// the issues list, a run error, a Git rule created, or a folder the user has
// to pick first. Thin over ExportCompleteAdapter. The root of the export
// window (workflow exportFiles) and the wizard's last page
// (exportTemplateCreation). GUI thread.

#include <QLabel>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"

class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavrine {

class ExportErrorsViewController;
class ExportFileDragInteraction;
class TavrineLabel;
class TavrineButton2;
class TavrineView;

// The drag area: a press and a move start a drag of the archive as a file address.
class ExportDragArea : public QLabel {
  Q_OBJECT
 public:
  explicit ExportDragArea(QWidget* parent = nullptr);
  std::shared_ptr<ExportFileDragInteraction> interaction;
  // Told why an archive for a drag could not be written (after it is logged).
  std::function<void(std::exception_ptr)> onFailure;
  // The archive written for one drag, as a file URL; none when there is no
  // interaction or the archive cannot be written.
  QMimeData* makeMimeData() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint pressedAt_;
  bool pressed_ = false;
};

class ExportCompleteViewController : public BaseViewController {
  Q_OBJECT
 public:
  // Browse-button tags: where the picked folder goes.
  static constexpr int kFilesReadyTag = 11;
  static constexpr int kPermissionTag = 55;
  static constexpr int kResultTag = 301;
  static constexpr int kOtherFolderTag = 302;

  ExportCompleteViewController(std::shared_ptr<ExportCompleteAdapter> adapter,
                               std::function<std::shared_ptr<ExportErrorsViewController>()> exportErrorsVcFactory,
                               platform::rx::SchedulerPtr genericScheduler);
  ~ExportCompleteViewController() override;

  struct Views {
    QPointer<TavrineLabel> viewTitleLabel;
    QPointer<TavrineLabel> instructionsLabel;
    QPointer<ExportDragArea> dragAndDropView;
    QPointer<TavrineButton2> browseButtonMac;
    // Beside the request for the template's folder: the files into another folder instead.
    QPointer<TavrineButton2> otherFolderButton;
    QPointer<TavrineButton2> stopButtonMac;
    QPointer<QProgressBar> progressBar;
    QPointer<TavrineLabel> successfullyExportedKeysLabel;
    QPointer<QWidget> keysWithErrorsContainer;
    QPointer<QPushButton> keysWithErrorsLabel;
    QPointer<TavrineView> errorContainer;
    QPointer<TavrineLabel> errorLabel;
  } views;

  const std::shared_ptr<ExportCompleteAdapter> exportCompleteAdapter;
  const std::function<std::shared_ptr<ExportErrorsViewController>()> exportErrorsVcFactory;
  std::optional<LocalizableContentExportResult> localizableContentExportResult;
  std::optional<EditableTextExportResult> editableTextExportResult;
  std::function<void(const EntityPayload&)> exportCompleteObserver;
  // Asks for a folder; none when the user cancels. Tests replace it.
  std::function<std::optional<std::filesystem::path>(QWidget* parent)> folderPicker;

  // The wizard's template with the keys it counted.
  void configure(const ExportTemplateViewModel& exportTemplate, std::vector<TranslationKeyViewModel> keysInScope);

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;
  void closeView(QObject* sender) override;

  void showExportReadyState(ProjectKeyType keyType, ExportFileDelivery fileDelivery);
  void showPermissionNeededState(const std::filesystem::path& baseFolder);
  void showEditableTextResult(const EditableTextExportResult& result);
  void showLocalizableContentResult(const LocalizableContentExportResult& result);
  void showRunError(const std::exception_ptr& error);
  void hideAllViews();
  void stopExport();
  void presentFolderPicker(int tag);
  // The picked folder by the browse button's tag; none shows the error alert.
  void handlePickedFolder(int tag, const std::optional<std::filesystem::path>& folder);
  void openKeysWithIssues();
  // The progress the bar follows; none stops following.
  void observeProgress(std::shared_ptr<ExportProgress> progress);

 protected:
  void loadView() override;

 private:
  void setUpNavigationBar();
  void notifyCompletion(NavigationIntent intent);
  void showZipFolderPrompt(ExportFileDelivery delivery);
  // The bar as the run left it: full when it ran to its end, else where it stopped.
  void showFinalProgress();
  // The result (or what the user must do) told as a notice, and the keyboard at its first button.
  void tellResult(QWidget* notice, bool problem);

  std::shared_ptr<ExportProgress> observedProgress_;
  QPointer<QTimer> progressTimer_;
  // The folder the run asked access to: where the folder dialogs open.
  std::filesystem::path folderAskedFor_;
};

}  // namespace tavrine
