/*
 * Builds the card that shows one translation order, and the small language chips inside it. The
 * OrderCell constructor adds its own rows to the layout that EntityCard has already created, so
 * every label exists before any text is set. After that, configure copies an OrderViewModel into
 * those widgets, colours them by order status, stores the model and rebuilds the chip grid from
 * it. A card can be filled again and again: prepareForReuse blanks the texts, and the next
 * configure must reset whatever the earlier order left behind, such as palettes and visibility.
 */
#include "Tavrine/modules/orders/screens/OrderCell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

QString orderCellText(const std::string& s) { return QString::fromStdString(s); }

TavrineLabel* orderCellLabel(QWidget* parent, bool caption = false) {
  auto* label = new TavrineLabel(parent);
  // Qt guesses the format by default, so an order or language text containing markup would
  // otherwise be rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  if (caption) label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// A tinted box with a caption over a value.
TavrineView* orderCellBox(QWidget* parent, QPointer<TavrineLabel>& title, QPointer<TavrineLabel>& value) {
  // The box is the Qt parent of both labels; title and value only hand the caller tracking
  // pointers to them.
  auto* box = new TavrineView(parent);
  box->setCornerRadius(6);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(scaledPoints(8), scaledPoints(4), scaledPoints(8), scaledPoints(4));
  column->setSpacing(0);
  title = orderCellLabel(box);
  value = orderCellLabel(box);
  // The card's base role would make them paint with Text, not the colour set for the box.
  title->setForegroundRole(QPalette::WindowText);
  value->setForegroundRole(QPalette::WindowText);
  QFont small = title->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  title->setFont(small);
  column->addWidget(title);
  column->addWidget(value);
  return box;
}

}  // namespace

// Returns at most eight chips. Up to eight languages are all shown; from nine on, the first seven
// are kept and the eighth chip counts the rest. Nine languages give seven names plus a chip for 2,
// so the counter never stands for a single language.
std::vector<std::variant<KnownLanguage, std::string>> orderedLanguageChips(const std::vector<KnownLanguage>& languages) {
  std::vector<std::variant<KnownLanguage, std::string>> chips;
  if (languages.size() > 8) {
    chips.assign(languages.begin(), languages.begin() + 7);
    chips.emplace_back(localizedFormat("plus_n_more", {static_cast<int>(languages.size() - 7)}));
  } else {
    chips.assign(languages.begin(), languages.end());
  }
  return chips;
}

OrderedLangCellView::OrderedLangCellView(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  corneredView = new TavrineView(this);
  corneredView->setCornerRadius(scaledPoints(15));
  corneredView->setBackgroundColor(kitColor("color_disabled_background"));
  corneredView->applyStyle();
  auto* line = new QHBoxLayout(corneredView);
  line->setContentsMargins(scaledPoints(10), 0, scaledPoints(10), 0);
  languageName = orderCellLabel(corneredView);
  languageName->setAlignment(Qt::AlignCenter);
  line->addWidget(languageName);
  outer->addWidget(corneredView);
  // The corner radius of 15 is half this height, which gives the chip fully rounded ends.
  setFixedHeight(scaledPoints(30));
  drawsSelection = false;
}

void OrderedLangCellView::configure(const KnownLanguage& language) {
  languageName->setText(orderCellText(language.localizedNameAndIdentifier));
  corneredView->setCornerRadius(scaledPoints(15));
  corneredView->applyStyle();
}

// Used for the counter chip, whose text arrives already localized.
void OrderedLangCellView::configure(const std::string& text) { languageName->setText(orderCellText(text)); }

OrderedLangView::OrderedLangView(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  contentView = new QWidget(this);
  auto* line = new QHBoxLayout(contentView);
  line->setContentsMargins(0, 0, 0, 0);
  languageName = orderCellLabel(contentView);
  line->addWidget(languageName);
  outer->addWidget(contentView);
}

