/*
 * Shows a project's export templates as a grid of cards and lets the user create, edit, pick,
 * export or delete them. The adapter holds the data: each signal from its reload relay makes the
 * controller rebuild the template cards from the adapter's sections. A card keeps its own view
 * model and passes clicks out through callbacks, which the controller sets to reach itself through
 * weak pointers. The workflow decides what a card shows and what a click does: in the integration
 * workflow it selects a template and closes the list, elsewhere it opens the wizard. loadView must
 * run before cards can be placed, and setupViews hands the workflow to the adapter before the
 * first reload.
 */
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"

#include <algorithm>

#include <set>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString templatesQs(const std::string& s) { return QString::fromStdString(s); }

int templatesScaled(double points) { return int(macIdiomScale(points)); }

// A button whose face is its layout's labels: it is as large as they need.
class CreateCardButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // QPushButton works out its hint from its own text and icon, and this button has neither.
  // Without these overrides the grid would give it the size of an empty button and squeeze the
  // labels.
  QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }
  QSize minimumSizeHint() const override {
    return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
  }
  // The labels wrap, so the card needs more height as its column narrows. Both this and
  // heightForWidth must answer from the layout, or the grid would keep one height for every width.
  bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
  int heightForWidth(int width) const override {
    return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
  }

 protected:
  // Outside a dialog a push button takes only Space; the card opens with Enter too.
  void keyPressEvent(QKeyEvent* event) override {
    // Key_Return is the main key and Key_Enter the one on the number pad. click() emits the same
    // clicked signal as the mouse, so the wizard is opened by one path only.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

void showKitIcon(QLabel* label, std::string_view name, int size) {
  const std::string asset(name);
  if (hasAssetImage(asset)) {
    // The kit draws the selection marks; every other name goes on to the catalogue.
    label->setPixmap(kitImage(asset, size));
  } else {
    // An unknown name removes the old picture, so a label that is reused never keeps the icon of
    // an earlier state. The fixed size below applies either way, so texts beside a missing icon
    // stay aligned.
    label->clear();
  }
  label->setFixedSize(size, size);
}

}  // namespace

// ---- the card

ExportTemplateCell::ExportTemplateCell(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new TavrineView(this);
  cardBackground->setObjectName("exportTemplateCard");
  cardBackground->setCornerRadius(8);
  cardBackground->setBackgroundColor(tintForPalette(QColor(0xf2, 0xf4, 0xf7)));
  cardBackground->applyStyle();
  outer->addWidget(cardBackground);
  auto* layout = new QVBoxLayout(cardBackground);
  layout->setContentsMargins(templatesScaled(14), templatesScaled(12), templatesScaled(14), templatesScaled(12));
  layout->setSpacing(templatesScaled(8));

  auto* top = new QHBoxLayout;
  templateNameLabel = new QLabel(cardBackground);
  QFont bold = templateNameLabel->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  templateNameLabel->setFont(bold);
  templateNameLabel->setWordWrap(true);
  multiPurposeButton = new QLabel(cardBackground);
  top->addWidget(templateNameLabel, 1);
  top->addWidget(multiPurposeButton, 0, Qt::AlignTop);
  layout->addLayout(top);

  auto* primary = new QHBoxLayout;
  primarySectionIcon = new QLabel(cardBackground);
  primarySectionLabel = new QLabel(cardBackground);
  primary->addWidget(primarySectionIcon);
  primary->addWidget(primarySectionLabel, 1);
  layout->addLayout(primary);

  // This row sits in a widget of its own, not in a bare layout like the primary row, so that
  // configure can hide or show it in one call.
  secondarySectionContainer = new QWidget(cardBackground);
  auto* secondary = new QHBoxLayout(secondarySectionContainer);
  secondary->setContentsMargins(0, 0, 0, 0);
  secondarySectionLabel = new QLabel(secondarySectionContainer);
  secondarySectionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(inkForPalette(QColor(0x6b, 0x6b, 0x6b)).name()));
  secondary->addWidget(secondarySectionLabel, 1);
  layout->addWidget(secondarySectionContainer);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  exportButton = new QPushButton(templatesQs(localized("title_export")), cardBackground);
  infoButton = new QToolButton(cardBackground);
  infoButton->setText("i");
  // Named, so that the focus finds the same button on a reloaded card.
  exportButton->setObjectName("exportButton");
  infoButton->setObjectName("infoButton");
  infoButton->setToolTip(templatesQs(localized("title_operation_not_allowed")));
  actions->addWidget(exportButton);
  actions->addWidget(infoButton);
  layout->addLayout(actions);
  // Both buttons start hidden, and configure shows exactly one of them, only in the manageEntity
  // workflow. In the other workflows the card has neither.
  exportButton->hide();
  infoButton->hide();

  // The callback is read at the moment of the click, so the owner may set onExport and the others
  // after the card is built.
  connect(exportButton, &QPushButton::clicked, this, [this] { send(onExport); });
  connect(infoButton, &QToolButton::clicked, this, [this] { send(onInfo); });
  setMinimumWidth(templatesScaled(240));
}

