/*
 * Lets the user gather files for an import, settle language, format and options for them, and
 * start the import, while an ImportAdapter keeps the state and does the work. Input from the drop
 * area, the file dialog and the file rows goes to the adapter; its answers come back through
 * relays that configureBindings turns into calls of render, showPhase, enableImport and the
 * present methods. render takes a whole snapshot and rebuilds the lists around the widgets it can
 * keep, so that the keyboard focus survives. loadView has to run before setupViews and
 * configureBindings, which use the widgets it makes, and the screen must already be owned by a
 * shared_ptr when it binds.
 */
#include "Tavrine/modules/import/screens/ImportViewController.h"

#include <algorithm>
#include <map>

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/ui_kit/SupportArticle.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/modules/import/screens/FileTypeSelectionViewController.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportOptionsViewController.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

QString importText(const char* key) { return QString::fromStdString(localized(key)); }

// Gives an empty string for a null widget or one without an accessible interface, so render can
// compare names before and after a change without checking first.
QString accessibleNameOf(QWidget* w) {
  QAccessibleInterface* told = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  return told ? told->text(QAccessible::Name) : QString();
}

// Hands the drop area's files and browse requests to the screen.
class DropReceiver : public ImportFileReceivingDelegate {
 public:
  // The drop cell reaches the two relays through the const accessors of the interface, while
  // configureBindings subscribes to the members themselves.
  rx::PublishRelay<std::vector<ui::DroppedFile>> files;
  rx::PublishRelay<bool> browse;
  const rx::PublishRelay<std::vector<ui::DroppedFile>>& processDroppedFilesRelay() const override { return files; }
  const rx::PublishRelay<bool>& didIndicateToBrowseForFile() const override { return browse; }
};

std::vector<DroppedItem> itemsOf(const std::vector<ui::DroppedFile>& files) {
  std::vector<DroppedItem> items;
  for (const auto& f : files) items.push_back({f.path, f.name});
  return items;
}

}  // namespace

// dropReceiver_ is made here because setupViews hands it to the drop cell and configureBindings
// later casts it back to DropReceiver; both need the same object.
ImportViewController::ImportViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<ImportAdapter> adapter,
                                           Factories f)
    : BaseViewController(std::move(genericScheduler), "GenericCollectionVC"),
      importAdapter(std::move(adapter)),
      factories(std::move(f)),
      dropReceiver_(std::make_shared<DropReceiver>()) {
  // The dialog sits in a std::function member, so another way of picking can be put in its place;
  // presentDocumentPicker needs no more than a list of paths, and takes an empty list as nothing
  // picked. The allowed extensions are read anew at each call.
  documentPicker = [](QWidget* parent) {
    ui::FilePickerRequest request;
    request.title = localized("title_import_files");
    request.allowsMultiple = true;
    request.typeName = "Localisation files";
    for (const auto extension : importFileExtensions()) request.allowedExtensions.emplace_back(extension);
    return ui::FilePicker::choose(parent, request);
  };
}

ImportViewController::~ImportViewController() = default;

