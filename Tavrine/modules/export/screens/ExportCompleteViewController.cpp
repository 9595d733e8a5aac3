/*
 * Turns what ExportCompleteAdapter sends during an export into the states of one page, and passes
 * the folders the user picks back to it. The widgets are built once and start hidden;
 * configureBindings then subscribes to the adapter's relays on the main scheduler and calls load()
 * last. The ready and permission states clear the page first, while results and run errors are
 * laid over the state already shown. The browse button serves several states, so its "tag"
 * property records which adapter call a picked folder leads to. ExportDragArea is the other way
 * out for a zip: it asks for the archive once a drag really starts.
 */
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
QString completeQs(const std::string& s) { return QString::fromStdString(s); }
// The bar's value, out of 1000, for what the run has done.
int progressPerMille(const ExportProgress& progress) {
  // Each counter is read once, so the zero check and the division use the same total. Multiplying
  // before dividing keeps the fraction: 3 of 8 units gives 3000 / 8 = 375, where 3 / 8 would give
  // 0. A total of 0 gives 0, and a count that runs past its total stops at 1000.
  const auto total = progress.totalUnitCount.load();
  const auto done = progress.completedUnitCount.load();
  return total > 0 ? int(std::min<std::int64_t>(1000, done * 1000 / total)) : 0;
}
}  // namespace

// ---- the drag area

ExportDragArea::ExportDragArea(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // The style sheet below selects by this name; changing one without the other drops the dashed
  // border and the text colour.
  setObjectName("exportDragArea");
  const int side = int(macIdiomScale(150));
  setFixedSize(side, side);
  setText(QStringLiteral("ZIP\n\ntavrine.zip"));
  setStyleSheet(QStringLiteral("#exportDragArea { border: 2px dashed %1; border-radius: 10px; font-weight: 600; color: %2; }")
                    .arg(inkForPalette(QColor(0x9a, 0x9a, 0x9a)).name(), inkForPalette(QColor(0x55, 0x55, 0x55)).name()));
  setCursor(Qt::OpenHandCursor);
}

// Builds the drag's data as a file URL to the archive on disk. The result is null while no
// interaction has arrived or when the archive could not be had; otherwise the caller owns it.
QMimeData* ExportDragArea::makeMimeData() const {
  if (!interaction) return nullptr;
  try {
    // Asked for before the QMimeData is allocated, so an exception from here leaves nothing to
    // free.
    const auto archive = interaction->archiveForDrag();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(archive.string()))});
    return data;
  } catch (...) {
    // Nothing to drag: the user learns why, and the log keeps it.
    const auto error = std::current_exception();
    logError("the archive for a drag could not be written", error, __FILE__, __func__, __LINE__);
    // The exception stops here and goes on as a value, because it must not travel up through Qt's
    // mouse event handling.
    if (onFailure) onFailure(error);
    return nullptr;
  }
}

// A press only notes where it began; mouseMoveEvent decides whether it becomes a drag. A press of
// another button clears the flag.
void ExportDragArea::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressedAt_ = event->position().toPoint();
}

void ExportDragArea::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
  // Small movements during a click are no drag. The distance is horizontal plus vertical: 4 pixels
  // across and 3 down count as 7, to be compared with the platform's start distance.
  if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the archive is asked for, so one press leads to one attempt: after a failure,
  // further movement with the button held does not ask again and report the same error.
  pressed_ = false;
  QMimeData* data = makeMimeData();
  if (!data) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data here, and Qt deletes the drag object itself, so neither
  // is freed in this method.
  drag->setMimeData(data);
  drag->setPixmap(grab());
  // Runs until the drop or its cancelling, with events handled meanwhile. Offering only a copy
  // tells the target to leave the archive where it is.
  drag->exec(Qt::CopyAction);
}

// ---- the screen

