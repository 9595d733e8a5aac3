/*
 * Puts the create-key form on screen and carries events between its rows and the adapter, which
 * holds the field values and does the creating. Rows arrive through a data source shared by the
 * adapter and the collection view; cells report edits straight back to the adapter as their
 * delegate. The adapter answers through subjects that configureBindings subscribes to on the main
 * thread, while saves and picked files are handed to it on the generic scheduler. A created key
 * closes the form, shows a notice on the window beneath and reaches the list a moment later.
 */
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"
#include "Tavrine/modules/keyeditor/screens/LocalizableAssetCell.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keylist/screens/KeyFormCells.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BannerPresenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/FilePicker.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using CS = CreateKeySection;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A row kind this form does not draw.
class EmptyFormRow : public BaseCollectionViewCell {
 public:
  void buildLayout() { drawsSelection = false; }
};

// The id is the reuse identifier a row asks for. A cell kind registered here also needs a binding
// in bindCreateKeyCell, or its content is never set.
template <typename Cell>
void registerCell(ui::CollectionView& view, const char* id) {
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

// Heights are points before scaling. Rows marked true are estimates that may grow with their text;
// the others keep their height. For example, the save row is 96 high with 15 at either side and
// 150 more below, each scaled. The switch has no default, so a new section needs its own case to
// get a row height.
ui::SectionLayout createKeyLayout(CS section) {
  auto row = [](int points, bool estimated) { return ui::SectionLayout::list(scaledPoints(points), estimated); };
  ui::SectionLayout layout;
  switch (section) {
    case CS::translationKey: layout = row(95, false); break;
    case CS::baseTranslation: layout = row(90, true); break;
    case CS::baseLocalizableAsset: layout = row(75, false); break;
    case CS::createKeyFootNote: case CS::keyCreationError: layout = row(50, true); break;
    case CS::requiredAttributesTitle: layout = row(75, false); break;
    case CS::requiredAttributesHeader: layout = row(30, false); break;
    case CS::requiredAttributes: layout = row(45, false); break;
    case CS::saveTranslationKey: layout = row(96, false); break;
  }
  layout.contentInsets.left = layout.contentInsets.right = scaledPoints(15);
  // Room under the last row.
  if (section == CS::saveTranslationKey) layout.contentInsets.bottom += scaledPoints(150);
  return layout;
}

// The form's cells by kind, each reporting to the adapter.
void bindCreateKeyCell(const std::shared_ptr<CreateTranslationKeyAdapter>& a, ui::CollectionViewCell& cell,
                       const ui::AnyHashable& item, const std::shared_ptr<ReportAnchor>& anchor) {
  // Cell type and item type together pick the binding. Both are needed: TranslationAndItsState
  // serves the text cell and the asset cell, and FooterViewModel serves the error row and the
  // plain footer.
  configureBoundCell(
      cell, item,
      cellBinding<TranslationKeyNameCell, TranslationKeyIdViewModel>([&](TranslationKeyNameCell& c, const auto& m) {
        c.configure(m, delegateOf<EntityNameDelegate>(a), delegateOf<CopyToClipboardDelegate>(a));
      }),
      cellBinding<BaseTranslationValueCell, TranslationAndItsState>([&](BaseTranslationValueCell& c, const auto& m) {
        // The key name is read from the adapter's fields at the time the row is bound, not when
        // the binding is set up.
        c.configure(a->fields().formTranslationKeyName.keyId, m.translation, m.state,
                    delegateOf<TranslationValueChangedDelegate>(a));
      }),
      cellBinding<LocalizableAssetCell, TranslationAndItsState>([&](LocalizableAssetCell& c, const auto& m) {
        c.configure(a->fields().formTranslationKeyName.keyId, m.translation, false, m.state.userInteractionStatus,
                    delegateOf<LocalizableContentReceivingDelegate>(a), {});
      }),
      cellBinding<ErrorCell, FooterViewModel>(
          [](ErrorCell& c, const FooterViewModel& m) { c.calloutLabel->setText(qs(m.callout)); }),
      cellBinding<FooterCCell, FooterViewModel>([&](FooterCCell& c, const FooterViewModel& m) {
        c.configure(m, {}, delegateOf<CopyToClipboardDelegate>(a));
      }),
      boundTo<HeaderCCell>(a),  // the padded title
      cellBinding<CustomAttributesCell, CustomAttributesViewModel>([&](CustomAttributesCell& c, const auto& m) {
        c.configure(m, delegateOf<CustomAttributesDelegate>(a));
        // The anchor is shared with the controller, which points the adapter's tooltips at the
        // view it holds.
        c.reportAnchor = anchor;
      }),
      boundTo<EntitySaveCCell>(a),
      asBuilt<CustomAttributesHeaderCell>(), asBuilt<EmptyFormRow>());
}

}  // namespace

