#include "platform/ui/CollectionView.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DiffableDataSource.h"

namespace platform::ui {

namespace {

// The keyboard's current card where the list does not select it: a frame over
// the card, since a card's own background covers what the cell paints.
class CurrentFrame : public QWidget {
 public:
  explicit CurrentFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("currentFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
};

std::vector<QWidget*> usableTabStopsOf(QWidget* cell);

// Where items stand in a grid's rows. A grid that fills its rows shares its items evenly among as
// few rows as its columns allow, the fuller rows first (7 in 3 columns: 3, 2, 2, not 3, 3, 1);
// any other grid fills its rows in turn.
struct RowPlace {
  int row = 0, column = 0, first = 0, length = 1;  // first: the row's first item
};
template <class Geometry>
bool sharesRows(const Geometry& g) {
  return g.layout.kind == SectionLayout::Kind::columns && g.layout.fillsLastRow && g.perRow > 1;
}
template <class Geometry>
int rowCount(const Geometry& g) {
  return g.count <= 0 ? 0 : (g.count + g.perRow - 1) / g.perRow;
}
template <class Geometry>
RowPlace rowAt(const Geometry& g, int row) {
  RowPlace r;
  r.row = row;
  if (!sharesRows(g)) {
    r.first = row * g.perRow;
    r.length = std::max(0, std::min(g.perRow, g.count - r.first));
    return r;
  }
  const int rows = std::max(1, rowCount(g));
  const int base = g.count / rows, extra = g.count % rows;
  r.first = row * base + std::min(row, extra);
  r.length = base + (row < extra ? 1 : 0);
  return r;
}
template <class Geometry>
RowPlace rowPlace(const Geometry& g, int item) {
  int row = item / std::max(1, g.perRow);
  if (sharesRows(g)) {
    const int rows = std::max(1, rowCount(g));
    const int base = std::max(1, g.count / rows), extra = g.count % rows;
    const int inFuller = extra * (base + 1);
    row = item < inFuller ? item / (base + 1) : extra + (item - inFuller) / base;
  }
  RowPlace r = rowAt(g, row);
  r.column = item - r.first;
  return r;
}

// The application's focus, or, while another window (a picker) is active, the focus
// this window gets back when it is active again.
QWidget* focusWithin(QWidget* cell) {
  for (QWidget* focus : {QApplication::focusWidget(), cell->window()->focusWidget()})
    if (focus && cell->isAncestorOf(focus)) return focus;
  return nullptr;
}

// A row chosen or let go tells assistive programs (a ticked row is checked too).
void tellSelectionChanged(CollectionViewCell* cell, bool checkable) {
  if (!cell || !QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.selected = true;
  changed.checked = checkable;
  QAccessibleStateChangeEvent event(cell, changed);
  QAccessible::updateAccessibility(&event);
}

// A field that typing goes into.
bool isEditableText(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
  if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return !text->isReadOnly();
  return false;
}

void clearFocusWithin(QWidget* cell) {
  if (QWidget* focus = focusWithin(cell)) focus->clearFocus();
}

}  // namespace

// Qt's Tab walks the window's chain of controls, in which a form's rows stand as they
// happened to be made and shown: from a control outside a form list it lands on whatever
// row is shown (the list itself being passed over), and a control's own focus-in cannot
// send it on without a screen reader hearing both. So the key is looked at before Qt
// walks: where the walk would lead into a form list from outside, the list's first
// control takes the focus (its last for Backtab), once, told as Qt tells any.
class TabIntoForms final : public QObject {
 public:
  static void install() {
    static TabIntoForms* filter = [] {
      auto* f = new TabIntoForms(qApp);
      qApp->installEventFilter(f);
      return f;
    }();
    (void)filter;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus || !focus->isVisible() || takesTabItself(focus)) return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    CollectionView* list = formHolding(nextStop(focus, forward));
    if (!list || list == focus || list->isAncestorOf(focus)) return false;
    return list->enterByTab(forward);
  }

 private:
  using QObject::QObject;

  // A text editor that types a tab, or a view whose Tab moves its own current cell.
  static bool takesTabItself(QWidget* w) {
    if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->tabChangesFocus() && !text->isReadOnly();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return !text->tabChangesFocus() && !text->isReadOnly();
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view->tabKeyNavigation();
    return false;
  }
  // The control Qt's walk would stop at next, as it chooses one. A widget whose focus goes to a
  // proxy inside it stops the walk as its proxy would (a field's frame that hands the focus to
  // its editor): passed over here, the walk landed on such a form field, past the form's first.
  static QWidget* nextStop(QWidget* from, bool forward) {
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
      w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == from) return nullptr;
      QWidget* proxy = w;
      for (int depth = 0; proxy->focusProxy() && depth < 16; ++depth) proxy = proxy->focusProxy();
      const bool composite = proxy != w && (forward ? proxy->isAncestorOf(w) : w->isAncestorOf(proxy));
      if ((proxy->focusPolicy() & Qt::TabFocus) && proxy->isEnabled() && !composite && proxy != from &&
          w->isEnabled() && w->isVisible() && w->window() == from->window())
        return proxy;
    }
    return nullptr;
  }
  static CollectionView* formHolding(QWidget* w) {
    for (; w; w = w->parentWidget())
      if (auto* list = qobject_cast<CollectionView*>(w); list && list->tabReachesEveryItem) return list;
    return nullptr;
  }
};

CollectionView::CollectionView(QWidget* parent)
    : QAbstractScrollArea(parent), snapshot_(std::make_shared<DiffableSnapshot>()) {
  TabIntoForms::install();
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  verticalScrollBar()->setSingleStep(24);
}

CollectionView::~CollectionView() {
  // Under the data source's lock: no apply can be on its way here afterwards.
  if (dataSource_) dataSource_->setApplier(nullptr);
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  factories_[reuseIdentifier] = std::move(factory);
}

CollectionViewCell* CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath path) {
  auto& pool = pool_[reuseIdentifier];
  if (!pool.empty()) {
    // The cell that stood at this place before comes back first: a row replaced by a new
    // version of its item keeps its widget, and with it the focus and caret of an editor.
    // A cell holding the focus whose item is still there, elsewhere, is not this place's:
    // the focus goes with its item, not with the place.
    const auto keepsItsPlace = [&](CollectionViewCell* c) {
      // The row that replaces the focused one's item, of its kind, takes its cell and the focus in it.
      if (c == parked_ && replacing_ && replaces(*replacing_, path, reuseIdentifier)) return true;
      if (c->lastPath_ != path) return false;
      if (c != parked_ || !c->lastItem_.hasValue() || !snapshot_->contains(c->lastItem_)) return true;
      return snapshot_->indexPathOf(c->lastItem_) == path;
    };
    auto at = std::find_if(pool.rbegin(), pool.rend(), keepsItsPlace);
    if (at == pool.rend()) at = std::find_if(pool.rbegin(), pool.rend(), [&](CollectionViewCell* c) { return c != parked_; });
    if (at == pool.rend()) at = pool.rbegin();
    CollectionViewCell* cell = *at;
    const bool ownPlace = keepsItsPlace(cell);
    pool.erase(std::next(at).base());
    if (cell == parked_) {
      parked_ = nullptr;
      // The focus never follows a cell into another row.
      if (!ownPlace) clearFocusWithin(cell);
    }
    // A cell made ahead and never shown is as new.
    if (cell->lastPath_ == IndexPath{-1, -1}) return cell;
    ++cell->reuseCount_;
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->backInItsPlace_ = ownPlace;
    cell->prepareForReuse();
    cell->backInItsPlace_ = false;
    return cell;
  }
  auto it = factories_.find(reuseIdentifier);
  if (it == factories_.end()) throw std::invalid_argument("no cell registered for " + reuseIdentifier);
  CollectionViewCell* cell = it->second();
  cell->reuseIdentifier_ = reuseIdentifier;
  cell->setParent(viewport());
  return cell;
}