ExportCompleteViewController::ExportCompleteViewController(
    std::shared_ptr<ExportCompleteAdapter> adapter,
    std::function<std::shared_ptr<ExportErrorsViewController>()> errorsFactory, platform::rx::SchedulerPtr generic)
    : BaseViewController(std::move(generic), "ExportCompleteViewController"),
      exportCompleteAdapter(std::move(adapter)),
      exportErrorsVcFactory(std::move(errorsFactory)) {
  nonSpecializedAdapter = exportCompleteAdapter;
  // Held as a replaceable function so that the dialog can be swapped for another source of
  // folders. An empty answer from the dialog becomes nullopt, which handlePickedFolder tells apart
  // from a folder. The lambda reads folderAskedFor_ at the time of the call, so it follows the
  // latest permission state.
  folderPicker = [this](QWidget* parent) -> std::optional<std::filesystem::path> {
    platform::ui::FilePickerRequest request;
    request.mode = platform::ui::FilePickerRequest::Mode::openFolder;
    // At the folder asked for (or the nearest one there is), not the program's working folder.
    request.startFolder = folderAskedFor_.string();
    const auto folder = platform::ui::FilePicker::choose(parent, request);
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(folder.front());
  };
}

ExportCompleteViewController::~ExportCompleteViewController() = default;

// Both values go straight to the adapter, with the key list moved rather than copied; the screen
// keeps neither.
void ExportCompleteViewController::configure(const ExportTemplateViewModel& t, std::vector<TranslationKeyViewModel> keys) {
  exportCompleteAdapter->setTemplate(t);
  exportCompleteAdapter->setKnownKeysInScope(std::move(keys));
}

// Builds every widget of every state once; the states later only set texts and show or hide.
// `workflow` has to be set before this runs, because it decides here whether the window's foot
// with its bar is built.
void ExportCompleteViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  const int margin = int(macIdiomScale(24));
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(int(macIdiomScale(12)));
  auto label = [&](bool bold) {
    auto* l = new TavrineLabel(root);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (bold) {
      QFont f = l->font();
      // Scaled from the label's own font, so the title follows the system's size: 10 points become
      // 14.
      f.setPointSizeF(f.pointSizeF() * 1.4);
      f.setBold(true);
      l->setFont(f);
    }
    return l;
  };
  views.viewTitleLabel = label(true);
  views.instructionsLabel = label(false);
  // Text set on this label is read as HTML. Text that carries a folder's name must therefore be
  // escaped first, as showPermissionNeededState does, or a "<" or "&" in the path would be taken
  // for markup.
  views.instructionsLabel->setTextFormat(Qt::RichText);
  views.dragAndDropView = new ExportDragArea(root);
  // A failed drag is told in the page's own error box, the same way as a failed run.
  views.dragAndDropView->onFailure = [this](std::exception_ptr error) { showRunError(error); };
  views.browseButtonMac = new TavrineButton2(root, int(PrebuiltButtonStyle::prominent));
  views.otherFolderButton = new TavrineButton2(root, int(PrebuiltButtonStyle::bordered));
  views.otherFolderButton->setObjectName(QStringLiteral("otherFolderButton"));
  views.progressBar = new QProgressBar(root);
  // The range matches progressPerMille, whose values go from 0 to 1000.
  views.progressBar->setRange(0, 1000);
  views.progressBar->setTextVisible(false);
  views.stopButtonMac = new TavrineButton2(root, int(PrebuiltButtonStyle::destructive));
  views.successfullyExportedKeysLabel = label(false);
  views.keysWithErrorsContainer = new QWidget(root);
  auto* errorsRow = new QHBoxLayout(views.keysWithErrorsContainer);
  errorsRow->setContentsMargins(0, 0, 0, 0);
  views.keysWithErrorsLabel = new QPushButton(views.keysWithErrorsContainer);
  views.keysWithErrorsLabel->setFlat(true);
  views.keysWithErrorsLabel->setCursor(Qt::PointingHandCursor);
  views.keysWithErrorsLabel->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; }")
                                               .arg(inkForPalette(QColor(0xc0, 0x39, 0x2b)).name()));
  errorsRow->addStretch();
  errorsRow->addWidget(views.keysWithErrorsLabel);
  errorsRow->addStretch();
  views.errorContainer = new TavrineView(root);
  views.errorContainer->setBackgroundColor(tintForPalette(QColor(0xfd, 0xec, 0xea)));
  auto* errorLayout = new QVBoxLayout(views.errorContainer);
  views.errorLabel = label(false);
  // The helper made this label a child of the root; it belongs inside the container, so that
  // hiding the container hides the message with it.
  views.errorLabel->setParent(views.errorContainer);
  errorLayout->addWidget(views.errorLabel);

  layout->addStretch();
  layout->addWidget(views.viewTitleLabel);
  layout->addWidget(views.instructionsLabel);
  layout->addWidget(views.dragAndDropView, 0, Qt::AlignHCenter);
  layout->addWidget(views.progressBar);
  layout->addWidget(views.stopButtonMac, 0, Qt::AlignHCenter);
  layout->addWidget(views.successfullyExportedKeysLabel);
  layout->addWidget(views.keysWithErrorsContainer);
  layout->addWidget(views.browseButtonMac, 0, Qt::AlignHCenter);
  layout->addWidget(views.otherFolderButton, 0, Qt::AlignHCenter);
  layout->addWidget(views.errorContainer);
  layout->addStretch();
  // The export window's foot holds its Close: the way out for the keyboard once a run is over.
  // The wizard's last page has the wizard's own bar.
  if (workflow == ViewWorkflow::exportFiles) {
    auto* foot = new QWidget;
    auto* outer = new QVBoxLayout(foot);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(root, 1);
    macStyleBottomBar = new MacStyleBottomBar(foot);
    outer->addWidget(macStyleBottomBar);
    // From here on `root` is the outer widget that holds both page and bar. setView below must get
    // this one, or the bar would not be part of the view.
    root = foot;
  }
  setView(root);

  // The tag is read when the button is clicked, not when it is connected: each state that shows
  // the button sets its own tag, and one connection serves them all.
  connect(views.browseButtonMac, &QPushButton::clicked, this,
          [this] { presentFolderPicker(views.browseButtonMac->property("tag").toInt()); });
  connect(views.otherFolderButton, &QPushButton::clicked, this, [this] { presentFolderPicker(kOtherFolderTag); });
  connect(views.stopButtonMac, &QPushButton::clicked, this, [this] { stopExport(); });
  connect(views.keysWithErrorsLabel, &QPushButton::clicked, this, [this] { openKeysWithIssues(); });
}

