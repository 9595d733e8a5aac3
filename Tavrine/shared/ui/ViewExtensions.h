#pragma once
// Small widget helpers every screen uses: a tap target on any widget, the
// hover highlight, removing those recognisers, rendering to an image, and
// pinning or centring a widget in its container. GUI thread only.

#include <QImage>

class QObject;
class QWidget;

namespace tavrine {

// A click on `view` invokes `member` (a slot or Q_INVOKABLE name) on `target`,
// or on the view itself when there is no target.
void addTapGesture(QWidget* view, QObject* target, const char* member);
// The tap, plus the highlight background while the pointer is over the view
// ("color_highlighted_cell"), the window background when it leaves.
void addTapAndHoverGestures(QWidget* view, QObject* target, const char* member);
void removeAllGestureRecognizers(QWidget* view);
QImage renderedImage(QWidget* view);
// Fills `container` with `view` (which must already be its child).
void pinToEdges(QWidget* view, QWidget* container);
// The same, only when `view` is inside `container`.
void pinToEdgesWithVisualFormat(QWidget* view, QWidget* container);
// Centres `view` in `container`, only when `view` is inside it.
void centerInContainer(QWidget* view, QWidget* container);

}  // namespace tavrine