void CollectionView::prepareCells(const std::string& reuseIdentifier, int count) {
  auto it = factories_.find(reuseIdentifier);
  if (it == factories_.end()) throw std::invalid_argument("no cell registered for " + reuseIdentifier);
  auto& pool = pool_[reuseIdentifier];
  while (static_cast<int>(pool.size()) < count) {
    CollectionViewCell* cell = it->second();
    cell->reuseIdentifier_ = reuseIdentifier;
    cell->setParent(viewport());
    cell->hide();
    cell->ensurePolished();
    pool.push_back(cell);
  }
}

void CollectionView::setSectionLayout(SectionLayout layout) {
  defaultLayout_ = layout;
  relayout();
}

void CollectionView::setLayoutProvider(LayoutProvider provider) {
  layoutProvider_ = std::move(provider);
  relayout();
}

void CollectionView::setSupplementaryProvider(SupplementaryProvider provider) {
  supplementaryProvider_ = std::move(provider);
  applySnapshot(snapshot_);
}

void CollectionView::setDataSource(std::shared_ptr<DiffableDataSource> dataSource) {
  if (dataSource_) dataSource_->setApplier(nullptr);
  dataSource_ = std::move(dataSource);
  if (!dataSource_) return;
  dataSource_->setApplier([this](std::shared_ptr<const DiffableSnapshot> s, bool, DiffableDataSource::Completion done) {
    // Queued even from the GUI thread, so every apply keeps its place in line.
    QMetaObject::invokeMethod(
        this, [this, s = std::move(s), done = std::move(done)] {
          applySnapshot(s);
          if (done) done();
        },
        Qt::QueuedConnection);
  });
  applySnapshot(std::make_shared<const DiffableSnapshot>(dataSource_->snapshot()));
}

int CollectionView::numberOfItems(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return snapshot_->numberOfItems(snapshot_->sectionIdentifiers()[section]);
}

void CollectionView::applySnapshot(std::shared_ptr<const DiffableSnapshot> snapshot) {
  // A row that is replaced or goes while it has the focus passes it on, as a reload does.
  const auto mark = markFocus();
  const std::optional<IndexPath> anchorWasAt = anchor_ ? snapshot_->indexPathOf(*anchor_) : std::nullopt;
  const auto lastOf = [this]() -> std::optional<AnyHashable> {
    const auto all = allPaths();
    return all.empty() ? std::nullopt : snapshot_->itemAt(all.back());
  };
  // A conversation read from its latest message keeps to the latest while the keyboard is elsewhere.
  const bool followsLast = startsAtLastRow && !hasFocus() && anchor_ && lastOf() == anchor_;
  snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<DiffableSnapshot>();
  if (followsLast) anchor_ = lastOf();
  if (mark && !snapshot_->contains(mark->item)) replacing_ = mark;
  const auto replaced = qScopeGuard([this] { replacing_.reset(); });
  // Forget what is gone; cells of items that stay keep their configuration.
  std::erase_if(selected_, [this](const AnyHashable& id) { return !snapshot_->contains(id); });
  std::erase_if(measured_, [this](const auto& kv) { return !snapshot_->contains(kv.first); });
  if (anchor_ && !snapshot_->contains(*anchor_)) {
    // The keyboard's current row stays where it was when its item is replaced (a record
    // changed elsewhere) or goes: Return then acts on the row the frame shows.
    anchor_.reset();
    if (anchorWasAt) anchor_ = snapshot_->itemAt(*anchorWasAt);
  }
  // Rows that arrive while the list has the focus show it at once.
  if (hasFocus()) chooseCurrentRow();
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!snapshot_->contains(it->first)) {
      recycle(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& id : snapshot_->reloadedItems()) {
    if (auto it = visible_.find(id); it != visible_.end()) {
      recycle(it->second);
      visible_.erase(it);
    }
  }
  for (auto& [h, f] : supplementaries_) {
    delete h;
    delete f;
  }
  supplementaries_.clear();
  if (supplementaryProvider_) {
    for (int s = 0; s < numberOfSections(); ++s) {
      SectionLayout l = layoutFor(s);
      QWidget* h = l.headerHeight > 0 ? supplementaryProvider_(*this, s, true) : nullptr;
      QWidget* f = l.footerHeight > 0 ? supplementaryProvider_(*this, s, false) : nullptr;
      for (QWidget* w : {h, f})
        if (w) w->setParent(viewport());
      supplementaries_.emplace_back(h, f);
    }
  }
  relayout();
  if (!focusComingField(mark.has_value()) || !mark) restoreFocus(mark);
  replacing_.reset();
  settleParkedCell();
  Q_EMIT rowsRebuilt();
}

void CollectionView::focusFieldOfComingItem(std::function<bool(const AnyHashable&)> matches) {
  comingField_ = std::move(matches);
}

bool CollectionView::focusComingField(bool focusInList) {
  if (!comingField_) return false;
  std::optional<IndexPath> at;
  const auto& ids = snapshot_->sectionIdentifiers();
  for (int s = 0; s < static_cast<int>(ids.size()) && !at; ++s) {
    const auto& items = snapshot_->itemIdentifiers(ids[s]);
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (comingField_(items[i])) {
        at = IndexPath{s, i};
        break;
      }
  }
  if (!at) return false;
  comingField_ = nullptr;
  if (!focusInList) return false;
  scrollToItem(*at);
  CollectionViewCell* cell = cellForItem(*at);
  if (!cell) return false;
  for (QWidget* stop : usableTabStopsOf(cell))
    if (isEditableText(stop)) {
      stop->setFocus(Qt::OtherFocusReason);
      return true;
    }
  return false;
}

void CollectionView::reloadData() {
  // The row that has the keyboard's focus keeps it through the reload, wherever the row now stands.
  const auto mark = markFocus();
  for (auto& [id, cell] : visible_) recycle(cell);
  visible_.clear();
  relayout();
  restoreFocus(mark);
  Q_EMIT rowsRebuilt();
}

std::optional<CollectionView::FocusMark> CollectionView::markFocus() const {
  // The window's focus widget: the one that has the keyboard once the window is active
  // again (a picker or sheet over it may hold the application's focus meanwhile).
  QWidget* focus = window()->focusWidget();
  CollectionViewCell* holder = focus ? cellHolding(focus) : nullptr;
  if (!holder) return std::nullopt;
  for (const auto& [id, cell] : visible_)
    if (cell == holder) {
      const auto stops = usableTabStopsOf(cell);
      FocusMark mark;
      mark.item = id;
      mark.stop = static_cast<int>(std::find(stops.begin(), stops.end(), focus) - stops.begin());
      if (auto path = snapshot_->indexPathOf(id)) {
        mark.section = snapshot_->sectionIdentifiers()[path->section];
        mark.index = path->item;
      }
      mark.reuseIdentifier = cell->reuseIdentifier_;
      mark.before = snapshot_;
      mark.kind = focus->metaObject();
      mark.typing = isEditableText(focus);
      return mark;
    }
  return std::nullopt;
}

bool CollectionView::replaces(const FocusMark& mark, IndexPath path, const std::string& reuseIdentifier) const {
  if (mark.typing || reuseIdentifier != mark.reuseIdentifier || !mark.before || !mark.section.hasValue()) return false;
  const auto& ids = snapshot_->sectionIdentifiers();
  if (path.section < 0 || path.section >= static_cast<int>(ids.size()) || !(ids[path.section] == mark.section))
    return false;
  auto item = snapshot_->itemAt(path);
  return item && !mark.before->contains(*item);
}