// Clears the page for a state that replaces the one before. The result methods do not call this,
// since they keep parts of the running state, and hide by hand what must go.
void ExportCompleteViewController::hideAllViews() {
  for (QWidget* w : std::initializer_list<QWidget*>{
           views.viewTitleLabel, views.instructionsLabel, views.dragAndDropView, views.browseButtonMac,
           views.otherFolderButton, views.stopButtonMac, views.progressBar, views.successfullyExportedKeysLabel,
           views.keysWithErrorsLabel, views.keysWithErrorsContainer, views.errorContainer}) {
    if (w) w->hide();
  }
  // A label told as a notice says something else in the next state: heard by its new text, and
  // as a notice only once that state tells it so (a shown label still named by its old notice
  // would say it again).
  for (QWidget* w : std::initializer_list<QWidget*>{views.instructionsLabel, views.successfullyExportedKeysLabel, views.errorLabel}) {
    if (!w) continue;
    w->setAccessibleName(QString());
    platform::ui::unmarkNotice(w);
  }
}

// Dresses the page for the place it is shown in. In the export window the way out is Close, so the
// bar's primary button is hidden; in the wizard the back button is hidden and Done is offered.
// Under another workflow the title stays empty.
void ExportCompleteViewController::setUpNavigationBar() {
  std::string title;
  if (workflow == ViewWorkflow::exportFiles) {
    addCloseButton(false, true, true);
    if (macStyleBottomBar) macStyleBottomBar->primaryButton->hide();
    title = localized("export_files");
  } else if (workflow == ViewWorkflow::exportTemplateCreation) {
    navigationItem().setHidesBackButton(true);
    addPrimaryActionButton(false, PrimaryActionType::done, false, true);
    title = localized("title_complete");
  }
  // A plain title: a title view would not survive a screen pushed over this one.
  setTitle(title);
}

// Leaves the page empty until the adapter sends its first state. The widgets must exist by now, as
// they are used without a check.
void ExportCompleteViewController::setupViews() {
  hideAllViews();
  setUpNavigationBar();
  views.browseButtonMac->hide();
}

