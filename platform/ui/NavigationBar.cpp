/*
 * Renders a NavigationItem as a row of widgets and keeps the row in step with it. setItem()
 * observes the item, and every change it reports runs rebuild(), which empties the layout and
 * fills it again from back button to right items. makeBarButton() does the same on a smaller
 * scale: each button observes its own BarButtonItem and updates in place. fitBackButton() runs
 * after a rebuild and on each resize, to choose between the back button's words and its chevron
 * alone.
 */
#include "platform/ui/NavigationBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SymbolImage.h"

namespace platform::ui {

namespace {
// Marks a screen's title view (set by NavigationItem, read by NavigationBar).
constexpr const char* kItemTitleViewMark = "platform.ui.navigationTitleView";

// A title in a column narrower than it ends in an ellipsis, the whole of it in its
// tool tip (a screen reader hears the whole text, the label's own).
class TitleLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  // QLabel would ask for the whole text as its minimum width; capping it at an M and an ellipsis
  // lets a narrow column shrink the title.
  QSize minimumSizeHint() const override {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("M\u2026"))));
    return size;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!isElided()) return QLabel::paintEvent(event);
    QPainter p(this);
    const QRect room = contentsRect();
    // The text is drawn through the style with the label's own alignment, palette and enabled
    // state, so an elided title looks like a whole one.
    style()->drawItemText(&p, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
  }
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setToolTip(isElided() ? text() : QString());
  }

 private:
  bool isElided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }
};
}  // namespace

// Button and item hold each other weakly: the button does not keep the item alive, and the update
// does nothing once either is gone. The caller must therefore own the item for as long as the
// button is to work.
QToolButton* makeBarButton(const std::shared_ptr<BarButtonItem>& item, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  // The item's address serves as a key for viewForBarItem(), which compares it and never follows
  // it.
  button->setProperty("platform.ui.barItem", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item.get())));
  button->setFocusPolicy(Qt::TabFocus);
  QPointer<QToolButton> guard(button);
  std::weak_ptr<BarButtonItem> weak = item;
  auto update = [guard, weak] {
    auto it = weak.lock();
    if (!guard || !it) return;
    QString text = QString::fromStdString(it->displayTitle());
    QColor tint = it->tintColor() ? QColor::fromRgb(*it->tintColor()) : QColor();
    if (!it->symbolName().empty()) {
      guard->setIcon(symbolIcon(it->symbolName(), tint));
      guard->setToolTip(text);
      guard->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else if (it->systemItem == BarButtonItem::SystemItem::add) {
      guard->setIcon(symbolIcon("plus", tint));
      guard->setToolTip(text);
      guard->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
      guard->setText(text);
      guard->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    QFont f = guard->font();
    f.setBold(it->style == BarButtonItem::Style::done);
    guard->setFont(f);
    guard->setEnabled(it->isEnabled());
    // A flexible space gets a button too, but one that stays hidden.
    guard->setVisible(!it->isHidden() && it->systemItem != BarButtonItem::SystemItem::flexibleSpace);
  };
  update();
  int id = item->addObserver(update);
  // The observer goes with the button, so an item that outlives many rebuilds does not collect
  // dead callbacks.
  QObject::connect(button, &QObject::destroyed, [weak, id] {
    if (auto it = weak.lock()) it->removeObserver(id);
  });
  QObject::connect(button, &QToolButton::clicked, [weak, guard] {
    if (auto it = weak.lock()) it->trigger(guard.data());
  });
  return button;
}

QWidget* viewForBarItem(const BarButtonItem* item) {
  if (!item) return nullptr;
  const auto key = QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item));
  // Buttons dropped by rebuild() are hidden at once but deleted later; skipping hidden widgets
  // passes over them.
  for (QWidget* w : QApplication::allWidgets())
    if (w->property("platform.ui.barItem") == key && !w->isHidden()) return w;
  return nullptr;
}

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(6, 4, 6, 4);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setMinimumHeight(36);
}

NavigationBar::~NavigationBar() {
  // The item is held by plain pointer, so it must outlive the bar or be replaced through setItem()
  // before it goes.
  if (item_) item_->removeObserver(itemObserver_);
}

void NavigationBar::setItem(NavigationItem* item, std::optional<QString> backTitle) {
  if (item_) item_->removeObserver(itemObserver_);
  item_ = item;
  backTitle_ = std::move(backTitle);
  if (item_) itemObserver_ = item_->addObserver([this] { rebuild(); });
  rebuild();
}