void CollectionView::restoreFocus(const std::optional<FocusMark>& mark) {
  if (!mark) return;
  // Hiding a focused cell moves the focus on to the next widget: it comes back here.
  if (QWidget* now = window()->focusWidget(); now && now->isVisible() && cellHolding(now) && cellHolding(now) != parked_) {
    // Kept by a row rebuilt as another item: a screen reader hears what the control is now.
    if (!snapshot_->contains(mark->item)) {
      // Its name first, whether or not its window is active now: an assistive program keeps
      // the name it was last told of, and would tell the old one when the window is back.
      QAccessibleEvent named(now, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
      if (now == QApplication::focusWidget()) {
        QAccessibleEvent told(now, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
      }
    }
    return;
  }
  // The same row wherever it stands now. A row that went leaves the focus on the list
  // (never on another row's control, where typing would land in the wrong field), so
  // that the keyboard is not left on nothing.
  // `another`: the row of an item that replaced the marked one, whose control takes the
  // focus only where it is of the same kind and no field the typing would go on into.
  const auto focusRow = [&](IndexPath path, bool another) {
    scrollToItem(path);
    CollectionViewCell* cell = cellForItem(path);
    if (!cell || (another && cell->reuseIdentifier_ != mark->reuseIdentifier)) return false;
    const auto stops = usableTabStopsOf(cell);
    if (stops.empty()) return false;
    QWidget* stop = stops[std::min<std::size_t>(std::size_t(std::max(0, mark->stop)), stops.size() - 1)];
    if (another && (mark->typing || stop->metaObject() != mark->kind || isEditableText(stop))) return false;
    if (stop == QApplication::focusWidget() && another) {
      // The control kept its focus through the rebuild: told as it reads now.
      QAccessibleEvent told(stop, QAccessible::Focus);
      QAccessible::updateAccessibility(&told);
    }
    stop->setFocus(Qt::OtherFocusReason);
    return true;
  };
  if (auto path = snapshot_->indexPathOf(mark->item)) {
    if (focusRow(*path, false)) return;
  } else if (mark->section.hasValue()) {
    // The row was rebuilt as another item (an add card that now reads "Add another"): the
    // new row of the same kind nearest to where it stood.
    const auto& ids = snapshot_->sectionIdentifiers();
    const auto at = std::find(ids.begin(), ids.end(), mark->section);
    if (at != ids.end()) {
      const int section = static_cast<int>(at - ids.begin());
      const int count = numberOfItems(section);
      std::vector<int> order(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](int a, int b) { return std::abs(a - mark->index) < std::abs(b - mark->index); });
      constexpr int kLookAround = 50;
      for (std::size_t k = 0; k < order.size() && k < kLookAround; ++k) {
        const IndexPath p{section, order[k]};
        auto item = snapshot_->itemAt(p);
        if (item && !mark->before->contains(*item) && focusRow(p, true)) return;
      }
      // The row went (its Remove button's): in a form, the nearest row's control of the same
      // kind, the next before the previous, else the nearest other control of the section
      // (its add card); never a field, where typing would go on into another row.
      if (tabReachesEveryItem && !mark->typing) {
        const auto focusNear = [&](IndexPath p, bool sameKind) {
          auto item = snapshot_->itemAt(p);
          if (!item || (sameKind && !mark->before->contains(*item))) return false;
          scrollToItem(p);
          CollectionViewCell* cell = cellForItem(p);
          if (!cell || (sameKind && cell->reuseIdentifier_ != mark->reuseIdentifier)) return false;
          const auto stops = usableTabStopsOf(cell);
          if (stops.empty()) return false;
          QWidget* stop = stops[std::min<std::size_t>(std::size_t(std::max(0, mark->stop)), stops.size() - 1)];
          if (!sameKind) {
            const auto plain = std::find_if(stops.begin(), stops.end(), [](QWidget* w) { return !isEditableText(w); });
            stop = plain == stops.end() ? nullptr : *plain;
          }
          if (!stop || isEditableText(stop) || (sameKind && stop->metaObject() != mark->kind)) return false;
          stop->setFocus(Qt::OtherFocusReason);
          return true;
        };
        for (bool sameKind : {true, false})
          for (std::size_t k = 0; k < order.size() && k < kLookAround; ++k)
            if (focusNear(IndexPath{section, order[k]}, sameKind)) return;
      }
    }
  }
  if (focusPolicy() & Qt::TabFocus) setFocus(Qt::OtherFocusReason);
}

void CollectionView::invalidateLayout() {
  const int scroll = verticalScrollBar()->value();
  const auto& ids = snapshot_->sectionIdentifiers();
  for (int s = 0; s < static_cast<int>(sections_.size()) && s < static_cast<int>(ids.size()); ++s) {
    const auto& g = sections_[s];
    if (g.layout.kind != SectionLayout::Kind::list || !g.layout.estimatedHeight) continue;
    auto [from, to] = visibleItems(g, scroll, scroll + viewport()->height());
    const auto& items = snapshot_->itemIdentifiers(ids[s]);
    for (int i = from; i < to; ++i) {
      auto it = visible_.find(items[i]);
      if (it == visible_.end()) continue;
      CollectionViewCell* cell = it->second;
      const int h = cell->hasHeightForWidth() ? cell->heightForWidth(g.itemWidth) : cell->sizeHint().height();
      measured_[items[i]] = std::max({h, cell->minimumHeight(), 1});
    }
  }
  relayout();
}

SectionLayout CollectionView::layoutFor(int section) const {
  if (layoutProvider_ && section < numberOfSections())
    return layoutProvider_(section, snapshot_->sectionIdentifiers()[section]);
  return defaultLayout_;
}

void CollectionView::relayout() {
  const int width = viewport()->width();
  lastWidth_ = width;
  sections_.clear();
  int y = 0;
  const auto& ids = snapshot_->sectionIdentifiers();
  for (int s = 0; s < static_cast<int>(ids.size()); ++s) {
    SectionGeometry g;
    g.layout = layoutFor(s);
    const auto& l = g.layout;
    g.top = y;
    g.count = snapshot_->numberOfItems(ids[s]);
    g.itemsTop = y + l.headerHeight + l.contentInsets.top;
    const int avail = std::max(1, width - l.contentInsets.left - l.contentInsets.right);
    int rows = 0, rowStride = l.itemHeight + l.lineSpacing;
    switch (l.kind) {
      case SectionLayout::Kind::list:
        g.perRow = 1;
        g.itemWidth = l.maxItemWidth > 0 ? std::min(l.maxItemWidth, avail) : avail;
        g.itemsLeft = (avail - g.itemWidth) / 2;
        break;
      case SectionLayout::Kind::tiles:
        g.itemWidth = std::min(l.tileWidth, avail);
        g.perRow = std::max(1, (avail + l.interItemSpacing) / (g.itemWidth + l.interItemSpacing));
        break;
      case SectionLayout::Kind::columns:
        g.perRow = l.columnCount;
        g.itemWidth = std::max(1, (avail - (l.columnCount - 1) * l.interItemSpacing) / l.columnCount);
        break;
    }
    if (l.kind == SectionLayout::Kind::list && l.estimatedHeight) {
      const auto& items = snapshot_->itemIdentifiers(ids[s]);
      g.rowTops.reserve(items.size() + 1);
      int top = g.itemsTop;
      for (const auto& item : items) {
        g.rowTops.push_back(top);
        auto m = measured_.find(item);
        top += (m == measured_.end() ? l.itemHeight : m->second) + l.lineSpacing;
      }
      g.rowTops.push_back(top);
      g.itemsBottom = items.empty() ? g.itemsTop : top - l.lineSpacing;
    } else {
      rows = (g.count + g.perRow - 1) / g.perRow;
      g.itemsBottom = g.itemsTop + (rows > 0 ? rows * rowStride - l.lineSpacing : 0);
    }
    g.bottom = g.itemsBottom + l.contentInsets.bottom + l.footerHeight;
    y = g.bottom;
    sections_.push_back(std::move(g));
  }
  contentHeight_ = y;
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
  placeSupplementaries();
  updateVisibleCells();
}

QRect CollectionView::rectForItem(IndexPath path) const {
  if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) return {};
  const auto& g = sections_[path.section];
  if (path.item < 0 || path.item >= g.count) return {};
  const auto& l = g.layout;
  if (!g.rowTops.empty())
    return QRect(l.contentInsets.left + g.itemsLeft, g.rowTops[path.item], g.itemWidth,
                 g.rowTops[path.item + 1] - g.rowTops[path.item] - l.lineSpacing);
  const RowPlace at = rowPlace(g, path.item);
  const int col = at.column;
  int width = g.itemWidth;
  int left = col * (g.itemWidth + l.interItemSpacing);
  if (sharesRows(g) && at.length < g.perRow) {
    // The row's items share what the full rows' take: the same left and right edges.
    const int rowWidth = g.perRow * g.itemWidth + (g.perRow - 1) * l.interItemSpacing;
    width = std::max(1, (rowWidth - (at.length - 1) * l.interItemSpacing) / at.length);
    left = col * (width + l.interItemSpacing);
    if (col == at.length - 1) width = rowWidth - left;
  }
  return QRect(l.contentInsets.left + g.itemsLeft + left, g.itemsTop + at.row * (l.itemHeight + l.lineSpacing), width,
               l.itemHeight);
}