// Each action of the card goes through here. Nothing happens before configure has stored a view
// model or while the callback is unset, so callers need no checks of their own. The receiver gets
// a reference to the card's own model and must copy it to keep it longer, as the timer in
// didClickOnCard does.
void ExportTemplateCell::send(const std::function<void(const ExportTemplateViewModel&)>& to) {
  if (viewModel && to) to(*viewModel);
}

void ExportTemplateCell::configure(const ExportTemplateViewModel& t, ViewWorkflow w, bool selected,
                                   bool interaction) {
  templateNameLabel->setText(templatesQs(t.name));
  const auto delivery = t.fileDeliveryOptions.fileDelivery;
  const int icon = templatesScaled(20);
  // For variousLocalizableDocument the format is not shown: the delivery takes the primary row and
  // the second row goes. For any other format the primary row names the format and the second row
  // the delivery. Both branches set the container's visibility, so configuring a card again leaves
  // nothing over from the earlier template.
  if (t.fileFormat == SupportedExportFile::variousLocalizableDocument) {
    primarySectionLabel->setText(templatesQs(deliveryName(delivery)));
    showKitIcon(primarySectionIcon, deliveryIconName(delivery), icon);
    secondarySectionContainer->hide();
  } else {
    primarySectionLabel->setText(templatesQs(exportFormatName(t.fileFormat)));
    showKitIcon(primarySectionIcon, exportFormatIconName(t.fileFormat), icon);
    secondarySectionLabel->setText(templatesQs(deliveryName(delivery)));
    secondarySectionContainer->show();
  }
  // One label serves three uses: a selection mark, the icon_delete_reversed picture, or nothing at
  // all. Only the integration workflow looks at the selected argument.
  if (w == ViewWorkflow::integrationCreation) {
    setSelected(selected);
  } else if (w == ViewWorkflow::createLinkedEntity) {
    showKitIcon(multiPurposeButton, "icon_delete_reversed", icon);
  } else if (w == ViewWorkflow::manageEntity) {
    multiPurposeButton->clear();
    // A template delivered to a git repository cannot be exported from the card, so the info
    // button takes the place of the export button. contextMenu leaves out its export action by the
    // same test, and the two must stay in step.
    const bool git = delivery == ExportFileDelivery::gitRepository;
    exportButton->setVisible(!git);
    infoButton->setVisible(git);
  }
  viewModel = t;
  workflow = w;
  interactionEnabled = interaction;
}

void ExportTemplateCell::setSelected(bool selected) {
  showKitIcon(multiPurposeButton, selected ? "icon_selected_circle" : "icon_not_selected_circle", templatesScaled(20));
  // The property holds the same state as the picture, so the selection can be read from the widget
  // without comparing pixmaps.
  multiPurposeButton->setProperty("selected", selected);
}

// Builds a new menu on each call, with the card as its parent. The caller shows it and settles
// when it is freed; otherwise it lives as long as the card. With interaction off there is a single
// inspect entry, which runs the same onEdit callback as the edit entry.
QMenu* ExportTemplateCell::contextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("standard edit or delete menu");
  if (!interactionEnabled) {
    menu->addAction(templatesQs(localized("common_inspect")), this, [this] { send(onEdit); });
    return menu;
  }
  menu->addAction(templatesQs(localized("common_edit")), this, [this] { send(onEdit); });
  menu->addAction(templatesQs(localized("common_delete")), this, [this] { send(onDelete); });
  if (viewModel && viewModel->fileDeliveryOptions.fileDelivery != ExportFileDelivery::gitRepository) {
    menu->addAction(templatesQs(localized("export_files")), this, [this] { send(onExport); });
  }
  return menu;
}

void ExportTemplateCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) send(onSelect);
}

