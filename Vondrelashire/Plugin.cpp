// Entry point of the plug-in: the toolbar search item, hiding a window's
// minimise and full-screen buttons, and the overlay that blocks a window's
// input while work runs.
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "vondrelashire/VondrelashireApi.h"

namespace {

const char* pluginName() { return "Vondrelashire"; }

// A search field for the window's toolbar. Every edit reports the whole text;
// the clear button reports "" (no debounce: the program debounces).
void* createSearchItem(void* window, VondrelashireSearchCallback callback, void* context) {
  auto* top = static_cast<QWidget*>(window);
  if (!top) return nullptr;
  auto* field = new QLineEdit(top);
  field->setObjectName(QStringLiteral("vondrelashire.search"));
  field->setPlaceholderText(QStringLiteral("Search"));
  field->setClearButtonEnabled(true);
  field->setMaximumWidth(240);
  field->setMinimumWidth(160);
  if (callback) {
    QObject::connect(field, &QLineEdit::textEdited, field, [callback, context](const QString& text) {
      callback(context, text.toUtf8().constData());
    });
  }
  return field;
}
// Only the close button stays; the window can no longer be maximised to full screen.
void hideFullScreenAndMinimizeButtons(void* window) {
  auto* top = static_cast<QWidget*>(window);
  if (!top) return;
  bool shown = top->isVisible();
  top->setWindowFlags((top->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                              Qt::WindowFullscreenButtonHint)) |
                      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  if (shown) top->show();  // changing the flags hides a shown window
}

// A spinning arc, 48 by 48.
class Spinner final : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(rect().adjusted(6, 6, -6, -6), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

// Covers the whole window and swallows every mouse event; follows the window's size.
class InteractionBlockingView final : public QWidget {
 public:
  InteractionBlockingView(QWidget* window, bool dimmed) : QWidget(window), dimmed_(dimmed) {
    setObjectName(QStringLiteral("vondrelashire.blockingOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    spinner_ = new Spinner(this);
    window->installEventFilter(this);
    follow(window);
    raise();
    show();
  }
  bool dimmed() const { return dimmed_; }
  QWidget* spinner() const { return spinner_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == parentWidget()) follow(parentWidget());
    return false;
  }
  void resizeEvent(QResizeEvent*) override {
    // Centred across, its centre at a third of the height.
    spinner_->move((width() - spinner_->width()) / 2, height() / 3 - spinner_->height() / 2);
  }
  void paintEvent(QPaintEvent*) override {
    if (!dimmed_) return;
    QPainter p(this);
    QColor under = palette().color(QPalette::Dark);
    under.setAlphaF(0.33);
    p.fillRect(rect(), under);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }

 private:
  void follow(QWidget* window) {
    setGeometry(window->rect());
    raise();
  }
  bool dimmed_;
  Spinner* spinner_;
};

// The overlays shown and not yet removed: a handle given back twice, or one
// that never came from here, is left alone.
std::vector<QPointer<InteractionBlockingView>>& liveOverlays() {
  static std::vector<QPointer<InteractionBlockingView>> overlays;
  return overlays;
}

void* displayBlockingOverlay(void* window, int dimmed) {
  auto* top = static_cast<QWidget*>(window);
  if (!top) return nullptr;
  auto* overlay = new InteractionBlockingView(top, dimmed != 0);
  auto& live = liveOverlays();
  live.erase(std::remove_if(live.begin(), live.end(), [](const auto& p) { return p.isNull(); }), live.end());
  live.emplace_back(overlay);
  return overlay;
}

void removeBlockingOverlay(void*, void* overlay) {
  auto& live = liveOverlays();
  auto it = std::find_if(live.begin(), live.end(), [overlay](const auto& p) { return p.data() == overlay; });
  if (it == live.end()) return;
  delete it->data();
  live.erase(it);
}

// Five equal segments over a green strip; exactly one is selected, the first at
// the start. The program's page images are not ours to load: the style's
// standard icons stand in, with each page's name as its tool tip.
void* createKeySegmentsItem(void* window, VondrelashirePageCallback callback, void* context) {
  auto* top = static_cast<QWidget*>(window);
  if (!top) return nullptr;
  auto* container = new QWidget(top);
  container->setObjectName(QStringLiteral("vondrelashire.keySegments"));
  container->setAutoFillBackground(true);
  auto pal = container->palette();
  pal.setColor(QPalette::Window, QColor(52, 199, 89));
  container->setPalette(pal);
  auto* lay = new QHBoxLayout(container);
  lay->setContentsMargins(0, 10, 0, 4);
  lay->setSpacing(0);
  auto* group = new QButtonGroup(container);
  group->setExclusive(true);
  struct Page {
    const char* name;
    QStyle::StandardPixmap icon;
  };
  const Page pages[] = {{"Basics", QStyle::SP_FileIcon},
                        {"Tags", QStyle::SP_FileDialogDetailedView},
                        {"Advanced", QStyle::SP_FileDialogContentsView},
                        {"Screenshots", QStyle::SP_DesktopIcon},
                        {"Conversation", QStyle::SP_MessageBoxInformation}};
  for (int i = 0; i < 5; ++i) {
    auto* segment = new QToolButton(container);
    segment->setObjectName(QStringLiteral("vondrelashire.keySegment%1").arg(i));
    segment->setCheckable(true);
    segment->setAutoRaise(true);
    segment->setToolTip(QString::fromLatin1(pages[i].name));
    segment->setIcon(container->style()->standardIcon(pages[i].icon));
    segment->setIconSize(QSize(14, 14));
    segment->setFixedWidth(48);  // 240 across for the five
    group->addButton(segment, i);
    lay->addWidget(segment);
  }
  group->button(0)->setChecked(true);
  if (callback) {
    QObject::connect(group, &QButtonGroup::idClicked, container, [callback, context](int page) {
      if (page >= VONDRELASHIRE_PAGE_BASICS && page <= VONDRELASHIRE_PAGE_CONVERSATION) callback(context, page);
    });
  }
  return container;
}

const VondrelashirePluginApi kApi = {
    VONDRELASHIRE_API_VERSION,        pluginName,           createSearchItem,      hideFullScreenAndMinimizeButtons,
    displayBlockingOverlay,           removeBlockingOverlay, createKeySegmentsItem,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VondrelashirePluginApi* vondrelashire_plugin_api(void) {
  return &kApi;
}