// Connects each relay to one method of the page. The subscriptions hold the screen weakly, so an
// event that arrives after it is gone does nothing.
void ExportCompleteViewController::configureBindings() {
  auto adapter = exportCompleteAdapter;
  // Works only when the screen is already owned by a shared_ptr; otherwise the pointer is empty
  // and no event would reach the page.
  std::weak_ptr<ExportCompleteViewController> weak =
      std::static_pointer_cast<ExportCompleteViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  // Wraps a handler so that the screen is locked, and thus kept alive, for the length of the call.
  // The handler gets it by reference and needs no check of its own.
  auto on = [weak](auto f) {
    return [weak, f](const auto& value) {
      if (auto self = weak.lock()) f(*self, value);
    };
  };
  // Until this delivers an interaction, the drag area has nothing to ask and a drag does not
  // start.
  adapter->fileDragInteractionRelay.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::shared_ptr<ExportFileDragInteraction>& i) {
        s.views.dragAndDropView->interaction = i;
      }))
      .disposed(disposeBag);
  // Shown as an alert over the page, which keeps its current state; errorAlerts below is handled
  // the same way.
  adapter->infoAlert.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const InfoAlert& a) { showInfoAlert(s, a); }))
      .disposed(disposeBag);
  adapter->exportReadyRelay.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::pair<ProjectKeyType, ExportFileDelivery>& r) {
        s.showExportReadyState(r.first, r.second);
      }))
      .disposed(disposeBag);
  adapter->requestAccessToBaseFolderRelay.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::filesystem::path& folder) {
        s.showPermissionNeededState(folder);
      }))
      .disposed(disposeBag);
  adapter->exportProcessTrackingRelay.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::shared_ptr<ExportProgress>& p) {
        s.observeProgress(p);
      }))
      .disposed(disposeBag);
  // The results show one second after they arrive, once the bar has caught up.
  adapter->localizableContentExportResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const LocalizableContentExportResult& r) {
        // The result is copied into the timer's lambda, because the reference ends with this call.
        // The screen is locked again only when the timer fires, since it may have been closed
        // within that second.
        QTimer::singleShot(1000, [weak, r] {
          if (auto self = weak.lock()) self->showLocalizableContentResult(r);
        });
      })
      .disposed(disposeBag);
  adapter->editableTextExportResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const EditableTextExportResult& r) {
        QTimer::singleShot(1000, [weak, r] {
          if (auto self = weak.lock()) self->showEditableTextResult(r);
        });
      })
      .disposed(disposeBag);
  // Despite the relay's name, this error opens no alert: it goes into the page's error box and
  // takes the Stop button away.
  adapter->errorAlertForLocalizableContent.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::exception_ptr& e) { s.showRunError(e); }))
      .disposed(disposeBag);
  adapter->loadingMessage.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const LoadingMessage& m) { s.showLoadingMessage(m); }))
      .disposed(disposeBag);
  adapter->errorAlerts.asObservable()
      .observeOn(main)
      .subscribe(on([](ExportCompleteViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); }))
      .disposed(disposeBag);
  // Comes after all the subscriptions, so that a state sent during the call already has its
  // listener.
  adapter->load();
}

// Chooses between three pages. Localizable assets, or files written to the file system, show the
// running state with bar and Stop; assets do so even with zip delivery, because the key type is
// tested first. Other keys delivered as a zip show the drag area with the browse button. What
// remains is an explanation with no button.
void ExportCompleteViewController::showExportReadyState(ProjectKeyType keyType, ExportFileDelivery delivery) {
  hideAllViews();
  if (keyType == ProjectKeyType::localizableAssets || delivery == ExportFileDelivery::fileSystem) {
    views.instructionsLabel->setText(completeQs(localized("localizable_content_start_exporting_description")));
    views.stopButtonMac->setText(completeQs(localized("title_stop")));
    views.stopButtonMac->show();
    views.progressBar->setValue(0);
    views.progressBar->show();
    views.instructionsLabel->show();
  } else if (delivery == ExportFileDelivery::zipArchive) {
    views.viewTitleLabel->setText(completeQs(localized("your_files_are_ready")));
    views.instructionsLabel->setText(completeQs(localized("drag_and_drop_notice")));
    views.browseButtonMac->setText(completeQs(localized("common_browse_files")));
    views.browseButtonMac->setEnabled(true);
    // This tag and kResultTag both lead to saveZipArchive in handlePickedFolder.
    views.browseButtonMac->setProperty("tag", kFilesReadyTag);
    views.browseButtonMac->show();
    views.viewTitleLabel->show();
    views.instructionsLabel->show();
    views.dragAndDropView->show();
  } else {
    views.viewTitleLabel->setText(completeQs(localized("git_repo_export_rules_are_created")));
    views.instructionsLabel->setText(completeQs(localized("git_repository_export_rule_explanation")));
    views.viewTitleLabel->show();
    views.instructionsLabel->show();
  }
}

