#include "Tavrine/ui_kit/controls/StyledViews.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <QResizeEvent>
#include <cmath>

#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/KitColors.h"

namespace tavrine {

TavrineView::TavrineView(QWidget* parent) : QWidget(parent), StyledBorder(kitColor("color_transparent"), 0) {}

void TavrineView::setBackgroundColor(const QColor& color) {
  layer_.backgroundColor = color;
  update();
}

void TavrineView::applyStyle() {
  unsigned mask = 0;
  if (roundTopRightCorner) mask |= topRightCorner;
  if (roundBottomRightCorner) mask |= bottomRightCorner;
  if (roundBottomLeftCorner) mask |= bottomLeftCorner;
  if (roundTopLeftCorner) mask |= topLeftCorner;
  layer_.maskedCorners = mask;
  layer_.masksToBounds = true;
  writeBorderToLayer();
  update();
}

void TavrineView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  layer_.paintBackground(p, rect());
  layer_.paintBorder(p, rect());
}

TavrineLabel::TavrineLabel(QWidget* parent) : QLabel(parent), StyledBorder(Qt::black, 0) { applyStyle(); }
TavrineLabel::TavrineLabel(const QString& text, QWidget* parent) : QLabel(text, parent), StyledBorder(Qt::black, 0) {
  applyStyle();
}

void TavrineLabel::applyStyle() {
  layer_.masksToBounds = true;
  writeBorderToLayer();
  update();
}

namespace {

// The lines a wrapped plain text breaks into at `width`, at its spaces as the label breaks it;
// a word wider than the width stays whole on a line of its own.
QStringList wrappedLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

}  // namespace

void TavrineLabel::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    layer_.paintBackground(p, rect());
  }
  // A plain text wider than the label ends in an ellipsis, never cut mid-letter: one line,
  // or each line of a wrapped one that a long word makes too wide.
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
  const int align = int(QStyle::visualAlignment(layoutDirection(), alignment()));
  const QFontMetrics metrics = fontMetrics();
  QStringList lines;
  if (plain && !text().isEmpty()) {
    if (!wordWrap() && !text().contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text()) > room.width())
      lines << text();
    if (wordWrap()) {
      const QStringList wrapped = wrappedLines(text(), font(), room.width());
      if (std::any_of(wrapped.begin(), wrapped.end(),
                      [&](const QString& line) { return metrics.horizontalAdvance(line) > room.width(); }))
        lines = wrapped;
    }
  }
  if (!lines.isEmpty()) {
    QPainter p(this);
    const int height = int(lines.size()) * metrics.lineSpacing();
    int top = room.top();
    if (align & Qt::AlignVCenter) top += (room.height() - height) / 2;
    if (align & Qt::AlignBottom) top = room.bottom() + 1 - height;
    for (const QString& line : lines) {
      const QRect lineRoom(room.left(), top, room.width(), metrics.lineSpacing());
      style()->drawItemText(&p, lineRoom, (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, palette(), isEnabled(),
                            metrics.elidedText(line, Qt::ElideRight, room.width()), foregroundRole());
      top += metrics.lineSpacing();
    }
  } else {
    QLabel::paintEvent(event);
  }
  QPainter p(this);
  layer_.paintBorder(p, rect());
}

PaddedTavrineLabel::PaddedTavrineLabel(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  contentView->setAutoFillBackground(true);
  margins_ = new QHBoxLayout(contentView);
  margins_->setContentsMargins(0, 0, 0, 0);
  primaryLabel = new TavrineLabel(contentView);
  primaryLabel->setWordWrap(true);
  margins_->addWidget(primaryLabel);
  pinToEdges(contentView, this);
}

void PaddedTavrineLabel::configure(const QString& text, const std::optional<QFont>& font,
                                   const std::optional<QColor>& background,
                                   const std::optional<DirectionalInsets>& insets) {
  primaryLabel->setText(text);
  const DirectionalInsets m = insets.value_or(DirectionalInsets{});
  margins_->setContentsMargins(static_cast<int>(std::lround(m.leading)), static_cast<int>(std::lround(m.top)),
                               static_cast<int>(std::lround(m.trailing)), static_cast<int>(std::lround(m.bottom)));
  QPalette pal = contentView->palette();
  pal.setColor(QPalette::Window, background.value_or(systemBackgroundColor()));
  contentView->setPalette(pal);
  primaryLabel->setFont(font.value_or(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
  updateGeometry();
}

DirectionalInsets PaddedTavrineLabel::margins() const {
  const QMargins m = margins_->contentsMargins();
  return {double(m.top()), double(m.left()), double(m.bottom()), double(m.right())};
}

QSize PaddedTavrineLabel::sizeHint() const {
  const QMargins m = margins_->contentsMargins();
  const int labelWidth = std::max(1, preferredMaxLayoutWidth - m.left() - m.right());
  const int labelHeight =
      primaryLabel->hasHeightForWidth() ? primaryLabel->heightForWidth(labelWidth) : primaryLabel->sizeHint().height();
  return {preferredMaxLayoutWidth, labelHeight + m.top() + m.bottom()};
}

void PaddedTavrineLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (preferredMaxLayoutWidth != event->size().width()) {
    preferredMaxLayoutWidth = event->size().width();
    updateGeometry();
  }
  update();
}

}  // namespace tavrine