std::pair<int, int> CollectionView::visibleItems(const SectionGeometry& g, int top, int bottom) const {
  if (g.count == 0 || bottom <= g.itemsTop || top >= g.itemsBottom) return {0, 0};
  if (!g.rowTops.empty()) {
    auto first = std::upper_bound(g.rowTops.begin(), g.rowTops.end() - 1, top) - g.rowTops.begin() - 1;
    auto last = std::lower_bound(g.rowTops.begin(), g.rowTops.end() - 1, bottom) - g.rowTops.begin();
    return {std::max<int>(0, first), std::min<int>(g.count, last)};
  }
  const int stride = g.layout.itemHeight + g.layout.lineSpacing;
  const int rows = rowCount(g);
  const int firstRow = std::max(0, (top - g.itemsTop) / stride);
  const int lastRow = (bottom - g.itemsTop + stride - 1) / stride;
  const auto start = [&](int row) { return row >= rows ? g.count : rowAt(g, row).first; };
  return {start(firstRow), start(lastRow)};
}

namespace {
// The widgets inside `cell` that Tab stops at, in their present order.
std::vector<QWidget*> tabStopsOf(QWidget* cell) {
  std::vector<QWidget*> stops;
  if ((cell->focusPolicy() & Qt::TabFocus) && !cell->focusProxy()) stops.push_back(cell);
  for (QWidget* w : cell->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
  return stops;
}
// Those that Tab can stop at now: shown and enabled.
std::vector<QWidget*> usableTabStopsOf(QWidget* cell) {
  std::vector<QWidget*> stops = tabStopsOf(cell);
  std::erase_if(stops, [cell](QWidget* w) { return !w->isEnabled() || (w != cell && !w->isVisibleTo(cell)); });
  // The chain's order, which the list keeps in the rows' order.
  std::vector<QWidget*> ordered;
  if (stops.empty()) return ordered;
  QWidget* w = stops.front();
  for (std::size_t guard = 0; ordered.size() < stops.size() && guard < 4 * stops.size() + 64; ++guard) {
    if (std::find(stops.begin(), stops.end(), w) != stops.end() &&
        std::find(ordered.begin(), ordered.end(), w) == ordered.end())
      ordered.push_back(w);
    w = w->nextInFocusChain();
  }
  for (QWidget* s : stops)
    if (std::find(ordered.begin(), ordered.end(), s) == ordered.end()) ordered.push_back(s);
  return ordered;
}
}  // namespace

void CollectionView::updateVisibleCells() {
  if (placingCells_) {
    placeAgain_ = true;
    return;
  }
  // Bounded: a list that asks again on every pass is left as the last pass placed it.
  for (int pass = 0; pass < 8; ++pass) {
    placingCells_ = true;
    placeAgain_ = false;
    const bool remeasure = placeVisibleCells();
    placingCells_ = false;
    if (remeasure) {
      relayout();  // measured heights settle in one more pass
      return;
    }
    if (!placeAgain_) return;
  }
}

// True when a measured height differs from what the layout assumed.
bool CollectionView::placeVisibleCells() {
  const int scroll = verticalScrollBar()->value();
  const int top = scroll, bottom = scroll + viewport()->height();
  std::unordered_map<AnyHashable, CollectionViewCell*> next;
  std::vector<std::pair<IndexPath, AnyHashable>> wanted;
  const auto& ids = snapshot_->sectionIdentifiers();
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    auto [from, to] = visibleItems(sections_[s], top, bottom);
    const auto& items = snapshot_->itemIdentifiers(ids[s]);
    for (int i = from; i < to; ++i) wanted.emplace_back(IndexPath{s, i}, items[i]);
  }
  for (const auto& [path, item] : wanted) {
    if (auto it = visible_.find(item); it != visible_.end()) {
      next.emplace(item, it->second);
      visible_.erase(it);
    }
  }
  for (auto& [id, cell] : visible_) recycle(cell);
  visible_ = std::move(next);
  bool remeasure = false;
  const auto placing = snapshot_;
  for (const auto& [path, item] : wanted) {
    // A snapshot applied meanwhile (by a cell's configuration) is placed by the next pass.
    if (snapshot_ != placing || path.section >= static_cast<int>(sections_.size())) break;
    CollectionViewCell* cell = nullptr;
    if (auto it = visible_.find(item); it != visible_.end()) {
      cell = it->second;
    } else {
      if (!cellProvider_) continue;
      cell = cellProvider_(*this, path, item);
      if (!cell) continue;
      if (cell->parentWidget() != viewport()) cell->setParent(viewport());
      if (snapshot_ != placing) {
        recycle(cell);
        placeAgain_ = true;
        break;
      }
      if (!visible_.emplace(item, cell).second) {
        recycle(cell);
        continue;
      }
      if (willDisplayCell) willDisplayCell(cell, path);
      // A cell placed before anyone listened may have been read since: another item is another name.
      if (cell->toldName_.isNull() && cell->lastItem_.hasValue() && !(cell->lastItem_ == item))
        cell->toldName_ = QStringLiteral("");
      tellNameIfChanged(cell);
      const auto& l = sections_[path.section].layout;
      if (l.kind == SectionLayout::Kind::list && l.estimatedHeight) {
        int w = sections_[path.section].itemWidth;
        int h = cell->hasHeightForWidth() ? cell->heightForWidth(w) : cell->sizeHint().height();
        h = std::max(h, cell->minimumHeight());
        h = std::max(h, 1);
        auto [m, inserted] = measured_.emplace(item, h);
        if (inserted ? h != l.itemHeight : m->second != h) remeasure = true;
        m->second = h;
      }
    }
    cell->setSelected(selected_.count(item) != 0);
    // In a list that ticks on click, the keyboard's current card shows highlighted.
    cell->setHighlighted(togglesOnClick && anchor_ && *anchor_ == item);
    cell->setAlternate(alternatingRowColors && path.item % 2 == 1);
    QRect r = rectForItem(path).translated(0, -scroll);
    cell->setGeometry(r);
    cell->lastPath_ = path;
    cell->lastItem_ = item;
    cell->show();
  }
  // Tab walks the cells in the list's order, not in the order they happened to be made or reused.
  // A form's rows stand in the window's chain right after the list, where the list is: cells
  // made later would otherwise stand at the chain's end, and Tab would go from the window's
  // last control into the form, past the controls the window has before it.
  QWidget* previous = tabReachesEveryItem ? this : nullptr;
  for (const auto& [path, item] : wanted) {
    auto it = visible_.find(item);
    if (it == visible_.end()) continue;
    for (QWidget* field : tabStopsOf(it->second)) {
      if (previous && previous->nextInFocusChain() != field) QWidget::setTabOrder(previous, field);
      previous = field;
    }
  }
  // A focused row whose item was replaced keeps its cell shown until the focus has passed to
  // the replacement: letting go of the focus first would be told as a focus of its own.
  if (!replacing_) settleParkedCell();
  placeCurrentFrame();
  return remeasure;
}