// Asks for a folder the files can go into. An absolute base folder is named and access to it asked
// for; a relative one cannot be opened as it stands, so the user picks where it goes. An empty
// path counts as relative and gets the text that names no folder, while "out/strings" is named as
// a folder below the one picked.
void ExportCompleteViewController::showPermissionNeededState(const std::filesystem::path& baseFolder) {
  hideAllViews();
  // Only an absolute folder can be the dialog's starting point; for a relative one the picker gets
  // an empty start folder.
  folderAskedFor_ = baseFolder.is_absolute() ? baseFolder : std::filesystem::path();
  views.viewTitleLabel->setText(completeQs(localized("title_permissions_needed")));
  const auto base = baseFolder.string();
  const auto granted = exportCompleteAdapter->userSelectedUrlForExportPermissions();
  std::string message;
  if (baseFolder.is_relative()) {
    // The template names no folder of its own: any folder the user picks holds the files.
    message = base.empty() ? localized("export_folder_needed") : localizedFormat("export_folder_needed_below", {base});
  } else {
    // When the user has already given access to some other folder, the message names both, the
    // given one first.
    message = granted ? localizedFormat("permission_needed_to_base_folder_but_you_provided_access_to_another_folder",
                                        {granted->string(), base})
                      : localizedFormat("permission_needed_to_base_folder", {base});
  }
  // The base folder's first occurrence in bold dark grey.
  QString html = completeQs(message).toHtmlEscaped();
  // Escaped just like the message, or the search would miss it: a folder "R&D" stands in the
  // message as "R&amp;D".
  const QString path = completeQs(base).toHtmlEscaped();
  // An empty path is kept out of the search because it would match at position 0. The search
  // ignores case, and the text put in bold is cut from the message, so the message's own spelling
  // stays.
  const int at = path.isEmpty() ? -1 : html.indexOf(path, 0, Qt::CaseInsensitive);
  if (at >= 0) {
    html.replace(at, path.size(), "<b style=\"color:#4a4a4a\">" + html.mid(at, path.size()) + "</b>");
  }
  views.instructionsLabel->setText(html);
  views.browseButtonMac->setText(completeQs(localized("common_browse_files")));
  views.browseButtonMac->setProperty("tag", kPermissionTag);
  views.browseButtonMac->setEnabled(true);
  views.browseButtonMac->show();
  // The template's own folder is not the only way: the files can go into any folder picked.
  if (!baseFolder.is_relative()) {
    views.otherFolderButton->setText(completeQs(localized("export_into_another_folder")));
    views.otherFolderButton->setEnabled(true);
    views.otherFolderButton->show();
  }
  views.viewTitleLabel->show();
  views.instructionsLabel->show();
  // Comes after the texts are set and the widgets shown: the call reads the title's text and looks
  // for visible buttons to give the keyboard to.
  tellResult(views.instructionsLabel, true);
}

// Adds the choice of a folder to a finished zip export and does nothing for other deliveries.
// Callers run it after hiding the instructions label, which it shows again, and before tellResult,
// so that the button can receive the keyboard.
void ExportCompleteViewController::showZipFolderPrompt(ExportFileDelivery delivery) {
  if (delivery != ExportFileDelivery::zipArchive) return;
  views.instructionsLabel->setText(completeQs(localized("zip_file_select_folder_instructions")));
  views.instructionsLabel->show();
  views.browseButtonMac->setText(completeQs(localized("title_select_folder")));
  views.browseButtonMac->setEnabled(true);
  views.browseButtonMac->setProperty("tag", kResultTag);
  views.browseButtonMac->show();
}

