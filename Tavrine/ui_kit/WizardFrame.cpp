#include "Tavrine/ui_kit/WizardFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

namespace {
// As every screen's bottom bar: 44 points.
constexpr int kBarHeight = 34;
}  // namespace

WizardFrame::WizardFrame(QWidget* notice, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* side = new QWidget(this);
  side->setObjectName("wizardSteps");
  side->setFixedWidth(scaledPoints(260));
  side->setStyleSheet("#wizardSteps { background: palette(alternate-base); border-right: 1px solid palette(mid); }");
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(scaledPoints(14), scaledPoints(16), scaledPoints(14), scaledPoints(16));
  steps_ = new QVBoxLayout;
  steps_->setSpacing(0);
  sideLayout->addLayout(steps_);
  sideLayout->addStretch();
  if (notice) {
    notice->setParent(side);
    sideLayout->addWidget(notice);
  }
  auto* column = new QWidget(this);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  auto* area = new QWidget(column);
  pageArea_ = new QVBoxLayout(area);
  pageArea_->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(area, 1);
  barPlace_ = new QWidget(column);
  barPlace_->setObjectName("wizardButtonBar");
  barPlace_->setFixedHeight(kBarHeight);
  auto* barLayout = new QVBoxLayout(barPlace_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(barPlace_);
  own_ = new MacStyleBottomBar(barPlace_);
  own_->setFixedHeight(kBarHeight);
  barLayout->addWidget(own_);
  shown_ = own_;
  layout->addWidget(side);
  layout->addWidget(column, 1);
}

void WizardFrame::showSteps(const std::vector<WizardStepAndState>& steps) {
  while (auto* item = steps_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const auto& s : steps) {
    auto* row = new QLabel(QString(s.completed ? "✓  " : "○  ") + QString::fromStdString(name(s.step)));
    row->setObjectName("wizardStepRow");
    row->setMinimumHeight(scaledPoints(55));
    row->setProperty("completed", s.completed);
    row->setProperty("highlighted", s.highlighted);
    row->setStyleSheet(s.highlighted ? "#wizardStepRow { background: palette(highlight); color: palette(highlighted-text);"
                                       " border-radius: 6px; padding-left: 8px; font-weight: 600; }"
                                     : "#wizardStepRow { padding-left: 8px; }");
    steps_->addWidget(row);
  }
}

QWidget* WizardFrame::titledPage(const std::string& title, QWidget* content) {
  auto* p = new QWidget;
  auto* layout = new QVBoxLayout(p);
  const int margin = scaledPoints(20);
  layout->setContentsMargins(0, margin, 0, 0);
  layout->setSpacing(0);
  auto* label = new QLabel(QString::fromStdString(title), p);
  label->setObjectName("wizardPageTitle");
  QFont f = label->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  label->setFont(f);
  label->setContentsMargins(margin, 0, margin, scaledPoints(6));
  layout->addWidget(label);
  if (content) layout->addWidget(content, 1);
  return p;
}

namespace {

QString pageTitle(const QWidget* page) {
  auto* title = page ? page->findChild<QLabel*>("wizardPageTitle") : nullptr;
  return title ? title->text() : QString();
}

constexpr const char* kEntersAt = "tavrine.wizardEntersAt";

// Whether `stop` is where the page is entered: it, or a widget around it in the page, was marked.
bool entered(const QWidget* page, const QWidget* stop) {
  for (const QWidget* w = stop; w && w != page; w = w->parentWidget())
    if (w->property(kEntersAt).toBool()) return true;
  return false;
}

bool isStop(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisible();
}

}  // namespace

std::vector<QWidget*> WizardFrame::pageStops() const {
  std::vector<QWidget*> stops;
  if (!page_) return stops;
  QWidget* w = page_;
  for (int guard = 0; guard < 5000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == page_) break;
    if (!page_->isAncestorOf(w)) continue;
    // A list's rows are the list's own business: it stands for them.
    QWidget* stop = w;
    for (QWidget* p = w->parentWidget(); p && p != page_; p = p->parentWidget())
      if (qobject_cast<platform::ui::CollectionView*>(p)) stop = p;
    if (stop == w && !isStop(w)) continue;
    if (std::find(stops.begin(), stops.end(), stop) == stops.end()) stops.push_back(stop);
  }
  return stops;
}

void WizardFrame::orderBarAfterPage(const std::vector<QWidget*>& stops) {
  // After the page's last widget that takes the focus at all, not its last Tab stop: a
  // month's days move their one stop as the arrows go, and the bar must not sit between them.
  QWidget* previous = stops.empty() ? nullptr : stops.back();
  for (QWidget* w = page_ ? page_->nextInFocusChain() : nullptr; previous && w && w != page_; w = w->nextInFocusChain()) {
    if (page_->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) previous = w;
  }
  for (QWidget* b : {static_cast<QWidget*>(backButton()), static_cast<QWidget*>(nextButton())}) {
    if (!b || !b->isVisibleTo(this)) continue;
    if (previous && previous->nextInFocusChain() != b) QWidget::setTabOrder(previous, b);
    previous = b;
  }
}

