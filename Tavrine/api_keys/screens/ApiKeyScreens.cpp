/*
 * Runs the API key screens: the list, the form that creates or shows a key, and the sheet that
 * displays a new secret. A request from the list goes through showApiKeyForm(), which may first
 * ask about unsaved text, to openForm(), which reuses the visible form or builds one and wires its
 * observers. A creation comes back through those observers in two steps: the record goes to the
 * list's adapter, then the answer to the secret sheet. A revocation passes through an alert into
 * the same adapter subject. Adapter outputs are handled on the main scheduler, through weak
 * pointers to the screens.
 */
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"

#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Tavrine/api_keys/screens/ApiKeyCells.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// ---- the form

namespace {

// The section number is cast straight to CreateApiKeySection, so the enum's values must follow the
// order in which the form lists its sections. The first inset is 15 for the name and the scope
// title and 0 elsewhere, which sets those two apart from what surrounds them.
ui::SectionLayout apiKeyFormLayout(int section, int) {
  using S = CreateApiKeySection;
  const auto s = static_cast<S>(section);
  auto layout = rowLayout(s);
  layout.contentInsets = {(s == S::apiKeyName || s == S::selectScopeTitle) ? 15 : 0, 15, 0, 15};
  return layout;
}

void bindApiKeyFormCell(const std::shared_ptr<CreateApiKeyAdapter>& me, ui::CollectionViewCell& cell,
                        const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityNameCCell>(me), separatorBinding(), shown<FooterCCell>(),
                     boundTo<HeaderCCell>(me),
                     cellBinding<OptionWCheckmarkCell, SelectableOptionViewModel>(
                         [&](OptionWCheckmarkCell& scope, const SelectableOptionViewModel& m) {
                           // An existing key's scopes cannot change, but each is reached by Tab and heard ticked or not.
                           scope.reachedWhenReadOnly = true;
                           scope.configure(m, delegateOf<IdentifiableOptionWithNameDelegate>(me));
                         }),
                     boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me));
}

SettingsFormHooks apiKeyFormHooks(const std::shared_ptr<CreateApiKeyAdapter>& adapter) {
  auto hooks = settingsFormHooks(
      adapter, "common_add_new", "common_inspect", "common_api_key",
      [](ui::CollectionView& view) {
        registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
        registerSettingsCell<HeaderCCell>(view, "HeaderCCell");
        registerSettingsCell<OptionWCheckmarkCell>(view, "OptionWCheckmarkCell");
        registerSettingsCell<FooterCCell>(view, "FooterCCell");
        registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
        registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
        registerSettingsCell<SeparatorCCell>(view, "SeparatorCCell");
      },
      bindApiKeyFormCell, apiKeyFormLayout);
  // The screen binds the outputs itself: a creation closes it only after the answer went on.
  hooks.bindExtras = nullptr;
  return hooks;
}

}  // namespace

CreateApiKeyViewController::CreateApiKeyViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<CreateApiKeyAdapter> adapter)
    : SettingsFormViewController(std::move(genericScheduler), adapter, apiKeyFormHooks(adapter)),
      createApiKeyAdapter(std::move(adapter)) {}

// The second argument is not passed on: the base gets true whatever the caller chose, while the
// enabled state and the title go through unchanged.
void CreateApiKeyViewController::addDeleteButton(bool enabled, bool, std::optional<std::string> title) {
  SettingsFormViewController::addDeleteButton(enabled, true, std::move(title));
}