void NavigationBar::rebuild() {
  // This item's own title view is only taken out of the layout, neither hidden nor deleted, and is
  // added again below.
  QWidget* keepTitleView = item_ ? item_->titleView() : nullptr;
  while (QLayoutItem* li = layout_->takeAt(0)) {
    if (QWidget* w = li->widget(); w && w != keepTitleView) {
      w->hide();
      // Another screen's title view stays for its return; the bar's own widgets go.
      if (!w->property(kItemTitleViewMark).toBool()) w->deleteLater();
    }
    // takeAt() hands over the layout item, and deleting it leaves its widget alone. The widgets
    // above go through deleteLater() because a rebuild can start inside the click of one of them,
    // as when the back button pops a screen.
    delete li;
  }
  buttons_.clear();
  backButton_ = nullptr;
  title_ = nullptr;
  if (!item_) return;
  // Left items take the back button's place unless the item says they supplement it.
  bool showBack = backTitle_ && !item_->hidesBackButton() &&
                  (item_->leftBarButtonItems().empty() || item_->leftItemsSupplementBackButton());
  if (showBack) {
    backButton_ = new QToolButton(this);
    backButton_->setAutoRaise(true);
    backButton_->setIcon(symbolIcon("chevron.left"));
    // A long title behind (a project's name) reads as a name, not as the way
    // back: the button then says Back, and the name is in its tool tip.
    constexpr int kLongestBackTitle = 24;
    QString shown = backTitle_->simplified();
    // A title of 24 characters is shown as it is; one of 25 becomes Back.
    if (shown.size() > kLongestBackTitle) {
      backButton_->setToolTip(shown);
      shown = QStringLiteral("Back");
    }
    backButton_->setText(shown);
    backButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Measured while the words show, since fitBackButton() cannot get this width from a button
    // reduced to its chevron.
    backWidthWithWords_ = backButton_->sizeHint().width();
    connect(backButton_, &QToolButton::clicked, this, [this] { if (back_) back_(); });
    layout_->addWidget(backButton_);
    backButton_->show();
  }
  for (const auto& b : item_->leftBarButtonItems()) {
    auto* button = makeBarButton(b, this);
    buttons_.emplace_back(b.get(), button);
    layout_->addWidget(button);
  }
  // Equal stretches on both sides centre the title in the space the buttons leave, not in the bar
  // as a whole.
  layout_->addStretch(1);
  if (keepTitleView) {
    layout_->addWidget(keepTitleView);
    keepTitleView->show();
  } else {
    title_ = new TitleLabel(QString::fromStdString(item_->title()), this);
    QFont f = title_->font();
    f.setBold(true);
    title_->setFont(f);
    layout_->addWidget(title_);
    title_->show();
  }
  layout_->addStretch(1);
  const auto& right = item_->rightBarButtonItems();
  // Added in reverse: right items A, B are laid out as B, A, which puts A at the trailing edge.
  for (auto it = right.rbegin(); it != right.rend(); ++it) {
    auto* button = makeBarButton(*it, this);
    buttons_.emplace_back(it->get(), button);
    layout_->addWidget(button);
  }
  fitBackButton();
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitBackButton();
}

void NavigationBar::fitBackButton() {
  // With a title view in place of the label the back button keeps its words.
  if (!backButton_ || !title_) return;
  // The row's width with the back button's words and the whole title (a label's size hint).
  const bool words = backButton_->toolButtonStyle() != Qt::ToolButtonIconOnly;
  // The width is worked out as if the words were showing, whatever shows now, so the choice does
  // not flip back and forth. With a hint of 240, a chevron button of 28 and 88 with words, needed
  // is 240 - 28 + 88 = 300, and the words return at a bar width of 300.
  const int needed = layout_->sizeHint().width() - (words ? 0 : backButton_->sizeHint().width()) +
                     (words ? 0 : backWidthWithWords_);
  const bool fits = needed <= width();
  if (fits == words) return;
  // The words stay its text (what a screen reader says) and show in its tool tip.
  backButton_->setToolButtonStyle(fits ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  // A long title has already put the full name in the tool tip, which is kept.
  if (!fits && backButton_->toolTip().isEmpty()) backButton_->setToolTip(backButton_->text());
}

QToolButton* NavigationBar::buttonFor(const BarButtonItem* item) const {
  for (const auto& [b, button] : buttons_)
    if (b == item) return button;
  return nullptr;
}

QString NavigationBar::titleText() const { return title_ ? title_->text() : QString(); }

}  // namespace platform::ui
