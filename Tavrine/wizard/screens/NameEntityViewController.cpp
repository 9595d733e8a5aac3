/*
 * Asks for one name in a small form and reports it to entityNameObserver, either when the user
 * confirms or, in the filter editor, as it is typed. The adapter holds the text and fills the
 * list, while this screen picks the title and buttons by workflow and builds the payloads. The
 * workflow, presentation style and observer must be set before the views and bindings are made,
 * since they are read then and not watched. Keystroke reports arrive on the generic scheduler,
 * button reports on the caller's thread.
 */
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"

#include <QLabel>

#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// Works from the item itself and not its path. The name cell is bound to the adapter so that edits
// reach it; the footer is only shown.
void bindNameEntityCell(const std::shared_ptr<NameEntityAdapter>& self, platform::ui::CollectionViewCell& cell,
                        const platform::ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityNameCCell>(self), shown<FooterCCell>());
}

}  // namespace

NameEntityViewController::NameEntityViewController(std::shared_ptr<NameEntityAdapter> adapter,
                                                   platform::rx::SchedulerPtr genericScheduler)
    : GenericCreateCollectionVC(std::move(genericScheduler)), nameEntityAdapter(std::move(adapter)) {
  createEntityAdapter = nameEntityAdapter;
}

// The name is read from the adapter at the moment of the call, so a payload built late carries the
// newest text.
EntityPayload NameEntityViewController::forwardPayload() const {
  EntityPayload payload;
  payload.data = {ui::AnyHashable(nameEntityAdapter->formEntityName())};
  payload.entityType = EntityType::notAnEntity;
  payload.wizardStep = wizardStep();
  payload.navigationIntent = NavigationIntent::goForward;
  payload.transactionMode = TransactionMode::createOrUpdate;
  return payload;
}

// The wizards read a back payload by its intent alone.
EntityPayload NameEntityViewController::backPayload() const {
  EntityPayload payload;
  payload.entityType = EntityType::exportTemplate;
  payload.wizardStep = wizardStep();
  payload.navigationIntent = NavigationIntent::goBack;
  payload.transactionMode = TransactionMode::createOrUpdate;
  return payload;
}

void NameEntityViewController::setupViews() {
  // The base class sets up first, because the steps below work on the list, title view and bars
  // they find already in place.
  GenericCreateCollectionVC::setupViews();
  configureCollectionView();
  configureTitleAndButtons();
}

void NameEntityViewController::configureCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  list->setObjectName(QStringLiteral("nameEntityForm"));
  list->registerCell("EntityNameCCell", [] { return loadCellFromNib<EntityNameCCell>(); });
  list->registerCell("FooterCCell", [] { return loadCellFromNib<FooterCCell>(); });
  list->setCellProvider(makeCellProvider(std::weak_ptr<NameEntityAdapter>(nameEntityAdapter), bindNameEntityCell));
  // The rows are a text field and a footer, so there is nothing to select. Both the flag and the
  // callback say no.
  list->allowsSelection = false;
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    return rowLayout(static_cast<NameEntitySection>(section));
  });
  // The list is attached to the source before the adapter gets it, so whatever rows the adapter
  // applies reach a connected list.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  nameEntityAdapter->setDataSource(source);
}

void NameEntityViewController::configureTitleAndButtons() {
  // Two workflows have titles of their own, and any other falls back to the member name title.
  const char* titleKey = workflow == ViewWorkflow::filterCreation           ? "filter_name_placeholder"
                         : workflow == ViewWorkflow::exportTemplateCreation ? "template_name"
                                                                            : "member_name_placeholder";
  setTitle(localized(titleKey));
  if (macTitleView) macTitleView->setText(QString::fromStdString(title()));
  auto hideBottomBar = [this] {
    // The bar may be absent, in which case there is nothing to hide.
    if (macStyleBottomBar) macStyleBottomBar->hide();
  };
  switch (workflow) {
    case ViewWorkflow::filterCreation:
      // Outside a navigation stack the filter editor is part of another view and reports each
      // keystroke, so it needs neither a back button nor a bottom bar. Only the split-view detail
      // also clears the bar items on the right.
      if (presentationStyle != ViewControllerPresentation::viaNavigationStack) {
        navigationItem().setHidesBackButton(true);
        if (presentationStyle == ViewControllerPresentation::asSplitViewDetail)
          navigationItem().setRightBarButtonItems({});
        hideBottomBar();
      } else if (runningInMac) {
        addPrimaryActionButton(true, PrimaryActionType::save, false, true);
        addCloseButton(false, true, true);
      } else {
        addPrimaryActionButton(true, PrimaryActionType::done, false, true);
        navigationItem().setHidesBackButton(true);
      }
      break;
    case ViewWorkflow::taskCreation:
    case ViewWorkflow::exportTemplateCreation:
      addCloseButton(false, true, true);
      // A task is saved from here, while a template has further steps and gets Next.
      addPrimaryActionButton(false,
                             workflow == ViewWorkflow::taskCreation ? PrimaryActionType::save : PrimaryActionType::next,
                             false, false);
      break;
    // Workflows without buttons of their own lose the bar altogether.
    default:
      hideBottomBar();
      break;
  }
}

void NameEntityViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  // Checked once, at binding time: an observer set later would still hear the buttons but no
  // keystrokes.
  if (workflow == ViewWorkflow::filterCreation && entityNameObserver) {
    // The filter editor takes the name while it is typed.
    auto weak = std::weak_ptr<NameEntityViewController>(
        std::static_pointer_cast<NameEntityViewController>(weakSelf().lock()));
    nameEntityAdapter->entityNameRelay.asObservable()
        .observeOn(genericScheduler)
        .subscribe([weak](const std::string&) {
          auto self = weak.lock();
          if (self && self->entityNameObserver) self->entityNameObserver(self->forwardPayload());
        })
        .disposed(disposeBag);
  }
  // Binding the form comes after the subscription above, so that changes made while binding are
  // heard too.
  nameEntityAdapter->bindForm();
}

void NameEntityViewController::didSelectDone() {
  if (entityNameObserver) entityNameObserver(forwardPayload());
}

void NameEntityViewController::didSelectBack() {
  // Leaving needs no valid name, and the text typed so far is not sent.
  if (entityNameObserver) entityNameObserver(backPayload());
}

}  // namespace tavrine