// The controller must already be owned by a shared_ptr, as the weak pointer comes from weakSelf().
// Each handler runs only while the controller lives, and its subscription belongs to disposeBag.
// The helper on() is used only inside this call, which is why it may capture this directly.
void CreateApiKeyViewController::configureBindings() {
  auto weak = std::weak_ptr<CreateApiKeyViewController>(
      std::static_pointer_cast<CreateApiKeyViewController>(weakSelf().lock()));
  auto on = [this, weak](const auto& relay, auto handler) {
    relay.asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  using Self = CreateApiKeyViewController;
  // The record first, then the answer; the form closes after both went on.
  on(createApiKeyAdapter->entityModificationRelay, [](Self& s, const EntityPayload& p) {
    // Before the list hears of the key: the stored key's form it opens must find this one stored.
    s.created_ = true;
    if (s.entityModificationObserver) s.entityModificationObserver(p);
  });
  // The answer is handed on before the form closes, so the list can present the secret first. A
  // form in the inspector does not close itself; the next form opened beside the list takes its
  // place.
  on(createApiKeyAdapter->displayPrivateKeyRelay, [](Self& s, const CreateApiKeyResponse& answer) {
    if (s.displayNewlyCreatedApiKeyObserver) s.displayNewlyCreatedApiKeyObserver(answer);
    if (s.presentationStyle != ViewControllerPresentation::asSplitViewInspector) s.closeView(&s);
  });
  on(createApiKeyAdapter->didIndicateToDeleteEntityRelay, [](Self& s, const EntityPayload& p) { s.confirmDeletion(p); });
  on(createApiKeyAdapter->loadingIndicator, [](Self& s, LoadingMessage m) { s.showLoadingMessage(m); });
  on(createApiKeyAdapter->errorAlert, [](Self& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(createApiKeyAdapter->infoAlert, [](Self& s, const InfoAlert& a) { showInfoAlert(s, a); });
  on(createApiKeyAdapter->userPermissionsRelay, [](Self& s, const PermissionAwareEntity&) { s.showTitle(); });
  // The base binds last, with the handlers above in place, so an output it sets off finds its
  // subscriber.
  SettingsFormViewController::configureBindings();
}

// Puts another key, or an empty form when there is none, into a form already on screen. created_
// goes back to false, or leaving the new content would skip the question about unsaved work. The
// purpose is set before configure(), as openForm() does for a new form.
void CreateApiKeyViewController::showKey(const std::optional<ApiKeyViewModel>& key) {
  created_ = false;
  createApiKeyAdapter->viewPurpose = key ? ViewPurpose::update : ViewPurpose::create;
  createApiKeyAdapter->configure(key, true);
  showTitle();
}

// Once the key exists the typed text is saved, so the form closes without asking; before that the
// base class handles it.
void CreateApiKeyViewController::confirmLeavingWithoutSaving() {
  if (created_) {
    closeView(this);
    return;
  }
  SettingsFormViewController::confirmLeavingWithoutSaving();
}

// ---- the secret, once

DisplayPrivateKeyViewController::DisplayPrivateKeyViewController(rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "DisplayPrivateKeyViewController") {}

// Builds the widgets without their texts, which setupViews() fills in. They hang under root, and
// the connections use root as their context, so these end when the widget tree is destroyed.
void DisplayPrivateKeyViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(scaledPoints(24), scaledPoints(24), scaledPoints(24), scaledPoints(24));
  column->setSpacing(scaledPoints(12));
  warningIcon = new QLabel(root);
  const int icon = scaledPoints(40);
  warningIcon->setPixmap(root->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(icon, icon));
  warningIcon->setAlignment(Qt::AlignHCenter);
  column->addWidget(warningIcon);
  // Shared by the title and the body; only the title is bold and 1.2 times as large, 10 points
  // becoming 12. Long translations wrap instead of widening the sheet.
  auto label = [root, column](bool bold) {
    auto* l = new TavrineLabel(root);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter);
    if (bold) {
      QFont f = l->font();
      f.setBold(true);
      f.setPointSizeF(f.pointSizeF() * 1.2);
      l->setFont(f);
    }
    column->addWidget(l);
    return l;
  };
  dialogTitle = label(true);
  dialogBody = label(false);
  column->addSpacing(scaledPoints(8));
  privateKeyLabel = new TavrineLabel(root);
  privateKeyLabel->setTextFormat(Qt::PlainText);
  column->addWidget(privateKeyLabel);
  auto* keyLine = new QHBoxLayout;
  privateKey = new QPlainTextEdit(root);
  privateKey->setReadOnly(true);
  // Set after setReadOnly(), which puts its own interaction flags in place. Selection by keyboard
  // lets the key be marked and copied without a mouse, while editing stays off.
  privateKey->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  privateKey->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  privateKey->setFixedHeight(scaledPoints(90));
  keyLine->addWidget(privateKey, 1);
  copyPrivateKeyButton = new QPushButton(root);
  copyPrivateKeyButton->setIcon(ui::symbolIcon("doc.on.clipboard"));
  copyPrivateKeyButton->setToolTip(QString::fromStdString(localized("title_copy")));
  keyLine->addWidget(copyPrivateKeyButton, 0, Qt::AlignTop);
  column->addLayout(keyLine);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  dismissButton = new TavrineButton(root);
  dismissButtonMac = new TavrineButton(root);
  dismissButtonMac->setDefault(true);
  buttons->addWidget(dismissButton);
  buttons->addWidget(dismissButtonMac);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(copyPrivateKeyButton, &QPushButton::clicked, root, [this] { didTapCopyKeyButton(); });
  for (auto* b : {dismissButton.data(), dismissButtonMac.data()})
    connect(b, &QPushButton::clicked, root, [this] { didTapISavedKeyButton(); });
  setView(root);
}

// Without an answer the box shows a notice instead of a key. The copy button tests viewModel
// itself, so it does not put that notice on the clipboard.
std::string DisplayPrivateKeyViewController::shownKeyText() const {
  return viewModel ? viewModel->completeKey() : localized("not_available");
}

void DisplayPrivateKeyViewController::setupViews() {
  BaseViewController::setupViews();
  copyPrivateKeyButton->setText(QString());
  dialogTitle->setText(QString::fromStdString(localized("key_will_be_displayed_only_once")));
  dialogBody->setText(QString::fromStdString(localized("save_api_key_in_a_safe_place")));
  privateKeyLabel->setText(QString::fromStdString(localized("title_private_key")));
  // The label stands above the key's box, out of its row: a screen reader hears it on the box.
  privateKey->setAccessibleName(privateKeyLabel->text());
  for (auto* b : {dismissButton.data(), dismissButtonMac.data()})
    b->setText(QString::fromStdString(localized("title_i_saved_the_key")));
  // The key is read once here, so viewModel must be set before the views are set up; an answer
  // assigned later would not show.
  privateKey->setPlainText(QString::fromStdString(shownKeyText()));
  // The desktop is the Mac idiom: its button alone.
  dismissButton->hide();
  setTitle(localized("title_private_key"));
}

void DisplayPrivateKeyViewController::didTapCopyKeyButton() {
  if (!viewModel) {
    showCopiedToast(localized("common_error"));
    return;
  }
  ui::Pasteboard::setString(viewModel->completeKey());
  showCopiedToast(localized("copied_to_clipboard"));
}

void DisplayPrivateKeyViewController::didTapISavedKeyButton() { dismiss(true); }

// ---- the list

namespace {

// The record state is looked up by the key's id as its row is bound, so each row's buttons follow
// the state of its own key.
void bindApiKeyRow(const std::shared_ptr<ManageApiKeysAdapter>& me, ui::CollectionViewCell& cell,
                   const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<ApiKeyCell, ApiKeyViewModel>([&](ApiKeyCell& row, const ApiKeyViewModel& key) {
                       row.configure(key, me->recordState(key.id), delegateOf<ApiKeyCellDelegate>(me));
                     }),
                     createNewBinding(me), asBuilt<ApiKeyHeaderCell>());
}

}  // namespace

