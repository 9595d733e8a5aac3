/*
 * Draws the key editor's form in a collection view and carries messages between its rows and the
 * adapter that holds the form. The view gets its cells and layouts from providers set up once,
 * while the adapter fills the data source they share. Edits go from the cells to the adapter as
 * delegate calls; its answers come back through relays bound in configureBindings, which show
 * alerts, pickers, tooltips or a changed row. The adapter is told to load after those relays are
 * bound. On dismissal the bindings are cut first, and the last edits are then collected and handed
 * on directly.
 */
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QGuiApplication>
#include <set>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "Tavrine/ui_kit/forms/FocusRow.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"
#include "Tavrine/modules/keyeditor/screens/LocalizableAssetCell.h"
#include "Tavrine/modules/keyeditor/adapters/StatusListAdapter.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"
#include "Tavrine/modules/keylist/screens/KeyFormCells.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateKeyLayout.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/settings/screens/FeatureCell.h"
#include "Tavrine/milestones/screens/MilestoneCell.h"
#include "Tavrine/settings/screens/PlatformCell.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;
using S = UpdateTranslationSection;

namespace {

QString updateTranslationKeyViewControllerQs(const std::string& s) { return QString::fromStdString(s); }

// A row kind the screen does not draw.
class EmptyRow : public BaseCollectionViewCell {
 public:
  void buildLayout() { drawsSelection = false; }
};

// The add rows of the form report to the adapter's own add request.
class AddRowRelay : public AddAnotherDelegate {
 public:
  explicit AddRowRelay(std::weak_ptr<UpdateTranslationKeyAdapter> adapter) : adapter_(std::move(adapter)) {}
  // Just the type is passed on; the row and the widget are dropped because the adapter's request
  // needs neither. A tap that comes after the adapter has gone does nothing.
  void didRequestToAddAnother(EntityType type, const std::optional<ui::IndexPath>&, QWidget*) override {
    if (auto a = adapter_.lock()) a->didRequestToAddAnother(type);
  }

