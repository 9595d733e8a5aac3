/*
 * Paints buttons from a layer that holds the look of the moment, kept apart from the stored
 * colours for the normal, highlighted and disabled states. Presses, hover reports and changes of
 * the enabled state copy the matching stored colour into the layer and ask for a repaint, which
 * draws the background, then the content, then the border. One subclass can add a hover filter and
 * another rebuilds a shadow whenever it is resized. The other two widgets leave painting to Qt and
 * adjust its style sheet, text or menu.
 */
#include "Tavrine/ui_kit/controls/StyledButtons.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

// Highlights its button while the pointer is over it.
class HoverRecognizer : public QObject {
 public:
  // Qt sends the hover events only with WA_Hover set. As a child of the button the filter dies
  // with it, which keeps the raw pointer valid.
  explicit HoverRecognizer(StateColoredButton* button) : QObject(button), button_(button) {
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::HoverEnter) button_->hovering(StateColoredButton::HoverState::began);
    if (event->type() == QEvent::HoverLeave) button_->hovering(StateColoredButton::HoverState::ended);
    // The event goes on to the button, which is only being watched.
    return false;
  }

 private:
  StateColoredButton* button_;
};
}  // namespace

StateColoredButton::StateColoredButton(QWidget* parent)
    : QPushButton(parent),
      borderColor_(kitColor("color_transparent")),
      disabledBorderColor_(kitColor("color_transparent")),
      normalBackground_(systemBackgroundColor()),
      disabledBackground_(systemGrayColor()),
      highlightedBackground_(systemBackgroundColor()),
      textColor_(systemLabelColor()) {
  connect(this, &QPushButton::pressed, this, [this] { setHighlighted(true); });
  connect(this, &QPushButton::released, this, [this] { setHighlighted(false); });
}

void StateColoredButton::setBorderWidth(double width) {
  borderWidth_ = layer_.borderWidth = width;
  update();
}
void StateColoredButton::setBorderColor(const QColor& color) {
  borderColor_ = layer_.borderColor = color;
  update();
}
void StateColoredButton::setDisabledBorderColor(const QColor& color) {
  disabledBorderColor_ = color;
  if (!QWidget::isEnabled()) layer_.borderColor = color;
  update();
}
void StateColoredButton::setNormalBackgroundColor(const QColor& color) {
  normalBackground_ = layer_.backgroundColor = color;
  update();
}
void StateColoredButton::setDisableBackgroundColor(const QColor& color) {
  disabledBackground_ = color;
  if (!QWidget::isEnabled()) layer_.backgroundColor = color;
  update();
}
void StateColoredButton::setHighlightedBackgroundColor(const QColor& color) {
  highlightedBackground_ = color;
  if (highlighted_) layer_.backgroundColor = color;
  update();
}
void StateColoredButton::setTextColor(const QColor& color) {
  textColor_ = titleColor_ = color;
  update();
}
void StateColoredButton::setCornerRadius(double radius) {
  cornerRadius_ = layer_.cornerRadius = radius;
  update();
}

// Pressing and hovering set the same flag, so the last report wins. Ending the highlight returns
// to the background of the current enabled state.
void StateColoredButton::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  if (highlighted)
    layer_.backgroundColor = highlightedBackground_;
  else
    layer_.backgroundColor = QWidget::isEnabled() ? normalBackground_ : disabledBackground_;
  update();
}

void StateColoredButton::hovering(HoverState state) {
  if (state == HoverState::began || state == HoverState::changed) setHighlighted(true);
  if (state == HoverState::ended || state == HoverState::cancelled) setHighlighted(false);
}

// Qt also sends EnabledChange when a parent is enabled or disabled, so the colours follow that
// too.
void StateColoredButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  const bool enabled = QWidget::isEnabled();
  layer_.backgroundColor = enabled ? normalBackground_ : disabledBackground_;
  layer_.borderColor = enabled ? borderColor_ : disabledBorderColor_;
  update();
}

// Copies the stored values into the layer, which starts with StyledLayer's defaults: the radius is
// 0 there until this puts in the stored 3.
void StateColoredButton::applyCommonStyle() {
  layer_.backgroundColor = normalBackground_;
  titleColor_ = textColor_;
  layer_.cornerRadius = cornerRadius_;
  layer_.borderColor = borderColor_;
  layer_.borderWidth = borderWidth_;
  update();
}

QSize StateColoredButton::sizeHint() const {
  const QFontMetrics fm(font());
  // Taking scaledPoints as 1 to 1, a font 17 high gives 17 + 12 = 29, which the minimum raises to
  // 32.
  QSize s(fm.horizontalAdvance(text()) + 2 * scaledPoints(16), std::max(fm.height() + scaledPoints(12), scaledPoints(32)));
  if (!icon().isNull()) s.rwidth() += iconSize().width() + 6;
  return s;
}