CreateTranslationKeyViewController::CreateTranslationKeyViewController(rx::SchedulerPtr genericScheduler,
                                                                       std::shared_ptr<CreateTranslationKeyAdapter> adapter)
    : GenericCreateCollectionVC(std::move(genericScheduler)), createTranslationKeyAdapter(std::move(adapter)) {
  // The base class works through createEntityAdapter and this class through its own typed pointer;
  // both must refer to the same adapter.
  createEntityAdapter = createTranslationKeyAdapter;
  setObjectName("createKeyScreen");
  setTitle(localized("title_create_key"));
}

CreateTranslationKeyViewController::~CreateTranslationKeyViewController() = default;

void CreateTranslationKeyViewController::setupViews() {
  // The base setup runs first because the steps after it work on its views, and
  // configureCollectionView needs mainCollectionView to exist.
  GenericCreateCollectionVC::setupViews();
  if (macTitleView) macTitleView->hide();
  if (keysInScopeView) keysInScopeView->hide();
  configureCollectionView();
  configureNavigationBar();
}

// Cells, cell provider and layout provider are in place before the adapter gets the data source at
// the end, so the first rows it sends can be drawn.
void CreateTranslationKeyViewController::configureCollectionView() {
  ui::CollectionView& list = *mainCollectionView;
  list.setObjectName("createKeyForm");
  registerCell<TranslationKeyNameCell>(list, "TranslationKeyNameCell");
  registerCell<BaseTranslationValueCell>(list, "BaseTranslationValueCell");
  registerCell<EntitySaveCCell>(list, "EntitySaveCCell");
  registerCell<FooterCCell>(list, "FooterCCell");
  registerCell<ErrorCell>(list, "ErrorCell");
  registerCell<CustomAttributesCell>(list, "CustomAttributesCell");
  registerCell<CustomAttributesHeaderCell>(list, "CustomAttributesHeaderCell");
  registerCell<PaddedHeaderCCell>(list, "PaddedHeaderCCell");
  registerCell<LocalizableAssetCell>(list, "LocalizableAssetCell");
  // A row of no section the form knows (no reuse identifier) draws nothing.
  registerCell<EmptyFormRow>(list, "");
  auto anchor = reportAnchor;
  // The view keeps this provider, so it holds the adapter weakly and the anchor by its own shared
  // pointer, and never captures the controller.
  list.setCellProvider(makeCellProvider(std::weak_ptr<CreateTranslationKeyAdapter>(createTranslationKeyAdapter),
                                        [anchor](const auto& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
                                          bindCreateKeyCell(me, cell, item, anchor);
                                        }));
  list.setLayoutProvider([](int section, const ui::AnyHashable&) {
    // A raw section number outside the enum is laid out like the save row, including the extra
    // room at the bottom.
    return createKeyLayout(createKeySectionFromRaw(section).value_or(CS::saveTranslationKey));
  });
  list.allowsSelection = false;
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  // The view and the adapter share one source: what the adapter puts in it is what the view shows.
  createTranslationKeyAdapter->setDataSource(source);
}

// Looks at the live widgets rather than the adapter's fields, so text still being edited counts as
// well. Read-only fields are left out because their text is not the user's typing, and text is
// trimmed: a name of three spaces counts as empty. Before the view is loaded the answer is false.
bool CreateTranslationKeyViewController::holdsUnsavedWork() {
  bool typed = false;
  if (isViewLoaded()) {
    for (const QLineEdit* field : view()->findChildren<QLineEdit*>())
      typed = typed || (!field->isReadOnly() && !field->text().trimmed().isEmpty());
    for (const QTextEdit* text : view()->findChildren<QTextEdit*>())
      typed = typed || (!text->isReadOnly() && !text->toPlainText().trimmed().isEmpty());
    for (const QPlainTextEdit* text : view()->findChildren<QPlainTextEdit*>())
      typed = typed || (!text->isReadOnly() && !text->toPlainText().trimmed().isEmpty());
  }
  return typed;
}

void CreateTranslationKeyViewController::confirmLeavingWithoutSaving() {
  const bool typed = holdsUnsavedWork();
  // Refreshed at each attempt to leave, so the base class decides on what the fields hold now.
  // Text typed and then deleted no longer counts as a change.
  hasUnsavedChanges = typed;
  if (!typed) {
    GenericCreateCollectionVC::confirmLeavingWithoutSaving();
    return;
  }
  // Save saves the key, as the form's own button does.
  QPointer<CreateTranslationKeyViewController> guard(this);
  // The alert can outlive the form, so both actions go through a QPointer that turns null when the
  // form is destroyed. Cancelling runs neither action and leaves the form as it was.
  showLeavingWithoutSavingAlert(
      *this,
      [guard](const platform::ui::AlertAction&) {
        if (guard) guard->didTapSaveAndDismissButton();
      },
      [guard](const platform::ui::AlertAction&) {
        // Closes directly; going through confirmLeavingWithoutSaving again would raise the same
        // question once more.
        if (guard) guard->closeView(guard);
      });
}