 private:
  std::weak_ptr<UpdateTranslationKeyAdapter> adapter_;
};

// A record card of the key, in its row's state.
template <class Cell, class Model>
auto cardBinding(const std::shared_ptr<UpdateTranslationKeyAdapter>& me, const UpdateKeyRowState& row) {
  // The lambda borrows me and row by reference, so the binding must be used up before the caller
  // returns and must not be stored.
  return cellBinding<Cell, Model>([&me, &row](Cell& c, const Model& m) {
    c.configure(m, row.cardState, delegateOf<EntityInteractionDelegate2>(me));
  });
}

template <class Model>
auto addRowBinding(const std::shared_ptr<AddRowRelay>& relay) {
  // The three kinds of add item share one cell class, so each needs its own binding by model type.
  // The relay is borrowed here, but configure receives it as a shared pointer.
  return cellBinding<MiniAddAnotherCell, Model>([&relay](MiniAddAnotherCell& c, const Model& m) { c.configure(m, relay); });
}

// The form's cells by kind, each shown with its row's item and what the adapter
// decided for the row; the add rows report through the screen's relay.
void bindUpdateKeyCell(const std::shared_ptr<UpdateTranslationKeyAdapter>& me, ui::CollectionViewCell& cell,
                       const ui::AnyHashable& item, const CellPlace& place, const std::shared_ptr<AddRowRelay>& addRows,
                       const std::shared_ptr<ReportAnchor>& anchor) {
  using A = UpdateTranslationKeyAdapter;
  // Read once per drawn cell, so the key id, plural flag, key status and card state used below
  // belong to the same moment of the form.
  const UpdateKeyRowState row = me->rowState(item);
  configureBoundCell(
      cell, item,
      cellBinding<SeparatorCCell>([](SeparatorCCell& c) { c.setSeparatorAlignment(SeparatorAlignment::verticalCenter); }),
      cellBinding<TranslationKeyNameCell, TranslationKeyIdViewModel>([&](TranslationKeyNameCell& c, const auto& m) {
        c.configure(m, delegateOf<EntityNameDelegate>(me), delegateOf<CopyToClipboardDelegate>(me));
      }),
      cellBinding<TranslationValueCell, TranslationAndItsState>([&](TranslationValueCell& c, const auto& m) {
        // Whether a value leads its variant depends on the row above it in the same section. Row 3
        // is compared with the item at row 2; row 0 has nothing above and passes an empty
        // optional.
        std::optional<ui::AnyHashable> above;
        if (place.path.item > 0) above = place.view.itemIdentifier({place.path.section, place.path.item - 1});
        c.configure(row.keyId, m.translation, row.isPlural, m.state, delegateOf<TranslationValueChangedDelegate>(me),
                    delegateOf<TranslationStatusChangedDelegate>(me), A::valueRowLeadsItsVariant(m.translation, above));
        // Cells and screen share one anchor. The cell gets it here, and the screen later reads its
        // view() to place the status popover or a tooltip by the row that reported.
        c.reportAnchor = anchor;
      }),
      cellBinding<LocalizableAssetCell, TranslationAndItsState>([&](LocalizableAssetCell& c, const auto& m) {
        c.configure(row.keyId, m.translation, true, row.keyStatus, delegateOf<LocalizableContentReceivingDelegate>(me),
                    delegateOf<TranslationStatusChangedDelegate>(me));
        c.reportAnchor = anchor;
      }),
      boundTo<TranslationDescriptionCell, TranslationDescriptionViewModel, TranslationDescriptionChangedDelegate>(me),
      boundTo<PluralSettingCell, PluralSettingsViewModel, PluralSettingDelegate>(me),
      cardBinding<PlatformCell, PlatformViewModel>(me, row), cardBinding<TagCell, TagViewModel>(me, row),
      boundTo<CharacterLimitCell, CharacterLimitViewModel, CharacterLimitDelegate>(me),
      cardBinding<FeatureCell, FeatureViewModel>(me, row), cardBinding<MilestoneCell, MilestoneViewModel>(me, row),
      boundTo<HeaderCCell>(me),  // and the padded one
      boundTo<AutoTranslateCell, MachineTranslationProvider, AutoTranslateDelegate>(me),
      boundTo<RadioButtonCCell, StatefulCapitalizationOption, IdentifiableOptionWithNameDelegate>(me),
      boundTo<EntityDeleteCCell>(me),
      addRowBinding<AddAnotherViewModel>(addRows), addRowBinding<CreateNewViewModel>(addRows),
      addRowBinding<ReplaceEntityViewModel>(addRows),
      cellBinding<FooterCCell, FooterViewModel>([&](FooterCCell& c, const FooterViewModel& m) {
        c.configure(m, {}, delegateOf<CopyToClipboardDelegate>(me));
      }),
      cellBinding<KeySegmentCell>([&](KeySegmentCell& c) { c.delegate = delegateOf<UpdateKeyPageDelegate>(me); }),
      cellBinding<CustomAttributesCell, CustomAttributesViewModel>([&](CustomAttributesCell& c, const auto& m) {
        c.configure(m, delegateOf<CustomAttributesDelegate>(me));
        c.reportAnchor = anchor;
      }),
      asBuilt<CustomAttributesHeaderCell>(), asBuilt<EmptyRow>());
}

// The name a record card or an add row shows.
std::string cardText(const ui::AnyHashable& item) {
  // The order of the tests does not matter, since an item holds one type. An item of any other
  // type gives an empty text, which asks for no extra width in the layout provider.
  if (const auto* p = item.as<PlatformViewModel>()) return p->name;
  if (const auto* t = item.as<TagViewModel>()) return t->name;
  if (const auto* f = item.as<FeatureViewModel>()) return f->name;
  if (const auto* m = item.as<MilestoneViewModel>()) return m->displayName();
  if (const auto* a = item.as<AddAnotherViewModel>()) return a->addNewEntityTitle;
  if (const auto* c = item.as<CreateNewViewModel>()) return c->addNewEntityTitle;
  if (const auto* r = item.as<ReplaceEntityViewModel>()) return r->addNewEntityTitle;
  return {};
}

template <typename Cell>
void registerUpdateKeyCell(ui::CollectionView& view, const char* id) {
  // The id is the name under which the view looks up a cell kind, so it must equal the reuse
  // identifier the adapter gives for the row.
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

}  // namespace

UpdateTranslationKeyViewController::UpdateTranslationKeyViewController(rx::SchedulerPtr genericScheduler,
                                                                       std::shared_ptr<UpdateTranslationKeyAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "UpdateTranslationKeyViewController"),
      updateKeyAdapter(std::move(adapter)) {
  nonSpecializedAdapter = updateKeyAdapter;
}

UpdateTranslationKeyViewController::~UpdateTranslationKeyViewController() = default;

// Runs work later on the adapter's scheduler and drops it if the adapter has gone by then. Work
// must own what it uses, because the caller may have returned: browseForFiles captures the file
// and the locale by value for this reason.
void UpdateTranslationKeyViewController::onGeneric(std::function<void(UpdateTranslationKeyAdapter&)> work) {
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = updateKeyAdapter;
  updateKeyAdapter->services.genericScheduler->schedule([weak, work = std::move(work)] {
    if (auto adapter = weak.lock()) work(*adapter);
  });
}

void UpdateTranslationKeyViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainView = new ui::CollectionView(root);
  mainView->tabReachesEveryItem = true;
  mainView->setObjectName("updateKeyForm");
  mainView->setAccessibleName(QString::fromStdString(localized("title_key")));
  mainView->setFrameShape(QFrame::NoFrame);
  mainCollectionView = mainView;
  layout->addWidget(mainView);
  setView(root);
}