ManageApiKeysViewController::ManageApiKeysViewController(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageApiKeysAdapter> adapter,
    std::function<std::shared_ptr<CreateApiKeyViewController>()> createFactory,
    std::function<std::shared_ptr<DisplayPrivateKeyViewController>()> displayFactory)
    : GenericCollectionVC(std::move(genericScheduler)),
      manageApiKeyAdapter(std::move(adapter)),
      createApiKeyVCFactory(std::move(createFactory)),
      displayPrivateKeyVCFactory(std::move(displayFactory)) {
  manageEntityAdapter = manageApiKeyAdapter;
}

void ManageApiKeysViewController::setupViews() {
  GenericCollectionVC::setupViews();
  showsItsTitleInMacToolbar = true;
  setTitle(localized("title_api_keys"));
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("ApiKeyHeaderCell", [] { return loadCellFromNib<ApiKeyHeaderCell>(); });
  list->registerCell("ApiKeyCell", [] { return loadCellFromNib<ApiKeyCell>(); });
  registerSettingsCell<CreateNewCCell>(*list, "CreateNewCCell");
  // The list stores the callbacks below, so they hold the adapter weakly and the list by a
  // QPointer, and can tell when either is gone.
  std::weak_ptr<ManageApiKeysAdapter> weak = manageApiKeyAdapter;
  list->setCellProvider(makeCellProvider(weak, bindApiKeyRow));
  QPointer<ui::CollectionView> guard(list);
  // Goes by the viewport's width at the time of layout: 560 gives rows 35 high, 559 gives 83. With
  // the list gone, the fallback of 600 picks the single-line height. Section 2 uses a card layout
  // that ignores this height.
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    const int width = guard ? guard->viewport()->width() : 600;
    // Narrow windows give a row two lines.
    const int height = width >= 560 ? 35 : 83;
    if (section == 2) return settingsCardLayout(300, 84, 15);
    return settingsRowLayout(height, false, 0);
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  manageApiKeyAdapter->dataSource = source;
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  // Nothing to choose in the rows themselves: Tab goes on into their buttons.
  list->tabReachesEveryItem = true;
  // The arrows stand on the keys and the create card, the list entered on the first of them,
  // and Return acts on it; the columns' names are read with the rows, no stop of their own.
  list->keyboardSkips = [](ui::IndexPath p) { return p.section == static_cast<int>(ManageApiKeysSection::apiKeysTitle); };
  list->didActivateItem = [guard](ui::IndexPath p) {
    if (auto* cell = guard ? guard->cellForItem(p) : nullptr) cell->pressByKeyboard();
  };
}

void ManageApiKeysViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
}

void ManageApiKeysViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto weak = std::weak_ptr<ManageApiKeysViewController>(
      std::static_pointer_cast<ManageApiKeysViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  // An empty entity is valid here and means a new key, while the revocation request below is
  // ignored without one.
  manageApiKeyAdapter->didIndicateToCreateOrEditEntity.asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityInView<ApiKeyViewModel>& e) {
        if (auto self = weak.lock()) self->showApiKeyForm(e.entity);
      })
      .disposed(disposeBag);
  manageApiKeyAdapter->didIndicateToDeleteEntity.asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityInView<ApiKeyViewModel>& e) {
        auto self = weak.lock();
        if (self && e.entity) self->confirmRevocation(*e.entity);
      })
      .disposed(disposeBag);
  manageApiKeyAdapter->infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
  // Comes after the subscriptions, so whatever bind() sets off finds them listening; the other way
  // round, an early request or alert could be lost.
  manageApiKeyAdapter->bind();
  addAddNewButton(true, false);
}

void ManageApiKeysViewController::didRequestToAddNewEntity(QObject*) { showApiKeyForm(std::nullopt); }

namespace {
// An inspection has no field to type into: its first control takes the keyboard, as the form's
// name field does for a new key, so that what it shows is heard.
void focusInspectionSoon(const std::shared_ptr<CreateApiKeyViewController>& form) {
  // The function can run after this one has returned, so it holds the view by a QPointer. It stops
  // once the view is gone, reports notShown while the view is hidden or its window inactive, and
  // leaves alone a focus already inside the form. Otherwise it tries the first stop, and asks for
  // another try when that fails.
  QPointer<QWidget> root = form->view();
  tryToFocusSoon(root, [root] {
    if (!root) return FocusTry::done;
    if (!root->isVisible() || root->window() != QApplication::activeWindow()) return FocusTry::notShown;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->isVisible() && root->isAncestorOf(focus)) return FocusTry::done;
    return focusFirstStopIn(root) ? FocusTry::done : FocusTry::again;
  });
}
}  // namespace

// Chooses between opening what was asked for before a creation, asking about unsaved text, and
// going straight to openForm(). For example, with text typed for a new key A, Inspect on key B
// raises the question. Save stores B in openOnceCreated_ and creates A; the request to open A that
// follows finds created() true, and B opens instead.
void ManageApiKeysViewController::showApiKeyForm(const std::optional<ApiKeyViewModel>& key) {
  auto open = inspectorVC.lock();
  // The stored key's form after a creation from the question's Save: the one asked for instead.
  if (openOnceCreated_ && open && open->created()) {
    openForm(*std::exchange(openOnceCreated_, std::nullopt));
    return;
  }
  openOnceCreated_.reset();
  // Typed text in the form shown is not dropped unasked; Save creates the key, then opens what was asked.
  if (open && open->isViewLoaded() && open->view()->isVisible() && !open->presentedViewController() &&
      open->holdsUnsavedWork()) {
    std::weak_ptr<ManageApiKeysViewController> weak =
        std::static_pointer_cast<ManageApiKeysViewController>(weakSelf().lock());
    std::weak_ptr<CreateApiKeyViewController> form = open;
    // Runs after this function has returned, so key is captured by value and both screens weakly.
    // openOnceCreated_ is set before the button is pressed, so that it is in place when the
    // creation succeeds and uses it, or fails and clears it.
    AlertHandler save = [weak, form, key](const ui::AlertAction&) {
      auto self = weak.lock();
      auto f = form.lock();
      if (!self || !f) return;
      self->openOnceCreated_ = key;
      f->pressDefaultButton();
    };
    if (!open->createApiKeyAdapter->validFormRelay().value().isSavable()) save = nullptr;
    // Leaving calls openForm(), not showApiKeyForm(): the unsaved text is still in the form and
    // would raise the same question again.
    showLeavingWithoutSavingAlert(*open, std::move(save), [weak, key](const ui::AlertAction&) {
      if (auto self = weak.lock()) self->openForm(key);
    });
    return;
  }
  openForm(key);
}