void ExportTemplateCell::contextMenuEvent(QContextMenuEvent* event) {
  if (workflow != ViewWorkflow::manageEntity) return;
  QMenu* menu = contextMenu();
  // popup returns at once while the menu is still open, so it cannot be deleted here. Without this
  // attribute every right click would leave another menu on the card until the card itself goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- the list

ExportTemplatesViewController::ExportTemplatesViewController(
    std::shared_ptr<ExportTemplatesAdapter> adapter,
    std::function<std::shared_ptr<CreateTemplateViewController>()> wizardFactory, platform::rx::SchedulerPtr generic)
    : BaseViewController(std::move(generic), "GenericCollectionVC"),
      manageTemplatesAdapter(std::move(adapter)),
      createTemplateVCFactory(std::move(wizardFactory)) {
  // The default opens a scene for the template. It is held as a function so that it can be
  // replaced; exportTemplate does nothing when it is empty.
  openExportWindow = [](const ExportTemplateViewModel& t) {
    SceneRouter::requestSceneSessionActivation(exportFilesActivity(t));
  };
}

void ExportTemplatesViewController::loadView() {
  auto* scroll = new QScrollArea;
  // The content follows the width of the viewport, which lets the columns share the space and the
  // labels wrap instead of making the page scroll sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page is no Tab stop (a screen reader would hear an unnamed pane): Tab and the arrows
  // go from the toolbar to the cards, which the page scrolls to.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  const int inset = templatesScaled(15);
  layout->setContentsMargins(inset, inset, inset, templatesScaled(150));
  layout->setSpacing(inset);
  // Only the empty grid is made here. reloadCards fills it, and returns at once as long as this
  // pointer is null.
  cardsLayout = new QGridLayout;
  cardsLayout->setSpacing(10);
  layout->addLayout(cardsLayout);
  layout->addStretch();
  scroll->setWidget(content);
  setView(scroll);
}

QWidget* ExportTemplatesViewController::makeCreateNewCard(const CreateNewViewModel& model) {
  // The other lists' create card (a bold title over its sentence, a plain border), kept
  // a button so that Tab reaches it and Space or Enter opens the wizard.
  auto* card = new CreateCardButton;
  card->setObjectName("createNewCard");
  card->setCursor(Qt::PointingHandCursor);
  card->setAutoDefault(false);
  const QPalette palette = QApplication::palette();
  // The rules name the card by its object name, so the border and background do not spread to the
  // labels inside it. The border grows from 1 to 2 pixels in the highlight colour to show keyboard
  // focus.
  card->setStyleSheet(QStringLiteral("#createNewCard { border: 1px solid %1; border-radius: 8px; background: %2; }"
                                     " #createNewCard:focus { border: 2px solid %3; }")
                          .arg(kitColor("color_label_border").name(), kitColor("color_card_background").name(),
                               palette.color(QPalette::Highlight).name()));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(templatesScaled(12), templatesScaled(8), templatesScaled(12), templatesScaled(8));
  auto* icon = new QLabel(card);
  icon->setFixedSize(templatesScaled(32), templatesScaled(32));
  if (hasAssetImage(model.addNewEntityIconName)) icon->setPixmap(assetImage(model.addNewEntityIconName, templatesScaled(32)));
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(templatesQs(model.addNewEntityTitle), card);
  title->setObjectName("createNewTitle");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* body = new QLabel(templatesQs(model.addNewEntityDescription), card);
  body->setObjectName("createNewBody");
  for (QLabel* label : {title, body}) {
    label->setWordWrap(true);  // a narrow column wraps them rather than cutting them off
    // The labels cover most of the button's face. Mouse events pass through them to the button, so
    // a press on the text counts as a press on the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The button has no text of its own, so a screen reader would have no name for it without this.
  card->setAccessibleName(title->text());
  texts->addWidget(title);
  texts->addWidget(body);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  // The flag is copied because the model belongs to the adapter's items, while the click may come
  // long after this call.
  const bool ephemeral = model.isEphemeral;
  // The controller must already be owned by a shared pointer when this runs. If it is not, the
  // weak pointer is empty and a click on the card does nothing.
  std::weak_ptr<ExportTemplatesViewController> weak =
      std::static_pointer_cast<ExportTemplatesViewController>(weak_from_this().lock());
  connect(card, &QPushButton::clicked, card, [weak, ephemeral] {
    if (auto self = weak.lock()) self->openTemplateWizard(std::nullopt, ephemeral);
  });
  return card;
}

void ExportTemplatesViewController::reloadCards() {
  if (!cardsLayout) return;
  // Each answer of the list rebuilds the template cards; the create cards and the
  // line stay the same widgets, and the focus goes back to the same control of the
  // same template, so that a click or Tab under way is not lost to a reload.
  QWidget* focused = QApplication::focusWidget();
  // The focus is remembered as a template id and a child's object name, not as a pointer, since
  // the focused widget is about to be deleted. An empty child name means that the card itself had
  // the focus.
  std::optional<std::string> focusedTemplate;
  QString focusedChild;
  for (const auto& cell : cards)
    if (cell && focused && cell->viewModel && (cell == focused || cell->isAncestorOf(focused))) {
      focusedTemplate = cell->viewModel->id;
      if (focused != cell) focusedChild = focused->objectName();
    }
  const std::set<QWidget*> kept{createNewCard.data(), separator.data(), exportOnceCard.data()};
  // takeAt hands over the layout item but not its widget, so deleting the item leaves the three
  // kept widgets alive for placing again. The old cards go through deleteLater, so a handler of
  // theirs that is still running does not lose its object.
  while (auto* item = cardsLayout->takeAt(0)) {
    if (item->widget() && !kept.count(item->widget())) item->widget()->deleteLater();
    delete item;
  }
  cards.clear();
  auto& adapter = *manageTemplatesAdapter;
  using X = ExportTemplatesSection;
  // Up to three cards a row; fewer templates take the whole width, since an
  // empty column would still keep its spacing and leave the cards short of
  // the rows below them.
  const int columns =
      std::clamp(static_cast<int>(adapter.sectionItems(X::currentExportTemplates).size()), 1, 3);
  int row = 0, column = 0;
  std::weak_ptr<ExportTemplatesViewController> weak =
      std::static_pointer_cast<ExportTemplatesViewController>(weak_from_this().lock());
  // Turns a function of controller and template into a card callback. The callback holds the
  // controller weakly, so a card that outlives it does nothing when clicked.
  auto call = [weak](auto f) {
    return [weak, f](const ExportTemplateViewModel& t) {
      if (auto self = weak.lock()) f(*self, t);
    };
  };
  for (const auto& item : adapter.sectionItems(X::currentExportTemplates)) {
    auto* cell = new ExportTemplateCell;
    // Every item of this section must carry an exportTemplate, as it is read without a check.
    const auto& t = *item.exportTemplate;
    // The mark comes from the adapter's activeItemIds, so a card picked before a reload is still
    // marked after it.
    cell->configure(t, adapter.workflow, adapter.activeItemIds.count(t.id) > 0, true);
    cell->onEdit = call([](ExportTemplatesViewController& s, const auto& t) { s.openTemplateWizard(t, false); });
    cell->onExport = call([](ExportTemplatesViewController& s, const auto& t) { s.exportTemplate(t); });
    cell->onDelete = call([](ExportTemplatesViewController& s, const auto& t) { s.confirmTemplateRemoval(t); });
    cell->onSelect = call([](ExportTemplatesViewController& s, const auto& t) { s.didClickOnCard(t); });
    cell->onInfo = call([](ExportTemplatesViewController& s, const auto&) {
      s.manageTemplatesAdapter->reportGitDeliveryNotAllowed();
    });
    cards.push_back(cell);
    cardsLayout->addWidget(cell, row, column);
    if (++column == columns) {
      column = 0;
      ++row;
    }
  }
  // Closes a row that is only partly filled. Five templates in three columns end with row 1 and
  // column 2, so the next free row is 2; six end with row 2 and column 0 already, and nothing is
  // added.
  if (column != 0) ++row;
  // The grid remembers stretch factors between reloads, so all three columns are set each time.
  // Going from 3 templates to 1 must put columns 1 and 2 back to 0, or they would still take a
  // share of the width.
  for (int c = 0; c < 3; ++c) cardsLayout->setColumnStretch(c, c < columns ? 1 : 0);
  // A kept widget whose section is gone goes; a section without its widget makes it.
  auto place = [&](QPointer<QWidget>& widget, bool shown, auto make, auto add) {
    if (!shown) {
      if (widget) widget->deleteLater();
      widget = nullptr;
      return;
    }
    // make runs only when the pointer is empty; on later reloads the standing widget is reused.
    // add must run every time, because the loop above has emptied the layout and the row may have
    // moved.
    if (!widget) widget = make();
    add(widget.data());
  };
  const auto& createItems = adapter.sectionItems(X::createNewExportTemplate);
  // As wide as one template card, under the first column, as the other lists place theirs.
  place(createNewCard, !createItems.empty(), [&] { return makeCreateNewCard(*createItems.front().createNew); },
        [&](QWidget* w) { cardsLayout->addWidget(w, row++, 0); });
  // Each place call that shows its widget takes the next row, so the order of the calls is the
  // order on the page. A section that is not shown uses no row and leaves no gap.
  place(separator, !adapter.sectionItems(X::separatorLine).empty(),
        [] {
          auto* line = new QFrame;
          line->setFrameShape(QFrame::HLine);
          line->setMaximumWidth(375);
          line->setStyleSheet(QStringLiteral("color: %1;").arg(inkForPalette(QColor(0xd0, 0xd0, 0xd0)).name()));
          return static_cast<QWidget*>(line);
        },
        [&](QWidget* w) { cardsLayout->addWidget(w, row++, 0, 1, columns, Qt::AlignHCenter); });
  const auto& onceItems = adapter.sectionItems(X::exportOnce);
  place(exportOnceCard, !onceItems.empty(), [&] { return makeCreateNewCard(*onceItems.front().createNew); },
        [&](QWidget* w) { cardsLayout->addWidget(w, row++, 0); });
  // This comes last because the new cards must exist first. If the template is gone, the focus is
  // left alone; if no child has the remembered name, the card itself takes it.
  if (focusedTemplate)
    for (const auto& cell : cards)
      if (cell->viewModel && cell->viewModel->id == *focusedTemplate) {
        QWidget* target = focusedChild.isEmpty() ? nullptr : cell->findChild<QWidget*>(focusedChild);
        (target ? target : static_cast<QWidget*>(cell))->setFocus(Qt::OtherFocusReason);
      }
}

void ExportTemplatesViewController::configureTitleAndButtons() {
  const auto title = localized("manage_exports_action");
  setTitle(title);
  // A plain title: a title view would not survive a screen pushed over this one.
  switch (workflow) {
    case ViewWorkflow::manageEntity:
      addCloseButton(false, true, false);
      addSyncButton();
      addAddNewButton(true, false);
      break;
    case ViewWorkflow::integrationCreation:
      addPrimaryActionButton(true, PrimaryActionType::done, false, true);
      // Off the navigation stack the back button is hidden, leaving the primary button as the way
      // on; on the stack a close button is added instead. The filterCreation case follows the same
      // rule but offers no button for a new template.
      if (presentationStyle != ViewControllerPresentation::viaNavigationStack) {
        navigationItem().setHidesBackButton(true);
      } else {
        addCloseButton(false, true, false);
      }
      addAddNewButton(true, false);
      break;
    case ViewWorkflow::filterCreation:
      addPrimaryActionButton(false, PrimaryActionType::apply, false, true);
      if (presentationStyle != ViewControllerPresentation::viaNavigationStack) {
        navigationItem().setHidesBackButton(true);
      } else {
        addCloseButton(false, true, false);
      }
      break;
    default:
      addAddNewButton(true, false);
  }
}

void ExportTemplatesViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  configureToolbar();
}

void ExportTemplatesViewController::configureToolbar() {
  // The window's toolbar is this list's: back to the project, a new template.
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  // This method runs on each appearance, at the end of the bindings and after a wizard closes.
  // Clearing first keeps the items from doubling and removes those that another screen has put
  // there.
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::addNew, true, *this);
}