void UpdateTranslationKeyViewController::setupViews() {
  configureCollectionView();
  QPointer<QWidget> guard(view());
  std::weak_ptr<BaseViewController> weak = weakSelf();
  // The view is the connection's context, so the connection ends with the view. Any state but
  // active counts, so switching to another application already triggers the autosave, not just
  // hiding or suspending this one.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, view(), [weak](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive)
      if (auto self = std::static_pointer_cast<UpdateTranslationKeyViewController>(weak.lock())) self->appWillGoToBackground();
  });
}

void UpdateTranslationKeyViewController::configureCollectionView() {
  ui::CollectionView& list = *mainView;
  registerUpdateKeyCell<TranslationKeyNameCell>(list, "TranslationKeyNameCell");
  registerUpdateKeyCell<KeySegmentCell>(list, "KeySegmentCell");
  registerUpdateKeyCell<TranslationDescriptionCell>(list, "TranslationDescriptionCell");
  registerUpdateKeyCell<PluralSettingCell>(list, "PluralSettingCell");
  registerUpdateKeyCell<CharacterLimitCell>(list, "CharacterLimitCell");
  registerUpdateKeyCell<AutoTranslateCell>(list, "AutoTranslateCell");
  registerUpdateKeyCell<CustomAttributesCell>(list, "CustomAttributesCell");
  registerUpdateKeyCell<CustomAttributesHeaderCell>(list, "CustomAttributesHeaderCell");
  registerUpdateKeyCell<TranslationValueCell>(list, "TranslationValueCell");
  registerUpdateKeyCell<LocalizableAssetCell>(list, "LocalizableAssetCell");
  registerUpdateKeyCell<HeaderCCell>(list, "HeaderCCell");
  registerUpdateKeyCell<PaddedHeaderCCell>(list, "PaddedHeaderCCell");
  registerUpdateKeyCell<SeparatorCCell>(list, "SeparatorCCell");
  registerUpdateKeyCell<FooterCCell>(list, "FooterCCell");
  registerUpdateKeyCell<EntityDeleteCCell>(list, "EntityDeleteCCell");
  registerUpdateKeyCell<MiniAddAnotherCell>(list, "MiniAddAnotherCell");
  registerUpdateKeyCell<PlatformCell>(list, "PlatformCell");
  registerUpdateKeyCell<TagCell>(list, "TagCell");
  registerUpdateKeyCell<FeatureCell>(list, "FeatureCell");
  registerUpdateKeyCell<MilestoneCell>(list, "MilestoneCell");
  registerUpdateKeyCell<RadioButtonCCell>(list, "RadioButtonCCell");
  // A row of no section the form knows (no reuse identifier) draws nothing.
  registerUpdateKeyCell<EmptyRow>(list, "");
  // The providers below are stored in the list, so they hold the adapter weakly; a strong pointer
  // would keep the form alive for as long as the list.
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = updateKeyAdapter;
  auto addRows = std::make_shared<AddRowRelay>(weak);
  // Copied so that the provider can hand the anchor to cells without capturing the screen.
  auto anchor = reportAnchor;
  // The cell is kept for its item while it stays: the adapter names the cell and its
  // item by the drawn row, whatever the form holds by now.
  list.setCellProvider(makeCellProvider(weak, [addRows, anchor](const auto& me, ui::CollectionViewCell& cell,
                                                                const ui::AnyHashable& item, const CellPlace& place) {
    bindUpdateKeyCell(me, cell, item, place, addRows, anchor);
  }));
  QPointer<ui::CollectionView> shown = mainView;
  // The page is read on each call, not captured, so a page change takes effect as soon as the
  // layout is invalidated. The list is held by a QPointer because the lambda is stored inside the
  // list itself.
  list.setLayoutProvider([weak, shown](int section, const ui::AnyHashable&) {
    // A section number the form does not know is laid out as the delete section, including the
    // extra room added under that one below.
    const auto s = updateTranslationSectionFromRaw(section).value_or(S::deleteTranslationKey);
    auto layout = updateKeySectionLayout(s, updateTranslationSectionCurrentPage().load());
    // The record cards and their add rows are as wide as their widest name.
    auto adapter = weak.lock();
    if (shown && adapter &&
        (s == S::platforms || s == S::tags || s == S::features || s == S::milestone || s == S::customAttributeAddAnother))
      widenTilesToText(layout, *shown, shown->numberOfItems(section), [&](int item) {
        // The identifier in the list tells which row it is; the adapter is asked for the item the
        // row shows, whose name may be newer. A row without an identifier counts as empty text.
        const ui::IndexPath path{section, item};
        const auto id = shown->itemIdentifier(path);
        return id ? cardText(adapter->cellItem(path, *id)) : std::string();
      });
    // Room under the last row.
    if (s == S::deleteTranslationKey) layout.contentInsets.bottom += scaledPoints(150);
    return layout;
  });
  // The view does not select rows on a click. Cells report taps to the adapter, and its answer
  // comes back through applyCellSelection, which sets the selection from code.
  list.allowsSelection = false;
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  // The view and the adapter now share one data source: what the adapter puts in it is what the
  // view draws, until viewWillDismiss takes it away from the adapter.
  updateKeyAdapter->setDataSource(source);
}