// Stacks the file rows, the drop area and the merge options inside the scroll area. The progress
// panel goes into the outer column instead, so it stays in view however far the lists are
// scrolled.
void ImportViewController::loadView() {
  auto v = makeScrollingScreenView(0);
  scrollArea = v.scrollArea;
  QWidget* content = v.content;
  QVBoxLayout* rows = v.rows;
  QWidget* root = v.root;
  QVBoxLayout* column = v.column;
  topRows = new QWidget(content);
  (new QVBoxLayout(topRows))->setContentsMargins(15, 0, 15, 0);
  topRows->layout()->setSpacing(0);
  dropCell = new DragAndDropCell;
  dropCell->setParent(content);
  dropCell->buildLayout();
  dropCell->awakeFromNib();
  // As wide as it was designed where there is room, narrower in a narrow pane:
  // never wider than the screen, so nothing scrolls sideways.
  dropCell->setFixedHeight(int(macIdiomScale(240)));
  dropCell->setMinimumWidth(0);
  dropCell->setMaximumWidth(int(macIdiomScale(750)));
  dropCell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bottomRows = new QWidget(content);
  (new QVBoxLayout(bottomRows))->setContentsMargins(15, 0, 15, 0);
  rows->addWidget(topRows);
  rows->addSpacing(15);
  {
    // Centred: the margins take what the cell's greatest width leaves.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(15, 0, 15, 0);
    centred->addStretch(1);
    // With stretch factors of 1, 1000 and 1 the cell gets about 99.8 percent of the width until it
    // meets its maximum; what is left beyond that is split evenly between the two sides.
    centred->addWidget(dropCell, 1000);
    centred->addStretch(1);
    rows->addLayout(centred);
  }
  rows->addSpacing(15);
  rows->addWidget(bottomRows);
  // Takes up spare height, so that a short list stays at the top instead of being spread over the
  // screen.
  rows->addStretch(1);

  progressPanel = new QWidget(root);
  auto* progressRow = new QHBoxLayout(progressPanel);
  progressLabel = new QLabel(progressPanel);
  progressBar = new QProgressBar(progressPanel);
  progressBar->setRange(0, 0);  // the importer reports no fraction, only its phase
  progressBar->setTextVisible(false);
  cancelImportButton = new QPushButton(importText("common_cancel"), progressPanel);
  progressRow->addWidget(progressLabel);
  progressRow->addWidget(progressBar, 1);
  progressRow->addWidget(cancelImportButton);
  // Stays hidden until showPhase is told of a phase other than idle.
  progressPanel->hide();
  column->addWidget(progressPanel);

  addBottomBar(v);
  macStyleBottomBar = v.bottomBar;
  hasBottomBarHeightOutlet = true;
  setView(root);
}

void ImportViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  setTitle(localized("title_import_files"));
  dropCell->configure(DragAndDropViewModel::make(localized("drag_area_description"), true), dropReceiver_);
  // Folders are walked by the adapter; images are not taken here.
  dropCell->dropInteraction()->acceptsFolders = true;
  addHelpButton();
  addCloseButton(true, true, true);
  QPushButton* primary = macStyleBottomBar->primaryButton;
  primary->setText(importText("title_import"));
  // Nothing can be imported yet; enableImport switches the button on once the adapter reports a
  // savable form.
  primary->setEnabled(false);
  primary->show();
  connect(primary, &QPushButton::clicked, this, [this] { didSelectDone(); });
  connect(cancelImportButton, &QPushButton::clicked, this, [this] { importAdapter->cancelImport(); });
}