void ManageApiKeysViewController::openForm(const std::optional<ApiKeyViewModel>& key) {
  // A form still shown on the stack is reused; one closed (a key it created) is not, though something
  // may hold it yet. Beside the list a new form takes the old one's place: the old one's fields would
  // keep the text, and the read-only state, of what it showed before.
  if (auto open = inspectorVC.lock(); open && open->isViewLoaded() && open->view()->isVisible() &&
                                      open->presentationStyle != ViewControllerPresentation::asSplitViewInspector) {
    open->showKey(key);
    if (key) focusInspectionSoon(open);
    return;
  }
  if (!createApiKeyVCFactory) return;
  auto form = createApiKeyVCFactory();
  if (!form) return;
  auto weak = std::weak_ptr<ManageApiKeysViewController>(
      std::static_pointer_cast<ManageApiKeysViewController>(weakSelf().lock()));
  // Observers are attached before the form is configured or shown, so a creation finds them in
  // place. They hold the list screen and its adapter weakly, since the form can outlive them.
  form->displayNewlyCreatedApiKeyObserver = [weak](const CreateApiKeyResponse& answer) {
    if (auto self = weak.lock()) self->displayNewlyCreatedApiKey(answer);
  };
  // A creation that failed opens nothing later.
  form->createApiKeyAdapter->errorAlert.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](const std::exception_ptr&) {
        if (auto self = weak.lock()) self->openOnceCreated_.reset();
      })
      .disposed(disposeBag);
  std::weak_ptr<ManageApiKeysAdapter> adapter = manageApiKeyAdapter;
  form->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  form->createApiKeyAdapter->viewPurpose = key ? ViewPurpose::update : ViewPurpose::create;
  form->createApiKeyAdapter->configure(key, false);
  form->workflow = ViewWorkflow::createEntity;
  form->applyWorkflowToAdapters();
  // The form sits beside the list when the navigation controller's parent hosts panels; otherwise
  // it is pushed on the stack. The adapter is told before the form appears, because its
  // editsInInspectorOnMac() answers from this flag.
  auto* nav = navigationController();
  const bool inInspector = nav && dynamic_cast<PanelHosting*>(nav->parentViewController()) != nullptr;
  manageApiKeyAdapter->editorInInspector = inInspector;
  // Does not keep the form alive: after the form is gone, lock() gives nothing and the next
  // request builds a new one.
  inspectorVC = form;
  if (inInspector) {
    form->presentationStyle = ViewControllerPresentation::asSplitViewInspector;
    if (workflow == ViewWorkflow::manageEntity) form->inspectorCompanion = this;
    showInInspector(form, 360);
  } else {
    form->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    if (nav) nav->pushViewController(form, true);
  }
  if (key) focusInspectionSoon(form);
}

// The key arrives already marked as revoked, but nothing is saved until the destructive action
// sends it on. Cancel has no handler, so the copy is dropped and the stored key stays as it was.
// The copy is captured by value because the answer comes after this function has returned.
void ManageApiKeysViewController::confirmRevocation(const ApiKeyViewModel& revoked) {
  auto alert = std::make_shared<ui::AlertController>(localized("common_confirm_delete"),
                                                     localized("about_to_revoke_api_key"));
  alert->tintColor = ui::namedColorOr("color_primary_blue", 0x007AFF);
  alert->addAction({localized("common_cancel"), ui::AlertAction::Style::cancel, {}});
  std::weak_ptr<ManageApiKeysAdapter> adapter = manageApiKeyAdapter;
  alert->addAction({localized("title_revoke"), ui::AlertAction::Style::destructive,
                    [adapter, revoked](const ui::AlertAction&) {
                      if (auto a = adapter.lock())
                        a->entityModificationSubject.onNext(ManageApiKeysAdapter::revocationPayload(revoked));
                    }});
  present(alert, true);
}

// The answer is set before presenting, because the sheet reads it once while setting up its views.
// The list presents the sheet, not the form, since a form on the stack closes right after handing
// the answer on.
void ManageApiKeysViewController::displayNewlyCreatedApiKey(const CreateApiKeyResponse& answer) {
  if (!displayPrivateKeyVCFactory) return;
  auto sheet = displayPrivateKeyVCFactory();
  if (!sheet) return;
  sheet->viewModel = answer;
  sheet->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  present(sheet, true);
}

// After the base class has done its part, the adapter is cut off from the screen: it loses the
// data source shared with the list, and the fresh DisposeBag replaces the one holding its
// subscriptions.
void ManageApiKeysViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  manageApiKeyAdapter->dataSource = nullptr;
  manageApiKeyAdapter->tableDataSource = nullptr;
  manageApiKeyAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