// A reused cell configured for another item (or anew) reads differently: assistive programs
// keep the name they last read of an object, and would go on saying the old one.
void CollectionView::tellNameIfChanged(CollectionViewCell* cell) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(cell);
  if (!told) return;
  const QString name = told->text(QAccessible::Name);
  const bool changed = !cell->toldName_.isNull() && cell->toldName_ != name;
  cell->toldName_ = name.isNull() ? QStringLiteral("") : name;
  if (!changed) return;
  QAccessibleEvent event(cell, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void CollectionView::focusInEvent(QFocusEvent* event) {
  // The window tells of the list itself once this returns; the row follows it.
  focusArriving_ = true;
  const auto arrived = qScopeGuard([this] { focusArriving_ = false; });
  announced_.reset();
  QMetaObject::invokeMethod(this, [this] { announceCurrent(); }, Qt::QueuedConnection);
  QAbstractScrollArea::focusInEvent(event);
  // Tab into a form goes on to its first control (Backtab to its last): the list itself holds nothing to type.
  if (tabReachesEveryItem && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (focusStopFrom(forward ? 0 : static_cast<int>(allPaths().size()) - 1, forward)) return;
  }
  chooseCurrentRow();
  if (const auto current = currentIndexPath(); current && startsAtLastRow) scrollToItem(*current);
  placeCurrentFrame();
}

bool CollectionView::focusFirstControl() { return tabReachesEveryItem && isVisible() && focusStopFrom(0, true); }

void CollectionView::chooseCurrentRow() {
  // The focus shows from the start, in every list: on the chosen row, else on the first
  // row that can be current, framed and not chosen (Return or Space chooses it).
  if (anchor_ && snapshot_->indexPathOf(*anchor_)) return;
  anchor_.reset();
  if (auto chosen = indexPathsForSelectedItems(); !chosen.empty()) {
    anchor_ = snapshot_->itemAt(chosen.front());
    return;
  }
  // The row the first Down would stand on: where arrows choose, a row the list does not choose
  // (a create card, a card that opens on a click) is framed too, and Return acts on it.
  auto all = allPaths();
  if (startsAtLastRow) std::reverse(all.begin(), all.end());
  for (const auto& p : all)
    if (arrowsOnlyMove ? canBeCurrent(p) : isArrowStop(p)) {
      anchor_ = snapshot_->itemAt(p);
      return;
    }
}

void CollectionView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  announced_.reset();
  announcedCell_ = nullptr;
  placeCurrentFrame();
}

std::optional<IndexPath> CollectionView::currentIndexPath() const {
  if (!anchor_) return std::nullopt;
  return snapshot_->indexPathOf(*anchor_);
}

CollectionViewCell* CollectionView::currentCell() const {
  if (!anchor_) return nullptr;
  auto it = visible_.find(*anchor_);
  return it == visible_.end() ? nullptr : it->second;
}