// Handlers that touch the screen lock a weak pointer first: the subscriptions live in the screen's
// own disposeBag, so a strong one would keep the screen alive for good, and an event still queued
// when the screen has gone is simply dropped. shared_from_this rules out calling this from the
// constructor.
void ImportViewController::configureBindings() {
  std::weak_ptr<BaseViewController> weakBase = std::static_pointer_cast<BaseViewController>(shared_from_this());
  auto self = [weakBase]() { return std::static_pointer_cast<ImportViewController>(weakBase.lock()); };
  const auto main = rx::MainScheduler::instance();
  auto& a = *importAdapter;
  a.snapshotRelay.asObservable().observeOn(main).subscribe([self](const ImportListSnapshot& s) {
    if (auto me = self()) me->render(s);
  }).disposed(disposeBag);
  a.validFormRelay.asObservable().observeOn(main).subscribe([self](const ValidForm& f) {
    auto me = self();
    if (!me) return;
    QPushButton* import = me->macStyleBottomBar->primaryButton;
    me->enableImport(f.isSavable());
    // enableImport has to come first, because Qt ignores setFocus on a disabled button. The
    // exchange is reached only when the form is savable: a form that is not yet savable leaves the
    // flag set for a later one, and the first savable form clears it, so that one pick moves the
    // focus once.
    if (f.isSavable() && std::exchange(me->focusImportWhenReady_, false)) import->setFocus(Qt::OtherFocusReason);
  }).disposed(disposeBag);
  a.importPhaseRelay.asObservable().observeOn(main).subscribe([self](ImportPhase p) {
    if (auto me = self()) me->showPhase(p);
  }).disposed(disposeBag);
  a.didRequestSelectLanguage.asObservable().observeOn(main).subscribe([self](const ImportFileLangSelection& r) {
    if (auto me = self()) me->presentLanguageSelection(r);
  }).disposed(disposeBag);
  a.displayImportOptionsRelay.asObservable().observeOn(main).subscribe([self](const ImportFileViewModel& f) {
    if (auto me = self()) me->presentImportOptions(f);
  }).disposed(disposeBag);
  a.didIndicateToBrowseForFile.asObservable().observeOn(main).subscribe([self](bool) {
    if (auto me = self()) me->presentDocumentPicker();
  }).disposed(disposeBag);
  a.importProcessingFinished.asObservable().observeOn(main).subscribe([self](const FinishedImport& f) {
    if (auto me = self()) me->presentImportResults(f);
  }).disposed(disposeBag);
  a.infoAlert.asObservable().observeOn(main).subscribe([self](const InfoAlert& alert) {
    if (auto me = self()) showInfoAlert(*me, alert);
  }).disposed(disposeBag);
  a.errorAlerts.asObservable().observeOn(main).subscribe([self](std::exception_ptr e) {
    if (auto me = self()) showErrorAlert(*me, e);
  }).disposed(disposeBag);
  a.refusedPicksRelay.asObservable().observeOn(main).subscribe([self](int count) {
    if (auto me = self())
      showAlert(*me, localized("common_error"), platform::strings::localizedFormat("import_unsupported_picks", {count}));
  }).disposed(disposeBag);
  // Texts in languages the project lacks: added first, left out, or no import.
  std::weak_ptr<ImportAdapter> offering = importAdapter;
  a.didOfferToAddLanguages.asObservable().observeOn(main).subscribe([self, offering](const std::vector<KnownLanguage>& languages) {
    auto me = self();
    if (!me) return;
    std::string names;
    // Joins the names with a comma between them and none in front: A and B become "A, B", and a
    // single A stays "A".
    for (const auto& language : languages) names += (names.empty() ? "" : ", ") + language.localizedNameAndIdentifier;
    // Builds one alert handler per answer. It holds the adapter weakly, so an answer given after
    // the adapter has gone does nothing.
    const auto answer = [offering](ImportAdapter::LanguageOfferAnswer choice) {
      return [offering, choice](const platform::ui::AlertAction&) {
        if (auto adapter = offering.lock()) adapter->answerLanguageOffer(choice);
      };
    };
    using Answer = ImportAdapter::LanguageOfferAnswer;
    showThreeActionAlert(*me, localized("import_add_languages_title"),
                         platform::strings::localizedFormat("import_add_languages_message", {names}),
                         localized("import_add_languages_add"), answer(Answer::addAndImport), localized("common_cancel"),
                         answer(Answer::cancel), localized("import_add_languages_without"), answer(Answer::importWithout));
  }).disposed(disposeBag);
  if (didFinishUpdatingTranslationKeysObserver) {
    // There is no observeOn here, unlike in the subscriptions above, so the observer must not
    // count on being called on the main scheduler.
    a.keyStatisticsSubject.asObservable().subscribe(didFinishUpdatingTranslationKeysObserver).disposed(disposeBag);
  }
  // The cast holds because the constructor makes dropReceiver_ as a DropReceiver; giving that
  // member another type means changing this line too.
  auto* receiver = static_cast<DropReceiver*>(dropReceiver_.get());
  std::weak_ptr<ImportAdapter> weakAdapter = importAdapter;
  receiver->files.asObservable().subscribe([weakAdapter](const std::vector<ui::DroppedFile>& files) {
    if (auto adapter = weakAdapter.lock()) adapter->receiveDroppedItems(itemsOf(files));
  }).disposed(disposeBag);
  receiver->browse.asObservable().subscribe([weakAdapter](bool) {
    if (auto adapter = weakAdapter.lock()) adapter->requestFileBrowsing();
  }).disposed(disposeBag);
  // Comes last, so that anything the adapter sends while it binds finds the subscriptions above in
  // place.
  a.bind();
}