void UpdateTranslationKeyViewController::configureBindings() {
  BaseViewController::configureBindings();
  // Held weakly by the subscriptions, because they live in the screen's own disposeBag; a strong
  // pointer there would form a cycle and keep the screen alive.
  std::weak_ptr<UpdateTranslationKeyViewController> weak =
      std::static_pointer_cast<UpdateTranslationKeyViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  auto& adapter = *updateKeyAdapter;
  // Each handler bound through on() gets the living screen as its first argument and runs on the
  // main thread, so it may touch widgets directly.
  auto on = bindOnMain(weak, disposeBag);
  using Self = UpdateTranslationKeyViewController;

  std::weak_ptr<UpdateTranslationKeyAdapter> form = updateKeyAdapter;
  // The flag says whether the user is leaving; appWillGoToBackground sends true. It is passed on
  // at once on the sender's thread, without a scheduler in between.
  willUserChangeContext.asObservable()
      .subscribe([form](bool leaving) {
        if (auto a = form.lock()) a->autoSaveKeyRelay.onNext(leaving);
      })
      .disposed(disposeBag);
  // The observer is tested and copied at this moment, so it has to be set before the bindings are
  // made; one assigned later is not heard. It is called on genericScheduler, so it must not touch
  // widgets.
  if (jobCompletedObserver) {
    auto observer = jobCompletedObserver;
    adapter.completeTaskJobRelay.asObservable()
        .observeOn(genericScheduler)
        .subscribe([observer](const TaskJobViewModel& job) { observer(job); })
        .disposed(disposeBag);
  }
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  on(adapter.infoAlert, [](Self& self, const InfoAlert& a) { showInfoAlert(self, a); });
  on(adapter.doNotWarnMeAlert, [](Self& self, const DoNotWarnMeAlertPayload& p) { showDoNotWarnMeAlert(self, p); });
  on(adapter.loadingRelay, [](Self& self, const LoadingMessage& m) { self.showLoadingMessage(m); });
  on(adapter.updateTranslationCell, [](Self& self, const std::pair<ui::IndexPath, TranslationValueViewModel>& p) {
    self.refreshValueText(p.first, p.second);
  });
  // The same rule of setting it beforehand applies here, but this observer is called on the main
  // thread. After dismissal this subscription is gone and viewWillDismiss calls the observer
  // itself.
  if (entityModificationObserver) {
    auto observer = entityModificationObserver;
    adapter.entityModificationSubject.asObservable()
        .observeOn(main)
        .subscribe([observer](const EntityPayload& payload) { observer(payload); })
        .disposed(disposeBag);
  }
  on(adapter.scrollToTopRelay, [](Self& self, bool) {
    if (self.mainView) self.mainView->verticalScrollBar()->setValue(0);
  });
  // The relay carries the value but not the row's widget, so the popover takes its place from the
  // anchor; with no view there it falls back to the form.
  on(adapter.didIndicateToChangeTranslationStatus, [](Self& self, const TranslationValueViewModel& value) {
    self.presentStatusSelection(value, self.reportAnchor->view());
  });
  on(adapter.requestNewLayout, [](Self& self, bool) {
    if (self.mainView) self.mainView->invalidateLayout();
  });
  on(adapter.needsNewLayout, [](Self& self, bool) {
    if (self.mainView) self.mainView->invalidateLayout();
  });
  on(adapter.focusCustomAttributeRelay, [](Self& self, const std::string& id) {
    if (!self.mainView) return;
    // The row is found by the attribute's id rather than by an index, which could have shifted
    // between the request and this turn of the main thread.
    focusFirstFieldOfRow(*self.mainView, static_cast<int>(UpdateTranslationSection::customAttributes),
                         [&id](const ui::AnyHashable& item) {
                           const auto* attribute = item.as<CustomAttributesViewModel>();
                           return attribute && attribute->id == id;
                         });
  });
  on(adapter.addAnotherEntityRelay, [](Self& self, EntityType type) { self.presentEntityPicker(type); });
  on(adapter.didIndicateToDeleteKey, [](Self& self, const EntityPayload& p) { self.confirmKeyDeletion(p); });
  on(adapter.cellSelectionSubject, [](Self& self, const CellSelection& s) { self.applyCellSelection(s); });
  // Bound by hand because equal updates in a row are dropped before the hop to the main thread: A,
  // A, B reaches the form as A, B. This spares the form a new layout for a state it already shows.
  adapter.notificationUpdateRelay.asObservable()
      .distinctUntilChanged()
      .observeOn(main)
      .subscribe([weak](const TranslationNotificationUpdatePath& update) {
        if (auto self = weak.lock()) self->applyTranslationNotificationUpdate(update);
      })
      .disposed(disposeBag);
  on(adapter.snackbarMessage, [](Self& self, const std::string& text) { self.showCopiedToast(text); });
  on(adapter.pasteboardText, [](Self&, const std::string& text) { ui::Pasteboard::setString(text); });
  on(adapter.displayDescriptionRelay, [](Self& self, const std::pair<std::string, ViewRect>& d) {
    self.presentFreeFormText(d.first, self.reportAnchor->view(), d.second);
  });
  // Only the second of the pair, the locale id, is used; the list of strings does not narrow the
  // file dialog.
  on(adapter.didIndicateToBrowseForFile, [](Self& self, const std::pair<std::vector<std::string>, std::string>& p) {
    self.browseForFiles(p.second);
  });
  on(adapter.didIndicateToDownloadFile, [](Self& self, const std::string& path) { self.exportFile(path); });
  on(adapter.didIndicateToOpenFile, [](Self& self, const LocalizableContentViewModel& content) { self.openStoredFile(content); });
  // Cloning follows the key's own lock: any status other than interactionEnabled turns the button
  // off.
  on(adapter.keyInteractionStatusRelay, [](Self& self, UserInteractionStatus status) {
    if (self.enableCloneButtonObserver) self.enableCloneButtonObserver(status == UserInteractionStatus::interactionEnabled);
  });
  // Without a reporting widget there is nothing to point at, so the text is dropped rather than
  // shown at an arbitrary place.
  on(adapter.showToolTipOnViewRelay, [](Self& self, const std::string& text) {
    if (QWidget* at = self.reportAnchor->view(); at && self.mainView)
      self.showToolTip(at, self.mainView, text, TavrineToolTip::ArrowPosition::any);
  });
  // Handled on genericScheduler, not the main thread, so updateScreenshotFlag has to stay with the
  // adapter and leave the widgets alone.
  keyAndScreenshotCountSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const KeyAndScreenshotCount& count) {
        if (auto self = weak.lock()) self->updateScreenshotFlag(count);
      })
      .disposed(disposeBag);

  // The form loads once the screen listens.
  onGeneric([](UpdateTranslationKeyAdapter& a) { a.configureBindings(); });
}

