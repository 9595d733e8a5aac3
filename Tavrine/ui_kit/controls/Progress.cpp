/*
 * Builds two widgets from Qt parts laid out inside a content view. The progress bar's label
 * follows the bar's valueChanged signal. The step view stacks two connectors and the two halves of
 * a marker in a four-row grid, with a plain and a terminal version of each half sharing one cell.
 * A state changes the tints and visibility of those parts, then asks for a repaint, in which the
 * connectors' bars are painted according to their tints.
 */
#include "Tavrine/ui_kit/controls/Progress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/controls/KitColors.h"

namespace tavrine {

TavrineProgressBar::TavrineProgressBar(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  auto* row = new QHBoxLayout(contentView);
  row->setContentsMargins(0, 0, 0, 0);
  progressBar = new QProgressBar(contentView);
  progressBar->setTextVisible(false);
  progressBar->setRange(0, 100);
  percentageIndicator = new QLabel(contentView);
  row->addWidget(percentageIndicator);
  row->addWidget(progressBar, 1);
  // With the range at 0 to 100 the value is itself the percentage, so 40 reads "40%"; another
  // range would need a conversion here.
  connect(progressBar, &QProgressBar::valueChanged, this,
          [this](int value) { percentageIndicator->setText(QString::number(value) + "%"); });
}

namespace {

// A half marker: half a disc with its stub of the connector, drawn as a template image.
QImage stepPart(int side, bool upper, bool terminal) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The ellipse is centred on the edge the two halves share. At side 22 the upper one starts at y
  // 8.8 and is 26.4 tall, so its centre is at 22, the image's bottom; the lower one starts at
  // -13.2 and is centred on 0.
  const QRectF disc(side * 0.2, upper ? side * 0.4 : -side * 0.6, side * 0.6, side * 1.2);
  p.setClipRect(QRectF(0, 0, side, side));
  if (terminal) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
  } else {
    p.drawEllipse(disc);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The stub ends where the ellipse begins, at 8.8 of 22 for the upper half; the lower stub runs
  // from 13.2 to 22.
  if (upper) p.drawRect(QRectF(side / 2.0 - 1.5, 0, 3, side * 0.4));
  else p.drawRect(QRectF(side / 2.0 - 1.5, side * 0.6, 3, side * 0.4));
  return image;
}

void draw(ImageView* part) { part->setTintColor(systemLabelColor()); }
// A blank part is still a visible widget and keeps its place in the grid, unlike a hidden one.
void blank(ImageView* part) { part->setTintColor(Qt::transparent); }
void drawAndShow(ImageView* part) {
  draw(part);
  part->show();
}

}  // namespace

StepView::StepView(QWidget* parent) : QWidget(parent) {
  contentView = new QWidget(this);
  auto* pin = new QVBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(contentView);
  auto* grid = new QGridLayout(contentView);
  grid->setContentsMargins(0, 0, 0, 0);
  // A gap between rows would split the marker at the seam of rows 1 and 2.
  grid->setVerticalSpacing(0);
  const int side = 22;
  auto make = [&](int row) {
    auto* v = new ImageView(contentView, side);
    grid->addWidget(v, row, 0);
    return v;
  };
  auto marker = [&](int row, bool upper, bool terminal) {
    auto* v = make(row);
    v->setImage(stepPart(side, upper, terminal));
    return v;
  };
  // The connectors hold no image: the step paints their bars the rows' whole height,
  // which grow with a taller step so that the marker's halves stay one disc.
  topStepExtension = make(0);
  topStep = marker(1, true, false);
  topStepTerminal = marker(1, true, true);
  bottomStep = marker(2, false, false);
  bottomStepTerminal = marker(2, false, true);
  bottomStepExtension = make(3);
  for (ImageView* connector : {topStepExtension.data(), bottomStepExtension.data()}) {
    connector->setMaximumHeight(QWIDGETSIZE_MAX);
    connector->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  stepLabel = new TavrineLabel(contentView);
  stepLabel->setText(stepContents_);
  grid->addWidget(stepLabel, 1, 1, 2, 1);
  grid->setColumnStretch(1, 1);
  // Spare height goes to the connector rows, so the marker rows stay together.
  grid->setRowStretch(0, 1);
  grid->setRowStretch(3, 1);
  // As woken from its nib: nothing drawn until a state is set.
  for (ImageView* part : {topStepExtension.data(), topStep.data(), topStepTerminal.data(), bottomStepExtension.data(),
                          bottomStep.data(), bottomStepTerminal.data()})
    blank(part);
}

void StepView::setStepContents(const QString& text) {
  stepContents_ = text;
  stepLabel->setText(text);
}

bool StepView::isDrawn(const ImageView* part) { return part->tintColor().alpha() > 0; }

void StepView::paintEvent(QPaintEvent*) {
  // The connectors' bars, where their state draws them.
  auto* grid = static_cast<QGridLayout*>(contentView->layout());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(systemLabelColor());
  for (auto [part, row] : {std::pair{topStepExtension.data(), 0}, std::pair{bottomStepExtension.data(), 3}}) {
    if (!part || !isDrawn(part)) continue;
    // cellRect is in the content view's coordinates, while the painter works in this widget's.
    const QRect cell = grid->cellRect(row, 0).translated(contentView->pos());
    const double middle = contentView->pos().x() + part->x() + part->width() / 2.0;
    // The width of 3 matches the stubs in the marker images, so bar and stub read as one line.
    p.drawRect(QRectF(middle - 1.5, cell.top(), 3, cell.height()));
  }
}

// Where a half is drawn, its counterpart in the same cell is hidden, since both would otherwise be
// painted on top of each other.
void StepView::setStepState(StepState state) {
  const bool t = state.usesTerminalMarker;
  switch (state.kind) {
    case StepState::Kind::last:
      (t ? topStep : topStepTerminal)->hide();
      drawAndShow(t ? topStepTerminal : topStep);
      draw(topStepExtension);
      blank(bottomStepExtension);
      blank(bottomStep);
      break;
    case StepState::Kind::first:
      blank(topStepExtension);
      blank(topStep);
      draw(bottomStepExtension);
      (t ? bottomStep : bottomStepTerminal)->hide();
      drawAndShow(t ? bottomStepTerminal : bottomStep);
      break;
    case StepState::Kind::middle:
      draw(topStepExtension);
      drawAndShow(topStep);
      topStepTerminal->hide();
      draw(bottomStepExtension);
      drawAndShow(bottomStep);
      bottomStepTerminal->hide();
      break;
    case StepState::Kind::none:
      blank(topStepExtension);
      blank(topStep);
      topStepTerminal->hide();
      blank(bottomStepExtension);
      blank(bottomStep);
      bottomStepTerminal->hide();
      break;
  }
  update();  // the connectors' bars
}

}  // namespace tavrine