// Shows the outcome of a text export over the running state. The link names one kind of issue:
// files first, then refused keys, then left-out entries. With 0 files, 2 keys and 5 entries it
// counts the 2 keys, and the summary above describes those keys as well.
void ExportCompleteViewController::showEditableTextResult(const EditableTextExportResult& r) {
  // Entries a file could not hold, and keys no file could take (a name the
  // format refuses), are issues too, though the files were written.
  if (r.numberOfFilesWithIssues != 0 || !r.leftOutEntries.empty() || !r.keysLeftOut.empty()) {
    views.viewTitleLabel->setText(completeQs(localized("title_finished_with_issues")));
    std::string summary = localizedFormat("number_of_exported_files", {r.numberOfFilesWithoutIssues});
    if (!r.keysLeftOut.empty()) summary += "\n\n" + describeKeysLeftOut(r.keysLeftOut);
    views.successfullyExportedKeysLabel->setText(completeQs(summary));
    views.keysWithErrorsLabel->setText(
        completeQs(r.numberOfFilesWithIssues != 0 ? localizedFormat("files_with_issues", {r.numberOfFilesWithIssues})
                   : !r.keysLeftOut.empty()       ? localizedFormat("keys_with_issues", {static_cast<int>(r.keysLeftOut.size())})
                                                  : localizedFormat("entries_left_out", {static_cast<int>(r.leftOutEntries.size())})));
    // Kept for openKeysWithIssues, whose link is shown in this branch only.
    editableTextExportResult = r;
    views.keysWithErrorsLabel->show();
    views.keysWithErrorsContainer->show();
  } else {
    views.viewTitleLabel->setText(completeQs(localized("title_success")));
    views.successfullyExportedKeysLabel->setText(completeQs(localized("all_the_files_have_been_successfully_exported")));
  }
  views.viewTitleLabel->show();
  views.successfullyExportedKeysLabel->show();
  views.stopButtonMac->hide();
  views.instructionsLabel->hide();
  // The bar stays on the page here and is brought to its end value; the result for localizable
  // assets hides it instead.
  showFinalProgress();
  showZipFolderPrompt(r.fileDelivery);
  tellResult(views.successfullyExportedKeysLabel,
             r.numberOfFilesWithIssues != 0 || !r.leftOutEntries.empty() || !r.keysLeftOut.empty());
}

void ExportCompleteViewController::showLocalizableContentResult(const LocalizableContentExportResult& r) {
  // Success means that every result is free of issues: 10 of 10, and also 0 of 0 for an empty run.
  // With 9 of 10 the page shows the number exported and the link to the rest.
  if (std::size_t(r.numberOfKeysWithoutIssues) == r.keysWithExportResults.size()) {
    views.viewTitleLabel->setText(completeQs(localized("title_success")));
    views.successfullyExportedKeysLabel->setText(completeQs(localized("all_the_keys_have_been_successfully_exported")));
  } else {
    views.viewTitleLabel->setText(completeQs(localized("title_finished_with_issues")));
    views.successfullyExportedKeysLabel->setText(
        completeQs(localizedFormat("number_of_successfully_exported_keys", {r.numberOfKeysWithoutIssues})));
    views.keysWithErrorsLabel->setText(completeQs(localizedFormat("keys_with_issues", {r.numberOfKeysWithIssues})));
    localizableContentExportResult = r;
    views.keysWithErrorsLabel->show();
    views.keysWithErrorsContainer->show();
  }
  views.viewTitleLabel->show();
  views.successfullyExportedKeysLabel->show();
  views.stopButtonMac->hide();
  views.progressBar->hide();
  views.instructionsLabel->hide();
  // Stops the polling and lets go of the run's progress, as the bar is hidden.
  observeProgress(nullptr);
  showZipFolderPrompt(r.fileDelivery);
  tellResult(views.successfullyExportedKeysLabel,
             std::size_t(r.numberOfKeysWithoutIssues) != r.keysWithExportResults.size());
}