// Puts the newly highlighted text into the existing cell instead of reloading the row. If the view
// returns no cell, or one of another kind, the cast gives null and the update is skipped.
void UpdateTranslationKeyViewController::refreshValueText(ui::IndexPath path, const TranslationValueViewModel& value) {
  if (!mainView) return;
  if (auto* cell = dynamic_cast<ContainsHighlightableText*>(mainView->cellForItem(path)))
    cell->updateHighlightedText(value.phrase);
}

void UpdateTranslationKeyViewController::applyTranslationNotificationUpdate(const TranslationNotificationUpdatePath& update) {
  if (!mainView) return;
  auto* cell = dynamic_cast<TranslationValueCell*>(
      mainView->cellForItem({static_cast<int>(update.section), static_cast<int>(update.row)}));
  // Sent before the form moved to another key: the row shows that key's value now.
  if (!cell || cell->_key != update.keyId) return;
  cell->updateState(update.newState);
  // A notice that appears or goes changes the row's height.
  mainView->invalidateLayout();
}

// The view's selection and the cell's own look are two states and are changed together here. A
// cell that is not a SelectableCell gets the first alone.
void UpdateTranslationKeyViewController::applyCellSelection(const CellSelection& selection) {
  if (!mainView) return;
  // The row shows its state itself (the radio of a capitalisation option).
  auto* cell = dynamic_cast<SelectableCell*>(mainView->cellForItem(selection.indexPath));
  if (selection.selected) {
    mainView->selectItem(selection.indexPath);
    if (cell) cell->selectCell();
  } else {
    mainView->deselectItem(selection.indexPath);
    if (cell) cell->deselectCell();
  }
}