void ExportTemplatesViewController::setupViews() {
  // The cards are configured with the adapter's workflow, not the controller's, so it must be
  // copied before reloadCards.
  manageTemplatesAdapter->workflow = workflow;
  showsItsTitleInMacToolbar = true;
  configureTitleAndButtons();
  reloadCards();
}

void ExportTemplatesViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The subscriptions live in this controller's disposeBag. A strong pointer in their handlers
  // would make the controller own itself through the bag and never be freed.
  std::weak_ptr<ExportTemplatesViewController> weak =
      std::static_pointer_cast<ExportTemplatesViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  manageTemplatesAdapter->reloadDataRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->reloadCards();
      })
      .disposed(disposeBag);
  manageTemplatesAdapter->infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
  // A failed write is shown; the list changes only when the stream delivers again.
  manageTemplatesAdapter->errorAlerts.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& message) {
        if (auto self = weak.lock()) showAlert(*self, localized("common_error"), message);
      })
      .disposed(disposeBag);
  // The wizard going away gives the toolbar back to the list.
  connectedViewDismissedSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const auto&) {
        if (auto self = weak.lock()) self->configureToolbar();
      })
      .disposed(disposeBag);
  // Loading starts only after all the subscriptions are in place, so a first answer or error finds
  // its handler.
  manageTemplatesAdapter->loadTemplates();
  configureToolbar();
}