// Adds the error below whatever the page shows, without clearing it, so the title and instructions
// stay readable. Serves failed runs and failed drags alike.
void ExportCompleteViewController::showRunError(const std::exception_ptr& error) {
  views.stopButtonMac->hide();
  views.errorLabel->setText(completeQs(localizedDescription(error)));
  views.errorContainer->show();
  tellResult(views.errorLabel, true);
}

// Announces a result to assistive technology and then places the keyboard. Callers set the text
// and show the notice first, as both steps depend on what is visible.
void ExportCompleteViewController::tellResult(QWidget* notice, bool problem) {
  // Heard whole: the page's title, then what the notice says.
  const QString title = views.viewTitleLabel && views.viewTitleLabel->isVisibleTo(view()) ? views.viewTitleLabel->text() : QString();
  // Heard as words: a rich text's markup (the folder in bold) is not read out.
  QString said = qobject_cast<QLabel*>(notice) ? static_cast<QLabel*>(notice)->text() : QString();
  if (Qt::mightBeRichText(said)) {
    QTextDocument document;
    document.setHtml(said);
    said = document.toPlainText();
  }
  // A title "Done" and a text "3 files" are heard as "Done. 3 files". simplified() folds the blank
  // line between the parts of a summary into a single space.
  notice->setAccessibleName((title.isEmpty() ? said : title + QStringLiteral(". ") + said).simplified());
  platform::ui::announceNotice(notice, problem ? platform::ui::NoticeKind::problem : platform::ui::NoticeKind::information);
  // The keyboard, when it is on this window (or on a control that went), goes to the
  // result's first button (the export window's Close at the latest); with none, to the
  // result itself (Tab goes on from there), unless it stands on a shown control outside the page.
  QWidget* root = view();
  QWidget* focus = QApplication::focusWidget();
  // A control that was just hidden, such as Stop, no longer counts as holding the keyboard, so the
  // search below finds it a new place.
  const bool standing = focus && focus->isVisible() && focus->isEnabled();
  // The user is working in another window; taking the keyboard from there would send their typing
  // to this page.
  if (standing && focus->window() != root->window()) return;
  // The export window's Close comes last: once a run is over it is the one way on.
  QAbstractButton* close = workflow == ViewWorkflow::exportFiles && macStyleBottomBar
                               ? static_cast<QAbstractButton*>(macStyleBottomBar->cancelButton.data())
                               : nullptr;
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(views.keysWithErrorsLabel.data()),
                                  static_cast<QAbstractButton*>(views.browseButtonMac.data()), close})
    if (button && button->isVisible() && button->isEnabled()) {
      if (button != focus) button->setFocus(Qt::OtherFocusReason);
      // Ringed as a Tab's focus is: the keyboard was moved for the user.
      button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      button->update();
      return;
    }
  if (standing && !root->isAncestorOf(focus)) return;
  if (!notice->isVisible()) return;
  // The policy doubles as a marker: it is changed on the first visit, so the style rule is not
  // appended again for later results. ClickFocus lets the label hold the keyboard without becoming
  // a stop for Tab.
  if (notice->focusPolicy() == Qt::NoFocus) {
    notice->setFocusPolicy(Qt::ClickFocus);
    // Marked while it has the keyboard, as a control is.
    notice->setStyleSheet(notice->styleSheet() +
                          QStringLiteral(" QLabel:focus { border: 2px solid palette(highlight); border-radius: 4px; }"));
  }
  notice->setFocus(Qt::OtherFocusReason);
}

// Follows a run's progress, replacing the one followed before; null ends it. The shared pointer
// keeps the counters alive while the timer reads them. The timer is made on first use, belongs to
// the screen and is reused for later runs.
void ExportCompleteViewController::observeProgress(std::shared_ptr<ExportProgress> progress) {
  observedProgress_ = std::move(progress);
  if (!observedProgress_) {
    if (progressTimer_) progressTimer_->stop();
    return;
  }
  if (!progressTimer_) {
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
      if (!observedProgress_ || !views.progressBar) return;
      views.progressBar->setValue(progressPerMille(*observedProgress_));
    });
  }
  progressTimer_->start();
}