// Collects the ids already linked to the key and opens the picker made for that type. With tags a
// and b on the form, the tag factory receives {a, b}. Types without a picker of their own return
// before anything is shown.
void UpdateTranslationKeyViewController::presentEntityPicker(EntityType type) {
  const KeyFormFields fields = updateKeyAdapter->formFields();
  std::set<std::string> linked;
  auto idsOf = [&linked](const auto& list) {
    for (const auto& e : list) linked.insert(e.id);
  };
  PickerFactory* factory = nullptr;
  switch (type) {
    case EntityType::feature: factory = &manageFeaturesVCFactory; idsOf(fields.formFeatures); break;
    case EntityType::milestone: factory = &manageMilestonesVCFactory; idsOf(fields.formMilestones); break;
    case EntityType::platform: factory = &managePlatformVCFactory; idsOf(fields.formPlatforms); break;
    case EntityType::tag: factory = &manageTagsVCFactory; idsOf(fields.formTags); break;
    default: return;
  }
  // The factories are supplied from outside and may be unset, and a factory may also return no
  // picker; both cases end quietly without a sheet.
  if (!*factory) return;
  std::weak_ptr<UpdateTranslationKeyAdapter> form = updateKeyAdapter;
  // The choice goes straight to the form's entitySelectionSubject, the same way a chosen status
  // does, so the adapter handles both in one place.
  auto picker = (*factory)(linked, [form](const EntityPayload& payload) {
    if (auto a = form.lock()) a->entitySelectionSubject.onNext(payload);
  });
  if (!picker) return;
  entityPicker = picker;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The picker may outlive this screen, so it holds the screen weakly. The dismissal is passed on
  // through the subject, where whoever follows connected screens can hear it.
  picker->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = std::dynamic_pointer_cast<BaseViewController>(weak.lock()))
      self->connectedViewDismissedSubject.onNext(screen);
  };
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  navigation->preferredContentSize = QSize(591, 444);
  present(navigation, true);
}