OrderCell::OrderCell(QWidget* parent) : EntityCard(EntityType::translationOrder, parent) {
  cardImage->hide();
  orderName = cardTitle;
  QFont bold = orderName->font();
  bold.setBold(true);
  orderName->setFont(bold);
  orderScope = cardSubtitle;
  // The cast is unchecked, so EntityCard must keep giving cardBackground a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(cardBackground->layout());
  // Each insertion below advances this index, which keeps the rows in order and the stretch after
  // them. With three items already present, the status line goes to 2, the caption to 3 and the
  // chip grid to 4, pushing the stretch to 5.
  int at = column->count() - 1;  // before the closing stretch
  auto* statusLine = new QHBoxLayout;
  currentStatus = orderCellLabel(cardBackground);
  progressViewContainer = new QWidget(cardBackground);
  auto* progressLine = new QHBoxLayout(progressViewContainer);
  progressLine->setContentsMargins(0, 0, 0, 0);
  progressView = new QProgressBar(progressViewContainer);
  // Progress comes in as a fraction and is shown in thousandths, so 0.5 becomes 500.
  progressView->setRange(0, 1000);
  progressView->setTextVisible(false);
  progressView->setMaximumHeight(scaledPoints(8));
  progressPercentage = orderCellLabel(progressViewContainer);
  progressLine->addWidget(progressView, 1);
  progressLine->addWidget(progressPercentage);
  statusLine->addWidget(currentStatus);
  statusLine->addWidget(progressViewContainer, 1);
  column->insertLayout(at++, statusLine);
  orderedLanguages = orderCellLabel(cardBackground, true);
  column->insertWidget(at++, orderedLanguages);
  languagesCollectionView = new QWidget(cardBackground);
  chipGrid_ = new QGridLayout(languagesCollectionView);
  chipGrid_->setContentsMargins(0, 0, 0, 0);
  chipGrid_->setSpacing(scaledPoints(8));
  chipGrid_->setColumnStretch(0, 1);
  chipGrid_->setColumnStretch(1, 1);
  column->insertWidget(at++, languagesCollectionView);
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(scaledPoints(8));
  orderedByContainer = orderCellBox(cardBackground, orderedByTitle, orderedBy);
  orderDateContainer = orderCellBox(cardBackground, orderDateTitle, orderDate);
  boxes->addWidget(orderedByContainer, 1);
  boxes->addWidget(orderDateContainer, 1);
  // Appended rather than inserted, so the two boxes land after the stretch and stay at the bottom
  // of the card.
  column->addLayout(boxes);
  clear();
}

// Blanks texts, button image and progress value only. The chips, the stored view model and the box
// colours stay until the next configure replaces them.
void OrderCell::clear() {
  multiPurposeButton->clearImage();
  for (auto* label : {orderName.data(), orderScope.data(), currentStatus.data(), orderedLanguages.data(),
                      orderedByTitle.data(), orderedBy.data(), orderDateTitle.data(), orderDate.data(),
                      progressPercentage.data()})
    label->clear();
  progressView->setValue(0);
}

