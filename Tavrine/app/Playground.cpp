/*
 * Draws the snapshots that the playground adapter delivers as a scrolling column with one block
 * per section. loadView() builds the empty column; configureBindings() connects the adapter, whose
 * snapshots go through the main scheduler to apply(). That method clears the column and rebuilds
 * it, drawing lone titles and separators itself and passing other items through itemWidget() into
 * a FlowLayout. Item sizes are worked out from the viewport width at that moment, so a later
 * resize only rewraps the items until the next snapshot arrives.
 */
#include "Tavrine/app/Playground.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <random>

#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

// Lays its items out in rows, left to right, wrapping at the width; items
// keep their size hints. Rows are centred when asked.
class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacing, bool centred) : QLayout(parent), spacing_(spacing), centred_(centred) {
    setContentsMargins(15, 15, 15, 0);
  }
  ~FlowLayout() override {
    while (auto* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    auto* item = items_[std::size_t(i)];
    items_.erase(items_.begin() + i);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // Runs the same row breaking as setGeometry() but moves nothing, so the height promised for a
  // width matches the rows later drawn at it.
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    place(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize size;
    for (auto* item : items_) size = size.expandedTo(item->minimumSize());
    const auto m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }

 private:
  // Breaks the items into rows and returns the total height. With three items 100 wide and 40
  // high, spacing 12 and an area 250 wide, the running width goes 100, 212, 324, so the third item
  // wraps; a centred first row is indented by (250 - 212) / 2 = 19. The height is 15 + 2 * (40 +
  // 12) = 119: the spacing after the last row is counted too, and an empty layout gives just the
  // margins.
  int place(const QRect& rect, bool apply) const {
    const auto m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int y = area.y();
    std::size_t i = 0;
    while (i < items_.size()) {
      // One row: as many items as fit.
      std::size_t end = i;
      int rowWidth = 0, rowHeight = 0;
      while (end < items_.size()) {
        const QSize hint = items_[end]->sizeHint();
        const int next = rowWidth + (end > i ? spacing_ : 0) + hint.width();
        // The first item of a row is taken even when it is wider than the area; otherwise `end`
        // would stay at `i` and the outer loop would never finish.
        if (end > i && next > area.width()) break;
        rowWidth = next;
        rowHeight = std::max(rowHeight, hint.height());
        ++end;
      }
      int x = area.x() + (centred_ ? std::max(0, (area.width() - rowWidth) / 2) : 0);
      for (std::size_t k = i; k < end; ++k) {
        const QSize hint = items_[k]->sizeHint();
        if (apply) items_[k]->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing_;
      }
      y += rowHeight + spacing_;
      i = end;
    }
    return y - rect.y() + m.bottom();
  }

  std::vector<QLayoutItem*> items_;
  int spacing_;
  bool centred_;
};

QPixmap pixmapOf(const std::shared_ptr<const platform::images::RgbaImage>& image, int size) {
  if (!image || image->isEmpty())
    return platform::ui::symbolIcon("icon_anonymous_user").pixmap(size, size);
  // This QImage only borrows the pixel buffer, with rows of width * 4 bytes and no padding; copy()
  // makes an image with data of its own.
  QImage q(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
  return QPixmap::fromImage(q.copy()).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QWidget* card() {
  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

// One sample item as its section sizes it.
QWidget* itemWidget(const PlaygroundItem& item, const PlaygroundRowSize& size, int availableWidth) {
  using K = PlaygroundRowSize::Kind;
  if (const auto* text = std::get_if<TextEntryViewModel>(&item)) {
    auto* edit = new QPlainTextEdit(QString::fromStdString(text->text));
    edit->setFixedSize(availableWidth, std::max(size.height, 90));
    return edit;
  }
  if (const auto* action = std::get_if<UserActionViewModel>(&item)) {
    auto* w = card();
    auto* column = new QVBoxLayout(w);
    auto* icon = new QLabel;
    icon->setPixmap(platform::ui::symbolIcon(action->actionIcon.value_or("")).pixmap(32, 32));
    auto* title = new QLabel(QString::fromStdString(action->actionTitle));
    title->setWordWrap(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(title, 1, Qt::AlignHCenter | Qt::AlignTop);
    w->setFixedSize(size.width, size.height);
    return w;
  }
  // What is left must be placeholder content: std::get throws for a title or separator, so those
  // have to be the only item of their section, where apply() draws them.
  const auto& content = std::get<PlaceholderContentViewModel>(item);
  auto* w = card();
  if (size.kind == K::fractionalWidthFixedHeight || size.kind == K::minimumWidthFixedHeight) {
    auto* column = new QVBoxLayout(w);
    auto* title = new QLabel(QString::fromStdString(content.text));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* body = new QLabel(QString::fromStdString(content.description));
    body->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(body, 1, Qt::AlignTop);
    // The minimum-width kind fits as many columns as it can, then shares out the rest: with 760
    // available and a minimum of 150, 760 / 162 gives 4 columns, each 760 / 4 - 12 = 178 wide. The
    // inner max keeps the divisor above zero when not even one column fits. The fractional kind
    // takes off 6, so two halves of 760 are 374 each and fill the row exactly with the spacing of
    // 12 between them.
    int width = size.kind == K::minimumWidthFixedHeight
                    ? std::max(size.width, availableWidth / std::max(1, availableWidth / (size.width + 12)) - 12)
                    : int(availableWidth * size.widthFraction) - 6;
    w->setFixedSize(std::max(width, 120), size.height);
    return w;
  }
  const bool stacked = size.kind == K::fixedWidthContentHeight;
  QBoxLayout* line = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(w)) : new QHBoxLayout(w);
  int avatar = 32;
  if (size.kind == K::contentWidthFixedHeight) {
    line->setContentsMargins(6, 4, 8, 4);
    avatar = size.height - 8;
  } else if (stacked) {
    avatar = 60;
  }
  auto* image = new QLabel;
  image->setPixmap(pixmapOf(content.image, avatar));
  line->addWidget(image, 0, stacked ? Qt::AlignHCenter : Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  auto* label = new QLabel(QString::fromStdString(content.text));
  // A label that wraps has no single natural width, so it stays on one line where the card's width
  // is taken from its size hint.
  label->setWordWrap(size.kind != K::contentWidthFixedHeight);
  if (stacked) label->setAlignment(Qt::AlignHCenter);
  texts->addWidget(label);
  if (size.kind == K::centeredFixedSize) {
    // At most two lines in the low cards, the rest elided.
    const int textWidth = std::min(availableWidth, size.width) / std::max(1, size.count) - avatar - 40;
    if (size.count == 1)
      label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight, 2 * textWidth - 20));
    auto* progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(int(content.progress * 100));
    texts->addWidget(progress);
  }
  line->addLayout(texts, 1);
  switch (size.kind) {
    case K::contentWidthFixedHeight:
      w->setFixedSize(std::min(w->sizeHint().width(), availableWidth), size.height);
      break;
    case K::fixedWidthContentHeight:
      w->setFixedWidth(size.width);
      // Measured once all labels are in the layout. heightForWidth() is not positive when nothing
      // in the card depends on the width; the size hint then stands in.
      w->setFixedHeight(w->heightForWidth(size.width) > 0 ? w->heightForWidth(size.width) : w->sizeHint().height());
      break;
    default: {  // centred: `count` items share the maximum width
      // Two items sharing 400 get 200 - 6 = 194 each, which with the spacing of 12 makes 400
      // again.
      const int width = std::min(availableWidth, size.width) / std::max(1, size.count) - (size.count > 1 ? 6 : 0);
      w->setFixedSize(width, size.height);
      break;
    }
  }
  return w;
}

}  // namespace

PlaygroundViewController::PlaygroundViewController(platform::rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<PlaygroundAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "PlaygroundViewController"),
      playgroundAdapter(std::move(adapter)) {}

PlaygroundViewController::~PlaygroundViewController() = default;

void PlaygroundViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("mainView"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  sections_ = new QVBoxLayout(content);
  sections_->setContentsMargins(0, 0, 0, int(macIdiomScale(150)));
  sections_->setSpacing(0);
  sections_->setAlignment(Qt::AlignTop);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  setView(root);
}

void PlaygroundViewController::setupViews() { addCloseButton(true, true, false); }

void PlaygroundViewController::configureBindings() {
  BaseViewController::configureBindings();
  QPointer<QWidget> view = this->view();
  auto main = platform::rx::MainScheduler::instance();
  // Set before bind(), which may deliver a snapshot at once. The task holds a copy of the
  // snapshot, because it may run after this call has returned.
  playgroundAdapter->dataSource = [this, view, main](const PlaygroundSnapshot& snapshot, bool) {
    // Built off the GUI thread; drawn on it.
    main->schedule([this, view, snapshot] {
      // The pointer turns null when the view is destroyed, so a snapshot that arrives after that
      // is dropped.
      if (view) apply(snapshot);
    });
  };
  playgroundAdapter->bind();
}

void PlaygroundViewController::apply(const PlaygroundSnapshot& snapshot) {
  while (auto* item = sections_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* scroll = view()->findChild<QScrollArea*>("mainView");
  const int viewport = scroll ? scroll->viewport()->width() : view()->width();
  // Room for the vertical scroll bar that the content brings.
  const int bar = view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The 30 are the left and right margins of a FlowLayout. A visible bar is already missing from
  // the viewport's width, so its extent is taken off only while it is hidden: 820 with a bar of 16
  // gives 774. The result never falls below 320, however narrow the window.
  const int available = std::max(320, viewport - 30 - (scroll && !scroll->verticalScrollBar()->isVisible() ? bar : 0));
  for (const auto& [section, items] : snapshot.sections) {
    const auto size = playgroundRowSize(section);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("playgroundSection%1").arg(int(section)));
    if (items.size() == 1 && std::holds_alternative<PlaygroundTitle>(items.front())) {
      auto* row = new QHBoxLayout(block);
      row->setContentsMargins(15, 15, 15, 0);
      auto* title = new QLabel(QString::fromStdString(std::get<PlaygroundTitle>(items.front()).titleText));
      QFont big = title->font();
      big.setBold(true);
      big.setPointSizeF(big.pointSizeF() * 1.2);
      title->setFont(big);
      row->addWidget(title);
      // The added 15 is the row's top margin, so the title itself keeps the full height given for
      // its section.
      block->setFixedHeight(size.height + 15);
    } else if (items.size() == 1 && std::holds_alternative<PlaygroundSeparator>(items.front())) {
      auto* row = new QHBoxLayout(block);
      row->setContentsMargins(15, 15, 15, 0);
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      row->addWidget(line);
    } else {
      auto* flow = new FlowLayout(block, 12, size.kind == PlaygroundRowSize::Kind::centeredFixedSize);
      for (const auto& item : items) flow->addWidget(itemWidget(item, size, available));
    }
    sections_->addWidget(block);
  }
}

}  // namespace tavrine