void ExportCompleteViewController::showFinalProgress() {
  // The bar is read every tenth of a second: a run shorter than that, or one whose files came
  // to fewer than it counted on (keys no file takes), would otherwise end on an empty bar.
  if (observedProgress_ && views.progressBar) {
    // A run that was not cancelled fills the bar. A cancelled one stays at the point it reached,
    // for example 375 after 3 of 8 units.
    const bool ranToItsEnd = !observedProgress_->isCancelled();
    views.progressBar->setValue(ranToItsEnd ? views.progressBar->maximum() : progressPerMille(*observedProgress_));
  }
  // Must follow the reading above, because it drops the progress object.
  observeProgress(nullptr);
}

// Requests the stop and at once swaps the button for the cancelling text, so it cannot be pressed
// twice. The page does not wait here for the run to end.
void ExportCompleteViewController::stopExport() {
  if (observedProgress_) observedProgress_->cancel();
  views.stopButtonMac->hide();
  views.errorLabel->setText(completeQs(localized("title_canceling")));
  views.errorContainer->show();
}

void ExportCompleteViewController::presentFolderPicker(int tag) {
  if (!folderPicker) return;
  // The dialog handles events while it is open, and the control that opened it may be deleted
  // meanwhile; the QPointer then turns null instead of dangling.
  QPointer<QWidget> opener = QApplication::focusWidget();
  const auto folder = folderPicker(view());
  // The keyboard is back where it opened the dialog before any answer to the folder
  // (a refusal's alert gives it back there too).
  if (opener && opener->isVisible() && opener->window() == view()->window()) opener->setFocus(Qt::OtherFocusReason);
  handlePickedFolder(tag, folder);
}

// Sends the picked folder where the tag says: export into another folder, access to the folder
// asked for, or, for the remaining tags, saving the archive. Without a folder the user gets an
// error alert and the adapter is not called.
void ExportCompleteViewController::handlePickedFolder(int tag, const std::optional<std::filesystem::path>& folder) {
  if (!folder) {
    showAlert(*this, localized("common_error"),
              localizedDescription(std::make_exception_ptr(TavrineError::couldNotRetrieveUrlFromDocumentPicker())),
              localized("common_ok"));
    return;
  }
  if (tag == kOtherFolderTag) {
    exportCompleteAdapter->exportIntoFolderInstead(*folder);
  } else if (tag == kPermissionTag) {
    exportCompleteAdapter->save(*folder);
  } else {
    exportCompleteAdapter->saveZipArchive(*folder);
  }
}

// Opens the list behind the issues link on the navigation stack, so that going back returns to
// this page. Without a factory or a navigation controller the click does nothing.
void ExportCompleteViewController::openKeysWithIssues() {
  if (!exportErrorsVcFactory || !navigationController()) return;
  auto errors = exportErrorsVcFactory();
  if (!errors) return;
  errors->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // The kept result decides what the list shows, and the key type is set with it so that the two
  // agree. Both are filled in before the push, so the new screen has its data when it appears.
  if (localizableContentExportResult) {
    errors->exportErrorsAdapter->keysWithExportResults = localizableContentExportResult->keysWithExportResults;
    errors->exportErrorsAdapter->keyType = ProjectKeyType::localizableAssets;
  } else if (editableTextExportResult) {
    errors->exportErrorsAdapter->editableTextExportResult = editableTextExportResult;
    errors->exportErrorsAdapter->keyType = ProjectKeyType::editableText;
  }
  navigationController()->pushViewController(errors, true);
}

// Reports the wizard's closing step to the observer with an empty payload; only the direction
// differs between Done and Back. Without an observer both do nothing.
void ExportCompleteViewController::notifyCompletion(NavigationIntent intent) {
  if (!exportCompleteObserver) return;
  exportCompleteObserver(stepPayload(WizardStep::wizardComplete, intent, {}, EntityType::exportTemplate));
}

void ExportCompleteViewController::didSelectDone() { notifyCompletion(NavigationIntent::goForward); }
void ExportCompleteViewController::didSelectBack() { notifyCompletion(NavigationIntent::goBack); }

// Closes the window only when the page has one of its own; inside the wizard the call has no
// effect.
void ExportCompleteViewController::closeView(QObject*) {
  if (workflow == ViewWorkflow::exportFiles) closeWindowScene();
}

}  // namespace tavrine