// Opens the status list for one value as a popover at sourceView, or at the whole form if that is
// null. The current status is passed along, or nothing if the value has none.
void UpdateTranslationKeyViewController::presentStatusSelection(const TranslationValueViewModel& value, QWidget* sourceView) {
  auto adapter = std::make_shared<StatusListAdapter>(genericScheduler, updateKeyAdapter->services.networkScheduler);
  auto picker = std::make_shared<StatusListViewController>(genericScheduler, adapter);
  std::weak_ptr<UpdateTranslationKeyAdapter> form = updateKeyAdapter;
  QPointer<ui::CollectionView> list = mainView;
  // Copied because the observer runs long after the value reference passed to this method has
  // ended.
  const std::string valueId = value.id();
  picker->translationStatusSelectionObserver = [form, list, valueId](const EntityPayload& payload) {
    // The row shows the status before the picker gives the keyboard back to its button.
    if (list) {
      // Stays empty when the payload holds no status, and an empty choice shows the row without
      // one. If there were several, the last would win.
      std::optional<StatusViewModel> chosen;
      for (const auto& item : payload.data)
        if (const auto* status = item.as<StatusViewModel>()) chosen = *status;
      // Rows are matched by value id, since the form may have been reloaded while the popover was
      // open and an index could name another value. Hidden cells are passed over, as they may
      // still carry the value of an earlier configuration.
      for (auto* cell : list->findChildren<TranslationValueCell*>())
        if (cell->isVisible() && cell->_viewModel && cell->_viewModel->id() == valueId) cell->showChosenStatus(chosen);
    }
    // Sent after the row has been updated; the reload that the form's answer brings then confirms
    // what the row already shows.
    if (auto a = form.lock()) a->entitySelectionSubject.onNext(payload);
  };
  picker->statusRequester = ui::AnyHashable(value.id());
  // Taken once, so the list and the popover's height agree. Four statuses give four row heights
  // plus 2 and 40 scaled points; none leaves just the last two.
  const auto statuses = updateKeyAdapter->formStatuses();
  adapter->showStatuses(statuses, value.translationStatus ? std::optional<StatusViewModel>(*value.translationStatus) : std::nullopt);
  picker->presentationStyle = ViewControllerPresentation::asPopoverWithoutNavBar;
  picker->modalPresentationStyle = ui::PresentationStyle::popover;
  picker->popoverSourceView = sourceView ? sourceView : mainView.data();
  picker->popoverSourceRect = picker->popoverSourceView->rect();
  // One row per status, and the clear button under them.
  picker->preferredContentSize =
      QSize(scaledPoints(300), StatusTableCell::rowHeight() * static_cast<int>(statuses.size()) + 2 + scaledPoints(40));
  statusPicker = picker;
  present(picker, true);
}

void UpdateTranslationKeyViewController::browseForFiles(const std::string& localeId) {
  std::vector<std::string> paths;
  // When chooseFiles is set it replaces the system dialog, and its paths go through the same
  // checks as chosen ones.
  if (chooseFiles) {
    for (const QString& p : chooseFiles()) paths.push_back(p.toStdString());
  } else {
    platform::ui::FilePickerRequest request;
    request.title = localized("title_browse");
    request.allowsMultiple = true;
    paths = platform::ui::FilePicker::choose(view(), request);
  }
  // No usable file has two causes that are told apart below: an empty paths list means the user
  // cancelled and nothing is said, while chosen files that were all filtered out bring an alert.
  // Of several usable files the first is taken.
  const auto files = readableDocuments(paths);
  if (files.empty()) {
    if (!paths.empty()) showAlert(*this, localized("common_error"), localized("unsupported_import_file"), localized("common_ok"));
    return;
  }
  // One language holds one file.
  onGeneric([file = files.front(), localeId](UpdateTranslationKeyAdapter& a) { a.didReceiveFile(file, localeId, true); });
}

void UpdateTranslationKeyViewController::exportFile(const std::string& path) { saveFileCopy(*this, path); }

void UpdateTranslationKeyViewController::openStoredFile(const LocalizableContentViewModel& content) {
  // A content can have no local path yet, or one whose file has since been removed; both end in
  // the download error instead of handing the system a dead path.
  if (content.localUrl && QFileInfo::exists(updateTranslationKeyViewControllerQs(*content.localUrl))) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(updateTranslationKeyViewControllerQs(*content.localUrl)));
    return;
  }
  showErrorAlert(*this, std::make_exception_ptr(TavrineError::errorWhileDownloadingData()));
}

