/*
 * Replaces placeholder colours that stand out too little from their field. An event filter on the
 * application reruns the check at each palette change, and the result is set only if it differs,
 * which ends the chain of change events.
 */
#include "platform/ui/ReadablePalette.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Below this a placeholder is hard to make out; Qt's own (text at half strength)
// stands at about 4 on white and on the usual dark fields.
constexpr double kLeastPlaceholderContrast = 3.0;

// Undoes the sRGB curve per channel, then weights the channels by how bright they look. Alpha is
// ignored, so translucent colours must go through drawnOver() first.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

class PaletteWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) apply();
    return QObject::eventFilter(watched, event);
  }
  static void apply() {
    const QPalette now = QApplication::palette();
    const QPalette readable = withReadablePlaceholders(now);
    // Only a change: setting the palette announces a change again.
    if (readable != now) QApplication::setPalette(readable);
  }
};

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  // White on black gives 1.05 / 0.05 = 21; the 0.05 also keeps the divisor above zero.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor drawnOver(const QColor& color, const QColor& under) {
  const double alpha = color.alphaF();
  auto mix = [alpha](double top, double bottom) { return top * alpha + bottom * (1.0 - alpha); };
  return QColor::fromRgbF(float(mix(color.redF(), under.redF())), float(mix(color.greenF(), under.greenF())),
                          float(mix(color.blueF(), under.blueF())));
}

QPalette withReadablePlaceholders(QPalette palette) {
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor base = palette.color(group, QPalette::Base);
    const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
    // Black at half strength over a field of (32, 32, 32) blends to about (16, 16, 16), a ratio
    // near 1.2, so it is replaced.
    if (contrastRatio(drawnOver(placeholder, base), base) >= kLeastPlaceholderContrast) continue;
    QColor text = palette.color(group, QPalette::Text);
    text.setAlpha(128);
    // Text and Base stay untouched, so a second pass arrives at the same palette.
    palette.setColor(group, QPalette::PlaceholderText, text);
  }
  return palette;
}

void installReadablePlaceholders() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  static QPointer<QObject> installed;
  // One watch per application. It is the application's child, so the pointer clears when that
  // goes.
  if (installed) return;
  installed = new PaletteWatch;
  installed->setParent(qApp);
  qApp->installEventFilter(installed);
  PaletteWatch::apply();
}

}  // namespace platform::ui