void OrderCell::configure(const OrderViewModel& order, std::optional<float> progress,
                          std::optional<std::string> progressText, const UiState& state,
                          std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  orderName->setText(orderCellText(localizedFormat("order_with_id", {order.confirmationCode})));
  orderScope->setText(orderCellText(localizedFormat(
      "key_and_word_count", {static_cast<int>(order.keyCount), static_cast<int>(order.wordCount)})));
  orderScope->show();
  currentStatus->setText(orderCellText(orderStateText(order)));
  orderedLanguages->setText(orderCellText(localized("title_languages")));
  // The workflow decides what a click does and what the multi-purpose image shows.
  configureCard(platform::ui::AnyHashable(order), state, std::move(newDelegate));
  orderDateTitle->setText(orderCellText(localized("order_date")));
  const auto& created = order.creationDate;
  // Joins whole seconds and nanoseconds into fractional seconds: 10 s and 500,000,000 ns become
  // 10.5.
  orderDate->setText(orderCellText(
      localizedString(double(created.seconds()) + created.nanoseconds() / 1e9, DateTemplate::ddMMyyyy)));
  orderedByTitle->setText(orderCellText(localized("ordered_by")));
  orderedBy->setText(orderCellText(order.orderedBy));

  // These three statuses get blue boxes with white text; every other status gets the grey box with
  // darker text.
  const bool open = order.status == OrderStatus::notStarted || order.status == OrderStatus::inProgress ||
                    order.status == OrderStatus::caseOpened;
  const QColor box = kitColor(open ? "color_primary_blue" : "color_disabled_background");
  QColor text = Qt::white;
  if (!open) {
    text = kitColor("color_dark_gray_text");
    // Falls back to the application's text colour when the kit has no valid colour to offer.
    if (!text.isValid()) text = QApplication::palette().color(QPalette::WindowText);
  }
  for (auto* container : {orderedByContainer.data(), orderDateContainer.data()}) {
    container->setBackgroundColor(box);
    container->applyStyle();
  }
  for (auto* label : {orderedByTitle.data(), orderedBy.data(), orderDateTitle.data(), orderDate.data()}) {
    QPalette p = label->palette();
    // This takes effect because orderCellBox gave these labels the WindowText foreground role.
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
  }

  switch (order.status) {
    case OrderStatus::completed: {
      progressViewContainer->show();
      // A missing progress counts as 0, even for a completed order, and the cast drops any
      // remainder below one thousandth.
      progressView->setValue(static_cast<int>(progress.value_or(0.f) * 1000));
      QPalette p = progressView->palette();
      p.setColor(QPalette::Highlight, kitColor("color_disabled_background"));
      progressView->setPalette(p);
      progressPercentage->setText(orderCellText(progressText.value_or("")));
      break;
    }
    case OrderStatus::inProgress:
      progressViewContainer->show();
      // Undoes the grey highlight that a completed order may have left on this bar when the card
      // is reused.
      progressView->setPalette(QApplication::palette(progressView));
      progressView->setValue(static_cast<int>(progress.value_or(0.f) * 1000));
      progressPercentage->setText(orderCellText(progressText.value_or("")));
      break;
    default:
      progressViewContainer->hide();
      break;
  }
  // Must be stored before the call below, which reads the languages from viewModel.
  viewModel = order;
  applyLanguagesSnapshot();
}

void OrderCell::applyLanguagesSnapshot() {
  // takeAt hands over the layout item but does not delete its widget, so both are deleted here,
  // the widget first because it is reached through the item.
  while (auto* item = chipGrid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!viewModel) return;
  int index = 0;
  for (const auto& chip : orderedLanguageChips(viewModel->requestedTranslations)) {
    auto* view = new OrderedLangCellView(languagesCollectionView);
    // The variant's type selects the configure overload: a language or ready-made text.
    std::visit([view](const auto& content) { view->configure(content); }, chip);
    // Fills two columns row by row, so index 3 lands in row 1, column 1.
    chipGrid_->addWidget(view, index / 2, index % 2);
    ++index;
  }
}

// The returned pointers are not owned by the caller and dangle once applyLanguagesSnapshot
// rebuilds the grid.
std::vector<OrderedLangCellView*> OrderCell::chips() const {
  std::vector<OrderedLangCellView*> shown;
  for (int i = 0; i < chipGrid_->count(); ++i)
    if (auto* chip = qobject_cast<OrderedLangCellView*>(chipGrid_->itemAt(i)->widget())) shown.push_back(chip);
  return shown;
}

void OrderCell::prepareForReuse() {
  EntityCard::prepareForReuse();
  clear();
}

void OrderCell::setSelected(bool selected) {
  EntityCard::setSelected(selected);
  cardBackground->setBorderWidth(selected ? 2 : 1);
  cardBackground->setBorderColor(selected ? QApplication::palette().color(QPalette::Highlight)
                                          : kitColor("color_label_border"));
  cardBackground->applyStyle();
}

// Ignoring the event lets Qt pass it on to the parent widget, which can then show its own menu.
void OrderCell::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

}  // namespace tavrine