void CollectionView::announceCurrent() {
  if (focusArriving_ || !hasFocus() || !anchor_) return;
  CollectionViewCell* cell = currentCell();
  if (!cell || !cell->isVisible()) return;
  if (announced_ && *announced_ == *anchor_ && announcedCell_ == cell) return;
  announced_ = *anchor_;
  announcedCell_ = cell;
  QAccessibleEvent event(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

void CollectionView::placeCurrentFrame() {
  CollectionViewCell* cell = nullptr;
  // A ticked card's own background hides its highlight, and a card that draws no selection
  // shows none: the current one is framed too.
  if (anchor_ && hasFocus())
    if (auto it = visible_.find(*anchor_); it != visible_.end())
      if (togglesOnClick || arrowsOnlyMove || selected_.count(*anchor_) == 0 || !it->second->drawsSelection)
        cell = it->second;
  announceCurrent();
  if (!cell) {
    if (currentFrame_) currentFrame_->hide();
    return;
  }
  if (!currentFrame_) currentFrame_ = new CurrentFrame(viewport());
  currentFrame_->setGeometry(cell->geometry());
  currentFrame_->raise();
  currentFrame_->show();
}

void CollectionView::recycle(CollectionViewCell* cell) {
  pool_[cell->reuseIdentifier_].push_back(cell);
  if (focusWithin(cell) && cell->isVisible()) {
    settleParkedCell();
    parked_ = cell;
    return;
  }
  cell->hide();
}

void CollectionView::settleParkedCell() {
  if (!parked_) return;
  CollectionViewCell* cell = std::exchange(parked_, nullptr);
  clearFocusWithin(cell);
  cell->hide();
}

void CollectionView::placeSupplementaries() {
  const int scroll = verticalScrollBar()->value();
  for (int s = 0; s < static_cast<int>(supplementaries_.size()) && s < static_cast<int>(sections_.size()); ++s) {
    const auto& g = sections_[s];
    auto [h, f] = supplementaries_[s];
    if (h) {
      h->setGeometry(0, g.top - scroll, viewport()->width(), g.layout.headerHeight);
      h->show();
    }
    if (f) {
      f->setGeometry(0, g.bottom - g.layout.footerHeight - scroll, viewport()->width(), g.layout.footerHeight);
      f->show();
    }
  }
}

CollectionViewCell* CollectionView::cellForItem(IndexPath path) const {
  auto item = snapshot_->itemAt(path);
  if (!item) return nullptr;
  auto it = visible_.find(*item);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> paths;
  for (const auto& [item, cell] : visible_)
    if (auto p = snapshot_->indexPathOf(item)) paths.push_back(*p);
  std::sort(paths.begin(), paths.end());
  return paths;
}

int CollectionView::realizedCellCount() const {
  int n = static_cast<int>(visible_.size());
  for (const auto& [id, pool] : pool_) n += static_cast<int>(pool.size());
  return n;
}

std::optional<IndexPath> CollectionView::indexPathAt(QPoint viewportPoint) const {
  const QPoint p = viewportPoint + QPoint(0, verticalScrollBar()->value());
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const auto& g = sections_[s];
    if (p.y() < g.itemsTop || p.y() >= g.itemsBottom) continue;
    auto [from, to] = visibleItems(g, p.y(), p.y() + 1);
    for (int i = from; i < to; ++i)
      if (rectForItem({s, i}).contains(p)) return IndexPath{s, i};
  }
  return std::nullopt;
}

void CollectionView::scrollToItem(IndexPath path, ScrollPosition position) {
  QRect r = rectForItem(path);
  if (r.isNull()) return;
  // Brought into view whole with the room around it: the gap to the row above and below, or the
  // section's header and insets at its first and last row. A card flush against the edge has
  // its frame cut there.
  if (position == ScrollPosition::nearest && path.section < static_cast<int>(sections_.size())) {
    const auto& g = sections_[path.section];
    const int rowTop = r.top(), rowBottom = r.bottom() + 1;
    QRect roomy = r;
    roomy.setTop(rowTop <= g.itemsTop ? g.top : rowTop - g.layout.lineSpacing);
    roomy.setBottom((rowBottom >= g.itemsBottom ? g.bottom : rowBottom + g.layout.lineSpacing) - 1);
    if (roomy.height() <= viewport()->height()) r = roomy;
  }
  QScrollBar* bar = verticalScrollBar();
  const int h = viewport()->height();
  int value = bar->value();
  switch (position) {
    case ScrollPosition::top: value = r.top(); break;
    case ScrollPosition::bottom: value = r.bottom() + 1 - h; break;
    case ScrollPosition::centeredVertically: value = r.center().y() - h / 2; break;
    case ScrollPosition::nearest:
      if (r.top() < value) value = r.top();
      else if (r.bottom() + 1 > value + h) value = r.bottom() + 1 - h;
      break;
  }
  bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
  updateVisibleCells();
}

void CollectionView::selectItem(IndexPath path, bool scroll, ScrollPosition position) {
  auto item = snapshot_->itemAt(path);
  if (!item) return;
  if (!allowsMultipleSelection) {
    for (const auto& id : selected_)
      if (auto it = visible_.find(id); it != visible_.end()) it->second->setSelected(false);
    selected_.clear();
  }
  selected_.insert(*item);
  // Rows chosen while the list has not the keyboard (a page restoring its choices, one by one)
  // leave the frame on the first of them, where Tab into the list lands.
  const auto framed = anchor_ ? snapshot_->indexPathOf(*anchor_) : std::nullopt;
  if (!allowsMultipleSelection || hasFocus() || !framed || path < *framed) anchor_ = *item;
  if (togglesOnClick)
    for (auto& [id, cell] : visible_) cell->setHighlighted(id == *anchor_);
  // Chosen before it is told as the focus, so that it is heard chosen.
  CollectionViewCell* cell = cellForItem(path);
  if (cell) cell->setSelected(true);
  placeCurrentFrame();
  if (cell) tellSelectionChanged(cell, allowsMultipleSelection && togglesOnClick);
  if (scroll) scrollToItem(path, position);
}

void CollectionView::deselectItem(IndexPath path) {
  auto item = snapshot_->itemAt(path);
  if (!item) return;
  selected_.erase(*item);
  if (auto* cell = cellForItem(path)) {
    cell->setSelected(false);
    tellSelectionChanged(cell, allowsMultipleSelection && togglesOnClick);
  }
}

void CollectionView::deselectAll() {
  for (const auto& id : selected_)
    if (auto it = visible_.find(id); it != visible_.end()) it->second->setSelected(false);
  selected_.clear();
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  std::vector<IndexPath> paths;
  for (const auto& id : selected_)
    if (auto p = snapshot_->indexPathOf(id)) paths.push_back(*p);
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool CollectionView::isSelected(IndexPath path) const {
  auto item = snapshot_->itemAt(path);
  return item && selected_.count(*item) != 0;
}

void CollectionView::userSelect(IndexPath path, Qt::KeyboardModifiers modifiers, bool again) {
  if (!allowsSelection) return;
  const bool toggle =
      allowsMultipleSelection && (togglesOnClick || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)));
  if (isSelected(path)) {
    if (!allowsMultipleSelection) {
      // The row still shows chosen after the screen it opened has closed: choosing it
      // again opens it again, with no change of the selection to tell.
      if (again && didSelectItem && (!shouldSelectItem || shouldSelectItem(path))) didSelectItem(path);
      return;
    }
    if (!toggle) {
      if (allowsMultipleSelection && indexPathsForSelectedItems().size() > 1) {
        // A plain click on one of several selected rows keeps only that row.
        for (auto p : indexPathsForSelectedItems())
          if (p != path && (!shouldDeselectItem || shouldDeselectItem(p))) {
            deselectItem(p);
            if (didDeselectItem) didDeselectItem(p);
          }
      }
      // It is the current row now, framed and told, wherever the current row was.
      anchor_ = *snapshot_->itemAt(path);
      placeCurrentFrame();
      return;
    }
    if (shouldDeselectItem && !shouldDeselectItem(path)) return;
    deselectItem(path);
    if (didDeselectItem) didDeselectItem(path);
    return;
  }
  if (shouldSelectItem && !shouldSelectItem(path)) return;
  std::vector<IndexPath> dropped;
  if (!allowsMultipleSelection || !toggle) dropped = indexPathsForSelectedItems();
  if (allowsMultipleSelection && !toggle) {
    for (auto p : dropped) deselectItem(p);
  }
  selectItem(path);
  for (auto p : dropped)
    if (didDeselectItem) didDeselectItem(p);
  if (didSelectItem) didSelectItem(path);
}