// QPushButton's own painting is not called, so the icon, title and focus frame have to be drawn
// here.
void StateColoredButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  layer_.paintBackground(p, rect());
  QColor title = titleColor_;
  if (!QWidget::isEnabled()) title = palette().color(QPalette::Disabled, QPalette::ButtonText);
  QRect content = rect();
  if (!icon().isNull()) {
    const QSize is = iconSize();
    // The gap of 6 is counted in the text's width. In a button 120 wide, a 16 icon and a title of
    // 40 give 46 and a left edge of 29; the title's area then starts at 51. Without a title the
    // icon is centred alone.
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 6;
    const int left = (width() - is.width() - textWidth) / 2;
    icon().paint(&p, QRect(QPoint(left, (height() - is.height()) / 2), is));
    content.setLeft(left + is.width() + 6);
    // setLeft keeps the right edge and so changes the width, which is why the width is set last.
    content.setWidth(textWidth);
  }
  p.setPen(title);
  p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());
  layer_.paintBorder(p, rect());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

TavrineButton::TavrineButton(QWidget* parent) : StateColoredButton(parent) { applyStyle(); }
TavrineButton::TavrineButton(const QString& title, QWidget* parent) : StateColoredButton(parent) {
  setText(title);
  applyStyle();
}

void TavrineButton::setHoverable(bool hoverable) {
  if (hoverable && !hoverGesture_) hoverGesture_ = new HoverRecognizer(this);
  if (!hoverable && hoverGesture_) {
    // Destroying an event filter also takes it off the button.
    delete hoverGesture_.data();
    hoverGesture_ = nullptr;
  }
}

void TavrineButton::applyStyle() {
  applyCommonStyle();
  layer_.masksToBounds = true;
}

// Does not apply the style itself; awakeFromNib or applyStyle does.
TavrineButtonMac::TavrineButtonMac(QWidget* parent) : StateColoredButton(parent) {}

void TavrineButtonMac::applyStyle() { applyCommonStyle(); }

// The shadow copies the size and background of this moment, so call it again after changing
// hasShadows or the background.
void TavrineButtonMac::updateShadow() {
  if (hasShadows)
    layer_.rebuildShadow(QRectF(rect()), 1);
  else
    layer_.shadow.reset();
  update();
}

void TavrineButtonMac::resizeEvent(QResizeEvent* event) {
  StateColoredButton::resizeEvent(event);
  updateShadow();
}

TavrineButton2::TavrineButton2(QWidget* parent, int prebuiltStyle) : QPushButton(parent) {
  setPrebuiltStyle(prebuiltStyle);
  applyPrebuiltStyle();
}
TavrineButton2::TavrineButton2(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

void TavrineButton2::setImageOnly(bool imageOnly) {
  imageOnly_ = imageOnly;
  // The title is cleared for good: passing false later does not bring it back.
  if (imageOnly) setText(QString());
}

void TavrineButton2::setPrebuiltStyle(int raw) {
  style_ = raw >= 0 && raw <= 7 ? static_cast<PrebuiltButtonStyle>(raw) : PrebuiltButtonStyle::standard;
}

void TavrineButton2::applyPrebuiltStyle() {
  if (style_ != PrebuiltButtonStyle::help) return;
  setText("?");
  QFont f = font();
  f.setPixelSize(scaledPoints(14));
  f.setBold(true);
  setFont(f);
  const int side = scaledPoints(20);
  setFixedSize(side, side);
  setFlat(true);
  // Half of the side as radius turns the square into a circle; side 20 gives 10.
  setStyleSheet(QString("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; padding: 0; }")
                    .arg(systemGrayColor().name())
                    .arg(side / 2));
}

MultiSelectButton::MultiSelectButton(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  auto* row = new QHBoxLayout(contentView);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  buttonWithoutTitle = new QToolButton(contentView);
  buttonWithoutTitle->setPopupMode(QToolButton::InstantPopup);
  buttonWithoutTitle->setToolButtonStyle(Qt::ToolButtonTextOnly);
  buttonWithoutTitle->setFixedHeight(scaledPoints(28));
  multiSelectIndicator = new QLabel(contentView);
  const int indicator = scaledPoints(16);
  multiSelectIndicator->setPixmap(QPixmap::fromImage(
      platform::ui::renderSymbol("chevron.down", indicator, palette().color(QPalette::ButtonText))));
  row->addWidget(buttonWithoutTitle, 1);
  row->addWidget(multiSelectIndicator);
  pinToEdges(contentView, this);
  setFixedHeight(scaledPoints(28));
}

// Hides QWidget's non-virtual setEnabled and disables only the inner button, with enabled_ as the
// answer for isEnabled.
void MultiSelectButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  buttonWithoutTitle->setEnabled(enabled);
}

void MultiSelectButton::setMenu(QMenu* menu) {
  // The tool button does not take ownership of the menu.
  buttonWithoutTitle->setMenu(menu);
  // Keeps the chosen item as the button's title, as a pop-up button does.
  connect(menu, &QMenu::triggered, buttonWithoutTitle, [this](QAction* a) { buttonWithoutTitle->setText(a->text()); });
}

}  // namespace tavrine