// Works in a fixed order: sort out the rows below the drop area, take the old top rows out of
// their layout, put them back or make new ones in snapshot order, move the focus off rows that go,
// remove those, then update the lower rows and the Tab order. The snapshot is the full list, so a
// file it leaves out loses its row.
void ImportViewController::render(const ImportListSnapshot& snapshot) {
  // The merge options and their description: the same options with another chosen are
  // changed in place, so that the option the arrows moved to keeps the focus.
  std::vector<const ImportRow*> below;
  // A text key of the lower rows' kinds and names. A header "Merge" with options "Keep" and
  // "Replace" gives "h:Merge", "o:Keep" and "o:Replace", a line for each. Which option is
  // selected, and what a callout says, are left out on purpose: those can be changed on the
  // existing widgets, whereas a new name or order calls for new ones.
  std::string belowShape;
  for (const auto& [section, rows] : snapshot.sections)
    for (const auto& row : rows) {
      const auto* callout = std::get_if<ImportCalloutRow>(&row);
      // The callout of this section is shown above the drop area, in the loop over the top rows;
      // other callouts belong below.
      if (callout && section == ImportSection::getStartedCallout) continue;
      if (const auto* header = std::get_if<HeaderWithTitleViewModel>(&row)) {
        belowShape += "h:" + header->titleText + "\n";
      } else if (const auto* option = std::get_if<SelectableOptionViewModel>(&row)) {
        belowShape += "o:" + option->option.name + "\n";
      } else if (callout) {
        belowShape += "c\n";
      } else {
        continue;
      }
      // Points into the snapshot, so these pointers must not be kept beyond this call.
      below.push_back(&row);
    }
  // The count is compared as well because the loop below takes the layout item at index i for row
  // i, and needs exactly one for each.
  const bool belowInPlace = belowShape == bottomShape_ && bottomRows->layout()->count() == int(below.size());
  if (!belowInPlace) clearRows(*bottomRows->layout());
  bottomShape_ = belowShape;
  auto* top = static_cast<QVBoxLayout*>(topRows->layout());
  auto* bottom = static_cast<QVBoxLayout*>(bottomRows->layout());
  // A file's row stays the same row while the file is listed, only shown anew: the control
  // that opened a choice for it (its language, format, options) is the one the keyboard comes
  // back to when the choice closes, told with what it now shows.
  QWidget* focus = topRows->window()->focusWidget();
  // focus was taken from the window rather than the application, so it names the control to come
  // back to even while a sheet or popover holds the keyboard.
  ImportFileCell* focusedCell = nullptr;
  int focusedIndex = -1;
  std::map<std::string, ImportFileCell*> shown;
  std::vector<QWidget*> gone;
  {
    int index = 0;
    // takeAt removes the layout's item but leaves the widget alive under its parent, so a file
    // cell can be added again with its state and focus intact.
    while (QLayoutItem* item = top->takeAt(0)) {
      QWidget* w = item->widget();
      delete item;
      if (!w) continue;
      auto* cell = qobject_cast<ImportFileCell*>(w);
      if (cell && focus && cell->isAncestorOf(focus)) {
        focusedCell = cell;
        // Counts file cells alone, not titles or errors, to match the cells list built below: with
        // a title, file A and file B, focus inside B gives 1.
        focusedIndex = index;
      }
      if (cell) ++index;
      // A cell without a model, or a second one with an id already met, cannot be matched to a row
      // and goes with the rest.
      if (cell && cell->importedFileViewModel && !shown.count(cell->importedFileViewModel->id))
        shown[cell->importedFileViewModel->id] = cell;
      else
        gone.push_back(w);
    }
  }
  std::vector<ImportFileCell*> cells;
  for (const auto& [section, rows] : snapshot.sections) {
    for (const auto& row : rows) {
      if (std::holds_alternative<ImportTitleRow>(row)) {
        // Titles, callouts and read errors hold no state worth keeping and are made anew on every
        // render; file cells alone are reused.
        top->addWidget(new ImportFilesTitleCell(false, topRows));
      } else if (const auto* callout = std::get_if<ImportCalloutRow>(&row);
                 callout && section == ImportSection::getStartedCallout) {
        auto* label = new QLabel(QString::fromStdString(callout->callout));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(int(macIdiomScale(50)));
        top->addWidget(label);
      } else if (const auto* file = std::get_if<ImportFileViewModel>(&row)) {
        ImportFileCell* cell = nullptr;
        if (auto it = shown.find(file->id); it != shown.end()) {
          cell = it->second;
          // Taking the cell out of the map means no second row can claim it, and leaves in the map
          // just the files that are no longer listed.
          shown.erase(it);
        } else {
          cell = new ImportFileCell(topRows);
        }
        // Has to be read before configure changes the control. For a cell without the focus it
        // stays empty and is not compared.
        const QString before = focusedCell == cell ? accessibleNameOf(focus) : QString();
        cell->configure(*file, this);
        // The focused control now shows another value (a language chosen while the keyboard was
        // already back on it): a screen reader hears it anew.
        if (focusedCell == cell && focus->hasFocus() && accessibleNameOf(focus) != before) {
          // The focus itself has not moved, so Qt would send no focus event of its own accord.
          QAccessibleEvent told(focus, QAccessible::Focus);
          QAccessible::updateAccessibility(&told);
        }
        top->addWidget(cell);
        cells.push_back(cell);
      } else if (const auto* error = std::get_if<ImportReadError>(&row)) {
        top->addWidget(new ImportReadErrorCell(*error, topRows));
      }
    }
  }
  for (auto& [id, cell] : shown) gone.push_back(cell);
  // The focus was on a row that has gone (its file removed): it goes on to the same control of
  // the row now in its place, else of the last row, else to Browse files, before that row goes,
  // so that no control on the way is told.
  if (focusedCell && std::find(gone.begin(), gone.end(), focusedCell) != gone.end()) {
    QWidget* next = dropCell->browseFilesButton;
    if (!cells.empty()) {
      // With files A, B and C and the focus in B (index 1), removing B leaves A and C, and index 1
      // is now C. Removing C instead (index 2) leaves two cells, so min(2, 1) picks B, the last
      // one.
      ImportFileCell* instead = cells[std::size_t(std::min<int>(focusedIndex, int(cells.size()) - 1))];
      next = instead->removeFileButton;
      if (focus == focusedCell->languageSelectionButton.data()) next = instead->languageSelectionButton;
      else if (focus == focusedCell->fileTypeInfoContainer.data()) next = instead->fileTypeInfoContainer;
      else if (focus == focusedCell->importOptionsButton.data()) next = instead->importOptionsButton;
      // A disabled control cannot take the focus, so the row's remove button stands in for it.
      if (!next->isEnabled()) next = instead->removeFileButton;
    }
    if (next && next->isEnabled()) next->setFocus(Qt::OtherFocusReason);
  }
  // Taking the parent away drops the widget out of the screen at once, so tabStops no longer meets
  // it, while deleteLater keeps the object alive until control is back in the event loop, in case
  // one of its own handlers is still running.
  for (QWidget* w : gone) {
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
  for (std::size_t i = 0; i < below.size(); ++i) {
    const ImportRow& row = *below[i];
    // Null when the rows are being rebuilt. qobject_cast passes a null on, so the branches below
    // make a new widget in that case and otherwise update the one at the same place.
    QWidget* shown = belowInPlace ? bottom->itemAt(int(i))->widget() : nullptr;
    if (const auto* callout = std::get_if<ImportCalloutRow>(&row)) {
      auto* label = qobject_cast<QLabel*>(shown);
      if (!label) {
        label = new QLabel(bottomRows);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(int(macIdiomScale(50)));
        bottom->addWidget(label);
      }
      label->setText(QString::fromStdString(callout->callout));
    } else if (const auto* header = std::get_if<HeaderWithTitleViewModel>(&row)) {
      // The title is part of the shape, so a header kept in place already shows the right text.
      if (shown) continue;
      auto* label = new QLabel(QString::fromStdString(header->titleText), bottomRows);
      QFont f = label->font();
      f.setBold(true);
      label->setFont(f);
      label->setFixedHeight(importRowHeight());
      bottom->addWidget(label);
    } else if (const auto* option = std::get_if<SelectableOptionViewModel>(&row)) {
      auto* radio = qobject_cast<QRadioButton*>(shown);
      if (!radio) {
        radio = new QRadioButton(QString::fromStdString(option->option.name), bottomRows);
        radio->setFixedHeight(importRowHeight());
        const auto chosen = option->option;
        std::weak_ptr<ImportAdapter> weak = importAdapter;
        // Moving from one option to another makes both buttons emit toggled; testing for on lets
        // through just the newly chosen one. The option is captured by value because the row it
        // came from ends with the snapshot.
        connect(radio, &QRadioButton::toggled, radio, [weak, chosen](bool on) {
          if (auto adapter = weak.lock(); adapter && on) adapter->didSelectOption(chosen);
        });
        bottom->addWidget(radio);
      }
      if (radio->isChecked() != option->isSelected) {
        // Without the blocker, showing the adapter's own choice would emit toggled and send it
        // back as if the user had made it.
        const QSignalBlocker quiet(radio);
        radio->setChecked(option->isSelected);
      }
      // The options are one Tab stop, the chosen one; the arrows move the choice.
      if (!radio->hasFocus()) radio->setFocusPolicy(option->isSelected ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }
  // Needed after every render, since Qt puts newly made widgets at the end of the focus chain.
  orderTabStops();
}

// Rows made after the bar below them come after it in Qt's chain: Tab walks the screen as it
// reads, the files, the drop area's Browse files, the merge options, then the bar.
std::vector<QWidget*> ImportViewController::tabStops() const {
  // The result also holds disabled and hidden controls, so that the order is right once they
  // appear; a caller looking for a place to put the focus has to check for those itself.
  std::vector<QWidget*> stops;
  const auto stopsIn = [&stops](QWidget* within) {
    // The chain is a ring, so the walk ends on coming back to the container; the guard ends it
    // after 5000 steps should that not happen. Widgets with a focus proxy are passed over, as the
    // proxy takes the focus for them, and the search in stops keeps a control from being listed
    // twice.
    int guard = 0;
    for (QWidget* w = within->nextInFocusChain(); w && w != within && ++guard < 5000; w = w->nextInFocusChain())
      if (within->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
          std::find(stops.begin(), stops.end(), w) == stops.end())
        stops.push_back(w);
  };
  stopsIn(topRows);
  stopsIn(dropCell);
  stopsIn(bottomRows);
  stopsIn(progressPanel);
  stopsIn(macStyleBottomBar);
  return stops;
}

// Links neighbours from the front: for stops A, B, C it sets A before B, then B before C. A pair
// already next to each other in the chain is left alone.
void ImportViewController::orderTabStops() {
  const auto stops = tabStops();
  for (std::size_t i = 1; i < stops.size(); ++i)
    if (stops[i - 1]->nextInFocusChain() != stops[i]) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Reading shows the panel with a working Cancel; writing keeps the panel but turns Cancel off,
// with a tooltip saying why; idle hides the panel and gives the lists back. The label gets the
// reading text in idle too, which goes unseen.
void ImportViewController::showPhase(ImportPhase phase) {
  progressPanel->setVisible(phase != ImportPhase::idle);
  progressLabel->setText(phase == ImportPhase::writing ? importText("import_progress_writing") : importText("import_progress_reading"));
  cancelImportButton->setEnabled(phase == ImportPhase::reading);
  cancelImportButton->setToolTip(phase == ImportPhase::writing ? importText("import_cancel_too_late") : QString());
  // Asks the relay for its current value, since the end of an import need not bring a new form
  // with it.
  enableImport(phase == ImportPhase::idle && importAdapter->validFormRelay.value().isSavable());
  dropCell->setEnabled(phase == ImportPhase::idle);
  topRows->setEnabled(phase == ImportPhase::idle);
  bottomRows->setEnabled(phase == ImportPhase::idle);
}

// Import, pressed by keys, keeps the keyboard while the import runs and until its results come
// over the screen: disabled with it, it would pass it on to the next control, and a screen reader
// be told of that one first. It is disabled once the focus has gone; a press meanwhile does nothing.
void ImportViewController::enableImport(bool enabled) {
  QPushButton* import = macStyleBottomBar->primaryButton;
  // Drops a wait left over from an earlier call, along with its connection, so that a disabling
  // still pending cannot undo what is decided now. With none pending this deletes null, which does
  // nothing.
  delete disableImportLater_.data();
  // Enabling takes effect at once, and so does disabling while the keyboard is elsewhere. Only
  // disabling a button that has the keyboard is put off.
  if (enabled || !import->hasFocus()) {
    if (!enabled) keepFocusOffImport();
    import->setEnabled(enabled);
    return;
  }
  auto* later = new QObject(import);
  disableImportLater_ = later;
  QPointer<QPushButton> button = import;
  // focusChanged reports every move in the application, so the handler returns for as long as the
  // button keeps the focus. Using later as the context ties the connection to it: deleting that
  // object ends the wait.
  connect(qApp, &QApplication::focusChanged, later, [this, button, later] {
    if (!button || button->hasFocus()) return;
    // Time has passed since the wait began, so the state is asked for again. If the import has
    // ended by then and the form is still savable, the button stays enabled.
    const bool enable = importAdapter->validFormRelay.value().isSavable() && !importAdapter->isImporting();
    if (!enable) keepFocusOffImport();
    button->setEnabled(enable);
    // A plain delete would destroy the connection, and this lambda with it, while it is still
    // running.
    later->deleteLater();
  });
}

// Import is disabled while its window keeps it as the control to come back to (the results
// sheet has the keyboard): Qt would pass that on to the next control, the bar's help button.
// The screen's first control takes its place, and the keyboard comes back to it.
void ImportViewController::keepFocusOffImport() {
  QPushButton* import = macStyleBottomBar->primaryButton;
  // Acts solely in the in-between case where the window remembers Import but the keyboard is
  // elsewhere. A button that really has the focus is left to enableImport's wait.
  if (import->hasFocus() || import->window()->focusWidget() != import) return;
  for (QWidget* w : tabStops())
    if (w != import && w->isVisibleTo(view()) && w->isEnabled()) {
      // While another window is active this changes just what this window remembers, and does not
      // pull the keyboard away from the sheet.
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
}

void ImportViewController::didSelectDone() {
  // The check matters because Import can stay enabled during a running import, for as long as it
  // holds the keyboard; a second press must not start another.
  if (!importAdapter->isImporting()) importAdapter->startImport();
}

void ImportViewController::didSelectHelp(QObject*) {
  if (externalLinkOpener) externalLinkOpener->open(SupportArticle::supportedFileTypes());
}

// Returns a text only while an import runs; an empty optional means there is nothing to wait for
// before closing.
std::optional<std::string> ImportViewController::runningWork() const {
  if (!importAdapter->isImporting()) return std::nullopt;
  return localized("import_running_on_close");
}

// Calls stopped exactly when no import is running any more: straight away if there is none,
// otherwise from the main scheduler once the adapter is idle.
void ImportViewController::stopRunningWork(std::function<void()> stopped) {
  // A reading import stops at once; one that writes ends first, so that the
  // project is never left half written.
  auto done = std::make_shared<std::function<void()>>(std::move(stopped));
  // A strong reference, unlike in the bindings, and the subscription below stays out of
  // disposeBag: the wait has to outlast the screen if it closes meanwhile.
  auto adapter = importAdapter;
  auto finished = [done] {
    // Empties the function before calling it, so a repeated or nested call finds nothing left and
    // stopped runs at most once.
    if (*done) std::exchange(*done, nullptr)();
  };
  if (!adapter->isImporting()) return finished();
  // Shared with its own handler so that the handler can end it; that also means it holds on to the
  // adapter until dispose is called.
  auto subscription = std::make_shared<rx::Disposable>();
  *subscription = adapter->importPhaseRelay.asObservable()
                      .observeOn(rx::MainScheduler::instance())
                      .subscribe([adapter, finished, subscription](ImportPhase phase) {
                        // An idle phase alone is not enough: while isImporting still says true,
                        // the work has not ended.
                        if (phase != ImportPhase::idle || adapter->isImporting()) return;
                        finished();
                        subscription->dispose();
                      });
  // Comes after subscribing, so that the change to idle it brings about is not missed.
  adapter->cancelImport();
}

void ImportViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // Cancels first, then replaces the adapter's bag, which releases the subscriptions collected in
  // it.
  importAdapter->cancelImport();
  importAdapter->disposeBag = rx::DisposeBag();
}

// Requests for a language or for options take a detour through the adapter, which answers with a
// relay that opens the screen. The file type request opens its popover directly, since that needs
// the anchor widget, which the adapter is not given.
void ImportViewController::didRequestLanguageSelection(const ImportFileViewModel& file) {
  importAdapter->didRequestLanguageSelection(file);
}
void ImportViewController::didRequestFileTypeSelection(const ImportFileViewModel& file, QWidget* anchor) {
  presentFileTypeSelection(file, anchor);
}
void ImportViewController::didRequestToRemove(const ImportFileViewModel& file) { importAdapter->didRequestToRemove(file); }
void ImportViewController::didRequestImportOptions(const ImportFileViewModel& file) {
  importAdapter->didRequestImportOptions(file);
}

// Without a factory the request is dropped. The choice goes back to the adapter through
// languageSelectionSubject and not to this screen; the other selection screens below work the same
// way.
void ImportViewController::presentLanguageSelection(const ImportFileLangSelection& request) {
  if (!factories.langSelectionVCFactory) return;
  auto picker = factories.langSelectionVCFactory();
  std::weak_ptr<ImportAdapter> weak = importAdapter;
  picker->languageSelectionObserver = [weak](const LangSelectionPayload& payload) {
    if (auto adapter = weak.lock()) adapter->languageSelectionSubject.onNext(payload);
  };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  picker->languageSelectionPurpose = request.purpose;
  const auto& file = request.requestingViewModel;
  // Set before present, so that the picker opens with the file's current language and the
  // languages already claimed by others.
  picker->languageSelectionAdapter->setInitialSelection(
      request.purpose, request.alreadyClaimedLangs, request.shouldExcludeClaimedLangs,
      LanguagePickerRequester{file.id, file.fileName, file.selectedLanguage, true});
  auto nav = std::make_shared<ui::NavigationController>(picker);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(nav, true);
}

void ImportViewController::presentFileTypeSelection(const ImportFileViewModel& file, QWidget* anchor) {
  if (!factories.fileTypeSelectionVCFactory) return;
  auto screen = factories.fileTypeSelectionVCFactory();
  std::weak_ptr<ImportAdapter> weak = importAdapter;
  screen->fileTypeSelectionObserver = [weak](const ImportFileViewModel& chosen) {
    if (auto adapter = weak.lock()) adapter->fileTypeSelectionSubject.onNext(chosen);
  };
  screen->fileTypeSelectionAdapter->registeredImportFile = file;
  screen->presentationStyle = ViewControllerPresentation::asPopoverWithoutNavBar;
  screen->modalPresentationStyle = ui::PresentationStyle::popover;
  // Without an anchor the popover is attached to the whole view, with an empty rectangle.
  screen->popoverSourceView = anchor ? anchor : view();
  screen->popoverSourceRect = anchor ? anchor->rect() : QRect();
  const int rows = static_cast<int>(importableFormats().size());
  // One row for each importable format. At a scale of 1 and with 4 formats the height is 45 * 4 +
  // 2 = 182. The row height is cut to whole pixels before it is multiplied, so the rounding is the
  // same for each row.
  screen->preferredContentSize = QSize(int(macIdiomScale(375)), int(macIdiomScale(45)) * rows + 2);
  present(screen, true);
}

void ImportViewController::presentImportOptions(const ImportFileViewModel& file) {
  if (!factories.importOptionsVCFactory) return;
  auto screen = factories.importOptionsVCFactory();
  std::weak_ptr<ImportAdapter> weak = importAdapter;
  screen->importOptionSelectionObserver = [weak](const ImportFileViewModel& changed) {
    if (auto adapter = weak.lock()) adapter->importOptionsSelectionSubject.onNext(changed);
  };
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->importOptionAdapter->setImportFile(file);
  auto nav = std::make_shared<ui::NavigationController>(screen);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(int(macIdiomScale(768)), int(macIdiomScale(576)));
  present(nav, true);
}

// The results are handed over before the screen is presented. Without a factory the import still
// ends, but no results are shown.
void ImportViewController::presentImportResults(const FinishedImport& finished) {
  if (!factories.importResultsVCFactory) return;
  auto screen = factories.importResultsVCFactory();
  screen->importResultsAdapter->importFileList = finished;
  screen->presentationStyle = ViewControllerPresentation::viaModal;
  auto nav = std::make_shared<ui::NavigationController>(screen);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  nav->preferredContentSize = QSize(int(macIdiomScale(768)), int(macIdiomScale(576)));
  present(nav, true);
}

void ImportViewController::presentDocumentPicker() {
  if (!documentPicker) return;
  // Guarded by a QPointer because render may replace or remove the control while the dialog is
  // open.
  QPointer<QWidget> opener = QApplication::focusWidget();
  const auto picked = documentPicker(view());
  // The keyboard is back on the button that opened the dialog, and goes on to
  // Import once the picked files are read and can be imported.
  focusImportWhenReady_ = !picked.empty();
  if (opener && opener->isVisible()) opener->setFocus(Qt::OtherFocusReason);
  // Called after the flag is set, so that the form resulting from these files finds it. An empty
  // pick clears a flag left from before and still reaches the adapter as an empty list.
  handlePickedDocuments(picked);
}

void ImportViewController::handlePickedDocuments(const std::vector<std::string>& paths) {
  std::vector<DroppedItem> items;
  // The name is the last part of the path: "/work/texts/de.strings" gives "de.strings".
  for (const auto& p : paths) items.push_back({p, QFileInfo(QString::fromStdString(p)).fileName().toStdString()});
  importAdapter->receivePickedItems(std::move(items));
}

}  // namespace tavrine
