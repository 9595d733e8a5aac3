#pragma once
// Putting child screens into a parent so that the child's view fills the parent's view
// (or an area of it), replacing children, cross-fading between them, and finding the
// screen on top of the key window. GUI thread only.

#include <memory>

class QWidget;

namespace platform::ui {
class ViewController;
}

namespace tavrine {

using ScreenPtr = std::shared_ptr<platform::ui::ViewController>;

// Does nothing when the child already has a parent.
void embedChildViewController(platform::ui::ViewController& parent, const ScreenPtr& child);
// Removes every child, then embeds this one.
void addChildAndRemoveOthers(platform::ui::ViewController& parent, const ScreenPtr& child);
// Pins the child to `area` (a widget inside the parent's view); nothing changes when the
// child is already a child of the parent.
void addChildAndRemoveOthers(platform::ui::ViewController& parent, const ScreenPtr& child, QWidget* area);
// Pins the child to `area` over the children there, which stay until removed.
void addChildOverOthers(platform::ui::ViewController& parent, const ScreenPtr& child, QWidget* area);
void removeChildViewController(platform::ui::ViewController* child);
void removeFromParentIfNeeded(platform::ui::ViewController& child);
// Fades the new child in over 0.4 seconds and the first old child out, then detaches it.
void crossFadeToChild(const ScreenPtr& child, platform::ui::ViewController& parent, QWidget* container = nullptr);
// The screen on top of the key window.
platform::ui::ViewController* topViewController();

}  // namespace tavrine