int CollectionView::indexOfAnchor(const std::vector<IndexPath>& all) const {
  if (!anchor_) return -1;
  auto p = snapshot_->indexPathOf(*anchor_);
  if (!p) return -1;
  auto at = std::find(all.begin(), all.end(), *p);
  return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

std::optional<int> CollectionView::intoNextSection(const std::vector<IndexPath>& all, int at, bool forward,
                                                   int column) const {
  const IndexPath p = all[at];
  const int count = static_cast<int>(all.size());
  // The first item after the section, or the last one before it.
  const int edge = forward ? at + (sections_[p.section].count - p.item) : at - p.item - 1;
  if (edge < 0 || edge >= count) return edge;
  const IndexPath q = all[edge];
  if (q.section < 0 || q.section >= static_cast<int>(sections_.size())) return edge;
  const auto& g = sections_[q.section];
  if (g.perRow <= 1) return edge;
  // Its first row (or last), on the item that stands nearest the column left.
  const RowPlace row = rowAt(g, forward ? 0 : rowCount(g) - 1);
  const int rowStart = row.first;
  const int rowEnd = row.first + row.length;
  int best = rowStart, bestDistance = -1;
  for (int i = rowStart; i < rowEnd; ++i) {
    const int distance = std::abs(rectForItem({q.section, i}).center().x() - column);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return edge - q.item + best;
}

std::optional<int> CollectionView::arrowTarget(const std::vector<IndexPath>& all, int at, int key,
                                               std::optional<int> column) const {
  const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
  const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
  const int count = static_cast<int>(all.size());
  const auto perRowOf = [this](int section) {
    return section >= 0 && section < static_cast<int>(sections_.size()) ? sections_[section].perRow : 1;
  };
  if (at < 0 || at >= count) {
    // From no row: Left and Right only where the items stand in a grid.
    if (across && (count == 0 || perRowOf(all.front().section) <= 1)) return std::nullopt;
    return forward ? 0 : count - 1;
  }
  const IndexPath p = all[at];
  const int perRow = perRowOf(p.section);
  // A list has nothing to its left or right.
  if (across) return perRow > 1 ? std::optional<int>(at + (forward ? 1 : -1)) : std::nullopt;
  const int n = sections_[p.section].count;
  if (perRow <= 1) {
    // On through a list (a line between two grids) in the column the move began in.
    const bool leaves = forward ? p.item == n - 1 : p.item == 0;
    if (column && leaves) return intoNextSection(all, at, forward, *column);
    return at + (forward ? 1 : -1);
  }
  // A grid: the tile of the row above or below that stands nearest the column (the same
  // column, the last one of a shorter row), else on into the next section or back to the end
  // of the previous one, to the tile nearest the same column there.
  const int x = column ? *column : rectForItem(p).center().x();
  const auto& g = sections_[p.section];
  const RowPlace here = rowPlace(g, p.item);
  if (forward ? here.row + 1 >= rowCount(g) : here.row == 0) return intoNextSection(all, at, forward, x);
  const RowPlace next = rowAt(g, here.row + (forward ? 1 : -1));
  int best = next.first, bestDistance = -1;
  for (int i = next.first; i < next.first + next.length; ++i) {
    const int distance = std::abs(rectForItem({p.section, i}).center().x() - x);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return at - p.item + best;
}

namespace {
bool isEdgeKey(int key) { return key == Qt::Key_Home || key == Qt::Key_End; }
}  // namespace

std::optional<int> CollectionView::keyStop(const std::vector<IndexPath>& all, int at, int key,
                                           const std::function<bool(IndexPath)>& stops) {
  // Home and End: the first row the keys stop at from the start, or from the end.
  if (isEdgeKey(key))
    return key == Qt::Key_Home ? arrowStop(all, -1, 0, Qt::Key_Down, stops)
                               : arrowStop(all, -1, static_cast<int>(all.size()) - 1, Qt::Key_Up, stops);
  const auto target = arrowTarget(all, at, key);
  if (!target) return std::nullopt;
  return at < 0 ? arrowStop(all, -1, 0, Qt::Key_Down, stops) : arrowStop(all, at, *target, key, stops);
}

bool CollectionView::moveSelection(int key) {
  const std::vector<IndexPath> all = allPaths();
  if (all.empty()) return true;
  const int at = indexOfAnchor(all);
  if (!isEdgeKey(key) && !arrowTarget(all, at, key)) return false;
  const auto stop = keyStop(all, at, key, [this](IndexPath p) { return isArrowStop(p); });
  // Nothing further that way: the row stays, chosen (and with it any other row chosen with it).
  const int next = stop ? *stop : at;
  if (next < 0 || (!stop && isSelected(all[next]))) return true;
  if (allowsSelection && !isSelected(all[next]) && shouldSelectItem && !shouldSelectItem(all[next])) {
    // A row the list does not select (a header, or a card that opens instead):
    // the key still makes it the current row, framed, which Return activates
    // and the next key moves on from.
    anchor_ = *snapshot_->itemAt(all[next]);
    placeCurrentFrame();
  } else {
    userSelect(all[next], Qt::NoModifier);
  }
  scrollToItem(all[next]);
  return true;
}

std::vector<IndexPath> CollectionView::allPaths() const {
  std::vector<IndexPath> all;
  for (int s = 0; s < numberOfSections(); ++s)
    for (int i = 0; i < numberOfItems(s); ++i) all.push_back({s, i});
  return all;
}

bool CollectionView::isArrowStop(IndexPath path) const {
  if (keyboardSkips && keyboardSkips(path)) return false;
  const CollectionViewCell* cell = cellForItem(path);
  return !cell || !cell->passedByArrows;
}

bool CollectionView::canBeCurrent(IndexPath path) const {
  if (!isArrowStop(path)) return false;
  if (!allowsSelection || (shouldSelectItem && !shouldSelectItem(path))) return static_cast<bool>(didActivateItem);
  return true;
}

std::optional<int> CollectionView::arrowStop(const std::vector<IndexPath>& all, int at, int next, int key,
                                             const std::function<bool(IndexPath)>& stops) {
  const int count = static_cast<int>(all.size());
  const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1 : -1;
  // Up or Down from a grid keeps its column over the rows it passes (a line between groups).
  std::optional<int> column;
  if ((key == Qt::Key_Down || key == Qt::Key_Up) && at >= 0 && all[at].section < static_cast<int>(sections_.size()) &&
      sections_[all[at].section].perRow > 1)
    column = rectForItem(all[at]).center().x();
  const auto pastIt = [&](int i) {
    if (!column) return i + step;
    const auto on = arrowTarget(all, i, key, column);
    return on ? *on : i + step;
  };
  // A row not made yet may turn out, once scrolled in and made, to be one the keys pass over
  // (a separator): the move goes on past it.
  for (int guard = 0; guard < count; ++guard) {
    while (next >= 0 && next < count && !stops(all[next])) next = pastIt(next);
    if (next < 0 || next >= count) return std::nullopt;
    const bool made = cellForItem(all[next]) != nullptr;
    if (!made) scrollToItem(all[next]);
    if (made || stops(all[next])) return next;
    next = pastIt(next);
  }
  return std::nullopt;
}

bool CollectionView::moveCurrent(int key) {
  const std::vector<IndexPath> all = allPaths();
  if (all.empty()) return true;
  const int at = indexOfAnchor(all);
  const auto target = isEdgeKey(key) ? std::optional<int>(0) : arrowTarget(all, at, key);
  if (!target) return false;
  // Nothing further that way: the current row stays.
  const auto current = [this](IndexPath p) { return canBeCurrent(p); };
  const auto stop = isEdgeKey(key) ? keyStop(all, at, key, current) : arrowStop(all, at, *target, key, current);
  if (!stop) return true;
  anchor_ = *snapshot_->itemAt(all[*stop]);
  scrollToItem(all[*stop]);
  placeCurrentFrame();
  return true;
}

void CollectionView::takeKeyboardFromRow() {
  if (hasFocus()) return;
  QWidget* focus = QApplication::focusWidget();
  // A field keeps its arrows; Up and Down it leaves unused are no move of the list.
  if (!focus || qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
      qobject_cast<QPlainTextEdit*>(focus))
    return;
  CollectionViewCell* from = cellHolding(focus);
  if (!from) return;
  for (const auto& [item, shown] : visible_)
    if (shown == from) {
      anchor_ = item;
      break;
    }
  // The window tells of the list first; the row the arrow leads to follows.
  setFocus(Qt::OtherFocusReason);
}

bool CollectionView::activateRow(IndexPath path) {
  if (didActivateItem) {
    didActivateItem(path);
    return true;
  }
  CollectionViewCell* cell = cellForItem(path);
  return cell && cell->pressByKeyboard();
}

CollectionViewCell* CollectionView::cellHolding(QWidget* widget) const {
  for (QWidget* w = widget; w && w != this; w = w->parentWidget())
    if (w->parentWidget() == viewport())
      if (auto* cell = qobject_cast<CollectionViewCell*>(w)) return cell;
  return nullptr;
}

bool CollectionView::focusStopFrom(int index, bool forward) {
  const std::vector<IndexPath> all = allPaths();
  const int count = static_cast<int>(all.size());
  // Bounded: a long run of rows without a control is left as Tab leaves any list.
  constexpr int kLookAhead = 200;
  for (int step = 0, i = index; step < kLookAhead && i >= 0 && i < count; ++step, i += forward ? 1 : -1) {
    scrollToItem(all[i]);
    CollectionViewCell* c = cellForItem(all[i]);
    if (!c) continue;
    const std::vector<QWidget*> there = usableTabStopsOf(c);
    if (there.empty()) continue;
    (forward ? there.front() : there.back())->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

bool CollectionView::enterByTab(bool forward) {
  const int count = static_cast<int>(allPaths().size());
  const int scroll = verticalScrollBar()->value();
  if (focusStopFrom(forward ? 0 : count - 1, forward)) return true;
  // No control in reach: the list is left as it was, for Qt's own walk.
  verticalScrollBar()->setValue(scroll);
  updateVisibleCells();
  return false;
}

bool CollectionView::leaveList(bool next) {
  // The first control before or after the list in the window's chain, past the list's own.
  QWidget* w = this;
  for (int guard = 0; guard < 10000; ++guard) {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == this) break;
    if (isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisible() &&
        w->window() == window()) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

bool CollectionView::focusNextPrevChild(bool next) {
  // Hidden with the focus in it (its screen gave way): where the focus goes is its holder's business.
  if (!isVisible()) return QAbstractScrollArea::focusNextPrevChild(next);
  // A row's control hidden as its cell is made ready for the row's new item lets the
  // focus go: the list keeps it (the next row's editor would take the typing), and a
  // new snapshot gives it back to the row.
  if (placingCells_ && (focusPolicy() & Qt::TabFocus)) {
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  QPointer<QWidget> focus = QApplication::focusWidget();
  CollectionViewCell* cell = focus ? cellHolding(focus) : nullptr;
  std::optional<IndexPath> from;
  if (cell)
    for (const auto& [item, shown] : visible_)
      if (shown == cell) from = snapshot_->indexPathOf(item);
  if (tabReachesEveryItem && !from && focus == this) {
    // The list itself has the focus (its row went): Tab goes on to the shown rows' controls.
    const std::vector<IndexPath> all = allPaths();
    const std::vector<IndexPath> shown = indexPathsForVisibleItems();
    if (!shown.empty()) {
      const IndexPath at = next ? shown.front() : shown.back();
      const int index = static_cast<int>(std::find(all.begin(), all.end(), at) - all.begin());
      if (focusStopFrom(index, next)) return true;
    }
    return leaveList(next);
  }
  if (!tabReachesEveryItem || !from) {
    const bool moved = QAbstractScrollArea::focusNextPrevChild(next);
    // The row the focus moved into is scrolled into view.
    if (CollectionViewCell* now = cellHolding(QApplication::focusWidget()))
      for (const auto& [item, shown] : visible_)
        if (shown == now) {
          if (auto p = snapshot_->indexPathOf(item)) scrollToItem(*p);
          break;
        }
    return moved;
  }
  // A form: the next control of the row, else of the next row that has one (made
  // and scrolled in as needed), else out of the list.
  const std::vector<QWidget*> stops = usableTabStopsOf(cell);
  auto at = std::find(stops.begin(), stops.end(), focus.data());
  if (at != stops.end() && (next ? at + 1 != stops.end() : at != stops.begin())) {
    QWidget* target = next ? *(at + 1) : *(at - 1);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollToItem(*from);
    return true;
  }
  const std::vector<IndexPath> all = allPaths();
  const int start = static_cast<int>(std::find(all.begin(), all.end(), *from) - all.begin());
  const int scroll = verticalScrollBar()->value();
  if (focusStopFrom(next ? start + 1 : start - 1, next)) return true;
  // No further control in the list: back where it was, and out of the list.
  verticalScrollBar()->setValue(scroll);
  updateVisibleCells();
  return leaveList(next);
}

void CollectionView::resizeEvent(QResizeEvent* event) {
  const int before = lastWidth_;
  // A panel that grows or shrinks around the list (a form's inspector as it opens) moves its
  // rows: the row that has the keyboard may leave the rows made and its cell go to another
  // row, which would leave the keyboard on nothing. It keeps it, scrolled into view. A list
  // resized while hidden (its screen going) leaves the keyboard to the screens.
  const auto mark = isVisible() ? markFocus() : std::nullopt;
  QAbstractScrollArea::resizeEvent(event);
  relayout();
  // Rows measured at the old width would keep a height their wrapped text no longer fits.
  if (before != -1 && before != lastWidth_) invalidateLayout();
  if (!mark || !isVisible()) return;
  QWidget* now = window()->focusWidget();
  if (!now || now == this || !now->isVisible()) restoreFocus(mark);
}

void CollectionView::scrollContentsBy(int, int) {
  placeSupplementaries();
  updateVisibleCells();
}

bool CollectionView::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }

void CollectionView::mousePressEvent(QMouseEvent* event) {
  const auto path =
      event->button() == Qt::LeftButton ? indexPathAt(event->position().toPoint()) : std::optional<IndexPath>();
  // The row clicked is the current row, as the arrows would leave it, chosen or not (a create card
  // that opens a pane): the keyboard comes back to it when what it opened closes.
  const bool current = path && (arrowsOnlyMove ? canBeCurrent(*path) : isArrowStop(*path));
  if (current) {
    anchor_ = snapshot_->itemAt(*path);
    if (togglesOnClick)
      for (auto& [id, cell] : visible_) cell->setHighlighted(id == *anchor_);
  }
  const bool had = hasFocus();
  setFocus(Qt::MouseFocusReason);
  if (current && had) placeCurrentFrame();
  if (path) userSelect(*path, event->modifiers(), true);
}

void CollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (auto path = indexPathAt(event->position().toPoint()); path && didActivateItem) didActivateItem(*path);
}

void CollectionView::contextMenuEvent(QContextMenuEvent* event) {
  if (!contextMenuRequested) return;
  // The menu key acts on the current row, whatever the mouse points at; the menu opens over it.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    const auto path = currentIndexPath();
    if (!path) return;
    scrollToItem(*path);
    CollectionViewCell* cell = cellForItem(*path);
    const QPoint at = cell ? cell->mapToGlobal(cell->rect().center()) : event->globalPos();
    contextMenuRequested(*path, at);
    return;
  }
  if (auto path = indexPathAt(event->pos())) contextMenuRequested(*path, event->globalPos());
}

void CollectionView::keyPressEvent(QKeyEvent* event) {
  // A list that ticks on click: the arrows move the current card, Space and Return tick or untick it.
  if (allowsMultipleSelection && togglesOnClick) {
    const int key = event->key();
    const std::vector<IndexPath> all = allPaths();
    const int at = indexOfAnchor(all);
    const bool moves = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Right
                           ? arrowTarget(all, at, key).has_value()
                           : isEdgeKey(key);
    if (moves && !all.empty()) {
      const auto stop = keyStop(all, at, key, [this](IndexPath p) { return isArrowStop(p); });
      // Nothing further that way: the current card stays.
      if (!stop) return;
      anchor_ = *snapshot_->itemAt(all[*stop]);
      for (auto& [id, cell] : visible_) cell->setHighlighted(id == *anchor_);
      scrollToItem(all[*stop]);
      return;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && anchor_) {
      if (auto p = snapshot_->indexPathOf(*anchor_)) {
        userSelect(*p, Qt::NoModifier);
        return;
      }
    }
  }
  if (arrowsOnlyMove) {
    switch (event->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
        takeKeyboardFromRow();
        if (moveCurrent(event->key())) return;
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        if (anchor_)
          if (auto p = snapshot_->indexPathOf(*anchor_)) {
            if (allowsSelection && (!shouldSelectItem || shouldSelectItem(*p))) userSelect(*p, Qt::NoModifier, true);
            else activateRow(*p);
            return;
          }
        break;
      default: break;
    }
  }
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (moveSelection(event->key())) return;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (anchor_)
        if (auto p = snapshot_->indexPathOf(*anchor_)) {
          // The framed row the list does not choose (a create card) opens by Return and Space.
          if (allowsSelection && shouldSelectItem && !shouldSelectItem(*p)) {
            if (activateRow(*p)) return;
          } else if (allowsSelection && !allowsMultipleSelection && !isSelected(*p)) {
            // The row framed as the list took the focus, not chosen yet.
            userSelect(*p, Qt::NoModifier);
            if (event->key() != Qt::Key_Space && didActivateItem) didActivateItem(*p);
            return;
          } else if (event->key() != Qt::Key_Space && didActivateItem) {
            didActivateItem(*p);
            return;
          }
        }
      break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (deleteRequested && !selected_.empty()) {
        deleteRequested(indexPathsForSelectedItems());
        return;
      }
      // A list that chooses nothing removes the row the keys are on.
      if (deleteRequested && !allowsSelection && anchor_)
        if (auto p = snapshot_->indexPathOf(*anchor_)) {
          deleteRequested({*p});
          return;
        }
      break;
    default: break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace platform::ui