bool WizardFrame::settleFocus(int place, bool waitForRows) {
  if (!page_ || !page_->isVisible()) return false;
  const std::vector<QWidget*> stops = pageStops();
  orderBarAfterPage(stops);
  // The page, or the user, chose already: the window's own focus counts as well, for a
  // window that is not the active one yet.
  for (QWidget* focus : {QApplication::focusWidget(), window()->focusWidget()})
    if (focus && page_->isAncestorOf(focus)) return true;
  if (stops.empty()) return false;
  QWidget* target = stops[std::clamp<std::size_t>(place < 0 ? 0 : std::size_t(place), 0, stops.size() - 1)];
  if (place < 0)
    for (QWidget* stop : stops)
      if (entered(page_, stop)) {
        target = stop;
        break;
      }
  // A form's list hands the focus to its first control: given to the list, the list is told last.
  if (auto* list = qobject_cast<platform::ui::CollectionView*>(target)) {
    if (list->focusFirstControl()) return true;
    // A form whose rows are still to come (later on a busy machine) is waited for a while:
    // focused now, the list would keep the focus, and what is typed meanwhile, from its field.
    if (waitForRows && list->tabReachesEveryItem && list->indexPathsForVisibleItems().empty()) return false;
  }
  target->setFocus(Qt::TabFocusReason);
  return true;
}

void WizardFrame::entersAt(QWidget* control) {
  if (control) control->setProperty(kEntersAt, true);
}

void WizardFrame::settleFocusSoon(int place) {
  delete focusTimer_.data();
  // A step screen's rows come a moment after its page shows.
  QPointer<WizardFrame> self(this);
  QPointer<QWidget> page = page_;
  auto tries = std::make_shared<int>(0);
  focusTimer_ = tryToFocusSoon(page, [self, page, place, tries] {
    if (!self || !page || self->page_ != page) return FocusTry::done;
    if (!page->isVisible()) return FocusTry::notShown;
    return self->settleFocus(place, ++*tries < kRowWaitTries) ? FocusTry::done : FocusTry::again;
  });
}

void WizardFrame::showPage(QWidget* page) {
  if (page_ == page) return;
  // The same step's page built anew (a choice on it changed it): the focus stays in its place.
  int place = -1;
  if (page_ && page && pageTitle(page_) == pageTitle(page))
    if (QWidget* focus = QApplication::focusWidget(); focus && page_->isAncestorOf(focus)) {
      const auto stops = pageStops();
      for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == focus || stops[i]->isAncestorOf(focus)) place = int(i);
    }
  if (page_) {
    // Out of the way at once; its own click may still be running.
    pageArea_->removeWidget(page_);
    page_->hide();
    page_->deleteLater();
  }
  page_ = page;
  if (page) {
    pageArea_->addWidget(page);
    settleFocusSoon(place);
  }
}

void WizardFrame::giveBackLentBar() {
  if (!shown_ || shown_ == own_) return;
  MacStyleBottomBar* lent = shown_;
  barPlace_->layout()->removeWidget(lent);
  lent->hide();
  // Back with its screen, which is on its way out; gone with it. A bar whose button has the
  // focus (its Next was pressed) waits for the next page to take it: moved now, Qt would
  // clear the focus and tell of the button once more.
  QPointer<MacStyleBottomBar> bar = lent;
  QPointer<QWidget> owner = lentFrom_;
  const auto giveBack = [bar, owner] {
    if (!bar) return;
    if (owner)
      bar->setParent(owner);
    else
      bar->deleteLater();
  };
  QWidget* focus = QApplication::focusWidget();
  if (focus && lent->isAncestorOf(focus)) {
    auto* watch = new QObject(lent);
    QObject::connect(qApp, &QApplication::focusChanged, watch, [watch, giveBack](QWidget*, QWidget*) {
      QMetaObject::invokeMethod(watch, [watch, giveBack] {
        watch->deleteLater();
        giveBack();
      }, Qt::QueuedConnection);
    });
  } else {
    giveBack();
  }
  lentFrom_ = nullptr;
  shown_ = nullptr;
}

MacStyleBottomBar* WizardFrame::useOwnBar() {
  giveBackLentBar();
  shown_ = own_;
  for (QPushButton* b : {own_->cancelButton.data(), own_->primaryButton.data()}) {
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    b->setEnabled(true);
    b->show();
  }
  own_->cancelButton->setText(QString::fromStdString(platform::strings::localized("go_back")));
  own_->primaryButton->setText(QString::fromStdString(platform::strings::localized("common_next")));
  own_->show();
  return own_;
}

void WizardFrame::useScreenBar(MacStyleBottomBar* bar) {
  if (!bar) {
    useOwnBar();
    return;
  }
  if (bar == shown_) return;
  giveBackLentBar();
  own_->hide();
  lentFrom_ = bar->parentWidget();
  bar->setParent(barPlace_);
  bar->setFixedHeight(kBarHeight);
  barPlace_->layout()->addWidget(bar);
  bar->show();
  shown_ = bar;
}

QPushButton* WizardFrame::backButton() const { return shown_ ? shown_->cancelButton.data() : nullptr; }
QPushButton* WizardFrame::nextButton() const { return shown_ ? shown_->primaryButton.data() : nullptr; }

}  // namespace tavrine