void ExportTemplatesViewController::viewWillDismiss() {
  // The observer is told first, while the adapter is still connected. Replacing the bag then ends
  // the subscriptions the adapter kept in the old one.
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  manageTemplatesAdapter->disposeBag = platform::rx::DisposeBag();
}

void ExportTemplatesViewController::didRequestToAddNewEntity(QObject*) { openTemplateWizard(std::nullopt, false); }
void ExportTemplatesViewController::didSelectSync(QObject*) { manageTemplatesAdapter->resynchronise(); }

void ExportTemplatesViewController::didClickOnCard(const ExportTemplateViewModel& t) {
  if (workflow != ViewWorkflow::integrationCreation) {
    openTemplateWizard(t, false);
    return;
  }
  // Assigning a one-element set replaces any earlier choice, so at most one template is active. It
  // is set before the marks so that a reload during the delay below draws the same selection.
  manageTemplatesAdapter->activeItemIds = {t.id};
  for (auto& cell : cards) {
    if (cell && cell->viewModel) cell->setSelected(cell->viewModel->id == t.id);
  }
  std::weak_ptr<ExportTemplatesViewController> weak =
      std::static_pointer_cast<ExportTemplatesViewController>(weak_from_this().lock());
  // The new mark stays visible for 300 ms before the list closes. The template is captured by
  // value because its card may be replaced by a reload in the meantime.
  QTimer::singleShot(300, [weak, t] {
    auto self = weak.lock();
    if (!self) return;
    self->viewWillDismiss();
    self->dismissOrPop();
    // The selection is reported after the list has been told to close, so the observer can open
    // something else. The locked self keeps the controller alive up to this call even if the pop
    // drops its last other owner.
    if (self->exportRuleSelectionObserver) self->exportRuleSelectionObserver(t);
  });
}

