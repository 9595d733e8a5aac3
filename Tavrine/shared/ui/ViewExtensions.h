#pragma once
// Small widget helpers every screen uses: a tap target on any widget, the
// hover highlight, removing those recognisers, rendering to an image, and
// pinning or centring a widget in its container. GUI thread only.

#include <QImage>

class QObject;
class QWidget;

namespace platform::ui {
class CollectionView;
}

namespace tavrine {

// A click on `view` invokes `member` (a slot or Q_INVOKABLE name) on `target`,
// or on the view itself when there is no target.
void addTapGesture(QWidget* view, QObject* target, const char* member);
// The tap, plus the highlight background while the pointer is over the view
// ("color_highlighted_cell"), the window background when it leaves.
void addTapAndHoverGestures(QWidget* view, QObject* target, const char* member);
void removeAllGestureRecognizers(QWidget* view);
// A tap target that is one choice of several (a radio mark beside its text): a screen
// reader hears it as a radio button, checked while `checked`; each change is told.
void setTapTargetChoice(QWidget* view, bool checked);
// The same for a tap target that ticks on and off (a check box card): heard as a check box.
void setTapTargetTick(QWidget* view, bool checked);
// What a click on `within` does from the keyboard: the first shown, enabled tap
// target in it (itself included) fires. False when it holds none.
bool pressTapTarget(QWidget* within);
// A list of cards that open on a click rather than being chosen: Up and Down only
// move the framed current card (over rows with nothing to open), Return or Space
// opens it as the click does.
void openCardsByKeyboard(platform::ui::CollectionView& list);
QImage renderedImage(QWidget* view);
// Fills `container` with `view` (which must already be its child).
void pinToEdges(QWidget* view, QWidget* container);
// The same, only when `view` is inside `container`.
void pinToEdgesWithVisualFormat(QWidget* view, QWidget* container);
// Centres `view` in `container`, only when `view` is inside it.
void centerInContainer(QWidget* view, QWidget* container);

}  // namespace tavrine