// The place of the tap is not used: the text appears as an alert of the screen, not as a popover
// at the row.
void UpdateTranslationKeyViewController::presentFreeFormText(const std::string& text, QWidget*, ViewRect) {
  InfoAlert alert;
  alert.message = text;
  showInfoAlert(*this, alert);
}

// Asks first and deletes nothing itself: once confirmed, the payload goes to
// entityModificationObserver, which has to carry out the deletion. If the screen is gone when the
// answer comes, the deletion is dropped.
void UpdateTranslationKeyViewController::confirmKeyDeletion(const EntityPayload& payload) {
  std::weak_ptr<UpdateTranslationKeyViewController> weak =
      std::static_pointer_cast<UpdateTranslationKeyViewController>(weakSelf().lock());
  const std::string message = localizedFormat("confirm_delete_entity_description", {localized("common_key")});
  showDeleteConfirmation(*this, message, [weak, payload](const ui::AlertAction&) {
    auto self = weak.lock();
    if (!self) return;
    // The clone button is taken down before the observer is told, so it cannot be pressed for a
    // key that is being deleted. There may be no toolbar, hence the test.
    if (auto* toolbar = self->sceneToolbarController()) toolbar->removeItem(MacToolbarItem::clone, *self);
    if (self->entityModificationObserver) self->entityModificationObserver(payload);
  });
}

void UpdateTranslationKeyViewController::updateScreenshotFlag(const KeyAndScreenshotCount& count) {
  // Counts arrive on their own schedule and may belong to the key shown before; applied here they
  // would set the flag of the wrong key.
  if (count.keyId != updateKeyAdapter->formFields().formTranslationKeyId) return;
  // Only zero matters, not the number: 3 screenshots give true, 0 gives false. The flag must be
  // set before the next call, which compares the form and reports it if it changed.
  updateKeyAdapter->setFormHasScreenshots(count.numberOfScreenshots != 0);
  updateKeyAdapter->emitChangesIfModified(false);
}

// Sends true for leaving, which the binding in configureBindings passes to the adapter's autosave.
void UpdateTranslationKeyViewController::appWillGoToBackground() { willUserChangeContext.onNext(true); }

// Closes the form without losing the last edits. The steps depend on each other: typed text enters
// the form, the ordinary bindings end, the form reports what changed, and the observer is told
// last.
void UpdateTranslationKeyViewController::viewWillDismiss() {
  // Dismissal can be announced more than once; a second run would report the same last edits
  // again.
  if (dismissed_) return;
  dismissed_ = true;
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  // The value being typed is part of the form before the last check.
  if (auto* focused = QApplication::focusWidget(); focused && view()->isAncestorOf(focused)) focused->clearFocus();
  // Ends the adapter's own subscriptions, so none of them reacts to the final check below.
  updateKeyAdapter->disposeBag = rx::DisposeBag();
  // The form's last edits (a milestone picked, a chip removed) go out now: the
  // bindings that would carry them on the loop's next turn end with the screen.
  disposeBag = rx::DisposeBag();
  std::vector<EntityPayload> last;
  // Subscribed without a scheduler, so payloads land in the list while emitChangesIfModified runs.
  // With observeOn they would arrive after this method had returned.
  auto leaving = updateKeyAdapter->entityModificationSubject.asObservable().subscribe(
      [&last](const EntityPayload& payload) { last.push_back(payload); });
  updateKeyAdapter->emitChangesIfModified(false, true);
  // Must happen before the method returns, because the subscription writes to the local list by
  // reference.
  leaving.dispose();
  // From here on the adapter can no longer change the rows of a view that is going away.
  updateKeyAdapter->setDataSource(nullptr);
  // The payloads are handed over after the form is detached, so whatever the observer does in
  // response no longer meets a half-closed screen. They keep the order in which they were emitted.
  if (entityModificationObserver)
    for (const auto& payload : last) entityModificationObserver(payload);
}

// Collapsing or expanding the split view changes the width the form has, and the tile sections
// must wrap their cards anew to fit it.
void UpdateTranslationKeyViewController::didCollapseSplitView() {
  if (mainView) mainView->invalidateLayout();
}

void UpdateTranslationKeyViewController::didExpandSplitView() {
  if (mainView) mainView->invalidateLayout();
}

}  // namespace tavrine