// Without a template the wizard creates one; with a template it updates that one. The ephemeral
// flag reaches both the choice of steps and the wizard's adapter. Nothing opens when the factory
// is missing or returns null.
void ExportTemplatesViewController::openTemplateWizard(const std::optional<ExportTemplateViewModel>& t, bool ephemeral) {
  if (!createTemplateVCFactory) return;
  auto wizard = createTemplateVCFactory();
  if (!wizard) return;
  wizard->workflow = workflow;
  wizard->applyWorkflowToAdapters();
  std::weak_ptr<ExportTemplatesAdapter> adapter = manageTemplatesAdapter;
  wizard->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->handleEntityModification(payload);
  };
  wizard->createTemplateAdapter->configure(
      ExportTemplatesAdapter::wizardSteps(manageTemplatesAdapter->currentProject.keyType, ephemeral), t, ephemeral);
  std::weak_ptr<ExportTemplatesViewController> weak =
      std::static_pointer_cast<ExportTemplatesViewController>(weak_from_this().lock());
  // The wizard's closing is passed into connectedViewDismissedSubject, whose subscription in
  // configureBindings sets up the list's toolbar again.
  wizard->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  wizard->viewPurpose = t ? ViewPurpose::update : ViewPurpose::create;
  wizard->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // Without a navigation controller the wizard is presented inside a new one, so it sits on a
  // navigation stack in both cases, which is what the presentation style set above promises.
  if (auto* nav = navigationController()) {
    nav->pushViewController(wizard, true);
  } else {
    present(std::make_shared<platform::ui::NavigationController>(wizard), true);
  }
}

void ExportTemplatesViewController::exportTemplate(const ExportTemplateViewModel& t) {
  // The request is dropped without a message when runsHere refuses the template or no window
  // opener is set.
  if (!ExportTemplatesAdapter::runsHere(t) || !openExportWindow) return;
  openExportWindow(t);
}

void ExportTemplatesViewController::confirmTemplateRemoval(const ExportTemplateViewModel& t) {
  const auto message = platform::strings::localizedFormat("confirm_delete_entity_description",
                                                          {localized("common_export_template")});
  std::weak_ptr<ExportTemplatesAdapter> adapter = manageTemplatesAdapter;
  // Nothing is deleted until the user confirms. The dialog may outlast the list, so it holds the
  // adapter weakly and its own copy of the template.
  showDeleteConfirmation(*this, message, [adapter, t](const platform::ui::AlertAction&) {
    if (auto a = adapter.lock()) a->deleteTemplate(t);
  });
}

}  // namespace tavrine