void CreateTranslationKeyViewController::configureNavigationBar() {
  addPrimaryActionButton(false, PrimaryActionType::save, false, false);
  addCloseButton(false, true, true);
}

// Subscribes to the adapter's outputs first and calls bindForm last, so whatever the form sends
// while binding already has a listener.
void CreateTranslationKeyViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  // The subscriptions live in this object's disposeBag; a strong pointer inside them would make
  // the controller keep itself alive.
  std::weak_ptr<CreateTranslationKeyViewController> weak =
      std::static_pointer_cast<CreateTranslationKeyViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  auto& adapter = *createTranslationKeyAdapter;
  auto on = bindOnMain(weak, disposeBag);
  using Self = CreateTranslationKeyViewController;
  on(adapter.errorAlert, [](Self& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  on(adapter.infoAlert, [](Self& self, const InfoAlert& a) { showInfoAlert(self, a); });
  // A late report may come after the form closed and its view went.
  on(adapter.updateTranslationCell, [](Self& self, const std::pair<ui::IndexPath, TranslationValueViewModel>& p) {
    if (!self.mainCollectionView) return;
    // The cast gives null both when there is no cell for that row and when the cell has no
    // highlightable text; the update is then skipped.
    if (auto* cell = dynamic_cast<ContainsHighlightableText*>(self.mainCollectionView->cellForItem(p.first)))
      cell->updateHighlightedText(p.second.phrase);
  });
  on(adapter.requestNewLayout, [](Self& self, bool) {
    if (self.mainCollectionView) self.mainCollectionView->invalidateLayout();
  });
  // Checked once, here: the observer has to be set before the bindings are made. Without it this
  // subscription is missing, and a created key does not close the form.
  if (entityModificationObserver) {
    adapter.entityModificationSubject.asObservable()
        .observeOn(main)
        .subscribe([weak](const EntityPayload& payload) {
          auto self = weak.lock();
          if (!self) return;
          // Copied out of the controller because the timer below calls it after the form has
          // closed and may be gone.
          auto modified = self->entityModificationObserver;
          // Told while the form is still up and before the list has the key, so the receiver must
          // cope with a key that is not listed yet.
          if (self->selectNewlyCreatedKeyObserver) self->selectNewlyCreatedKeyObserver(payload);
          // The form goes at once, by a click or by a key: the window says the key is kept.
          // On the window under the form's sheet, which stays when the sheet goes.
          QPointer<QWidget> window = self->isViewLoaded() ? self->view()->window() : nullptr;
          // Climbs from the form through its parents to the first one presented over a loaded
          // view. If the form sits in a container and the container was presented, the second pass
          // finds it. With no such controller, the form's own window is kept.
          for (ui::ViewController* vc = self.get(); vc; vc = vc->parentViewController()) {
            if (auto* under = vc->presentingViewController(); under && under->isViewLoaded()) {
              window = under->view()->window();
              break;
            }
          }
          // Comes after the search above, which needs the presenting links, and before the banner,
          // which is meant for the window that stays.
          self->closeView(self.get());
          // The window is a QPointer, so if closing destroyed it the notice is dropped. A payload
          // without a key model shows none either.
          if (const auto* key = payload.first<TranslationKeyViewModel>(); key && window) {
            platform::ui::BannerCard card;
            card.titleHidden = true;
            card.body = platform::strings::localizedFormat("key_saved_notice", {key->key.string});
            card.margin = 15;
            platform::ui::BannerPresenter::show(card, 3, window);
          }
          // The list takes the new key once this form has gone.
          QTimer::singleShot(300, qApp, [modified, payload] {
            // The timer is tied to the application object, not the form, so it still fires once
            // the form is destroyed; the observer and the payload are its own copies.
            if (modified) modified(payload);
          });
        })
        .disposed(disposeBag);
  }
  on(adapter.loadingIndicator, [](Self& self, LoadingMessage m) { self.showLoadingMessage(m); });
  on(adapter.showToolTipOnViewRelay, [](Self& self, const std::string& text) {
    // With no view in the anchor there is nothing to point at, and the text is dropped.
    if (QWidget* at = self.reportAnchor->view(); at && self.mainCollectionView)
      self.showToolTip(at, self.mainCollectionView, text, TavrineToolTip::ArrowPosition::any);
  });
  on(adapter.didIndicateToBrowseForFile, [](Self& self, const std::pair<std::vector<std::string>, std::string>& p) {
    self.browseForFiles(p.first, p.second);
  });
  on(adapter.didIndicateToDownloadFile, [](Self& self, const std::string& path) { self.saveDownloadedFile(path); });
  adapter.bindForm();
}

// Starts the save and returns without closing the form. Closing happens in configureBindings, once
// the adapter reports the new key, so a refused save leaves the form and its text in place.
void CreateTranslationKeyViewController::didTapSaveAndDismissButton() {
  // Ends editing, so the last keystroke is in the form before it is saved.
  // (A button keeps the focus: a screen reader is told of a control that loses it as if it came to it.)
  if (auto* focused = QApplication::focusWidget(); focused && view() && view()->isAncestorOf(focused) &&
                                                   !qobject_cast<QAbstractButton*>(focused))
    focused->clearFocus();
  // Held weakly: if the adapter is gone before the scheduled call runs, no key is created.
  std::weak_ptr<CreateTranslationKeyAdapter> weak = createTranslationKeyAdapter;
  genericScheduler->schedule([weak] {
    if (auto a = weak.lock()) a->didRequestToCreateOrUpdate();
  });
}

// Static, so the filter can be used without a form. A project of another kind gets an empty result
// before any path is looked at.
std::vector<DroppedFileHandle> CreateTranslationKeyViewController::readableDocuments(const std::vector<std::string>& paths,
                                                                                    ProjectKeyType keyType) {
  if (keyType != ProjectKeyType::localizableAssets) return {};
  // The qualified name is needed: inside the class, the plain name finds this two-argument member
  // and hides the free function.
  return tavrine::readableDocuments(paths);
}

void CreateTranslationKeyViewController::documentPickerDidPick(const std::vector<std::string>& paths,
                                                               const std::string& localeId) {
  // Unusable files are removed before one is chosen. Picking notes.unknownext, manual.pdf and
  // logo.png in an asset project leaves the last two, and manual.pdf is the one sent.
  const auto handles = readableDocuments(paths, createTranslationKeyAdapter->currentProject().keyType);
  if (!handles.empty()) {
    // One key holds one base document: further picks are dropped.
    std::weak_ptr<CreateTranslationKeyAdapter> weak = createTranslationKeyAdapter;
    // The handle and locale id are captured by value because this call has returned by the time
    // the scheduler runs the task.
    genericScheduler->schedule([weak, file = handles.front(), localeId] {
      if (auto a = weak.lock()) a->didReceiveFile(file, localeId, true);
    });
    return;
  }
  std::weak_ptr<CreateTranslationKeyViewController> weak =
      std::static_pointer_cast<CreateTranslationKeyViewController>(weakSelf().lock());
  // Reached when no pick was usable, whether for its type, because it could not be read or because
  // the project takes no documents; the same message covers them.
  rx::MainScheduler::instance()->schedule([weak] {
    if (auto self = weak.lock())
      showAlert(*self, localized("common_error"), localized("unsupported_import_file"), localized("common_ok"));
  });
}

void CreateTranslationKeyViewController::browseForFiles(const std::vector<std::string>&, const std::string& localeId) {
  // The types are checked once picked: the dialog offers every file.
  std::vector<std::string> paths;
  // When set, chooseFiles stands in for the system dialog, so files can be supplied without
  // opening it.
  if (chooseFiles) {
    for (const QString& p : chooseFiles()) paths.push_back(p.toStdString());
  } else {
    platform::ui::FilePickerRequest request;
    request.title = localized("title_create_key");
    request.allowsMultiple = true;
    paths = platform::ui::FilePicker::choose(view(), request);
  }
  // A cancelled dialog ends here; passing the empty list on would bring up the unsupported-file
  // alert.
  if (paths.empty()) return;
  documentPickerDidPick(paths, localeId);
}

void CreateTranslationKeyViewController::saveDownloadedFile(const std::string& path) { saveFileCopy(*this, path); }

// Cleanup hangs on both this and viewDidDisappear, so the adapter's tearDown has to bear being
// called more than once.
void CreateTranslationKeyViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  cleanUp();
}

void CreateTranslationKeyViewController::viewDidDisappear(bool animated) {
  // Here the adapter is torn down before the base class handles the disappearance, the reverse of
  // the order in viewWillDismiss.
  cleanUp();
  GenericCreateCollectionVC::viewDidDisappear(animated);
}

void CreateTranslationKeyViewController::cleanUp() { createTranslationKeyAdapter->tearDown(); }

}  // namespace tavrine
