/*
 * Holds the state of a row of panels (slots, navigation stacks, visibility, size limits, dividers)
 * and computes the panel and divider frames from it. Before load, requests wait in the pending
 * maps; load builds the slots and replays them. After that a change updates the maps first and
 * then calls notify, whose callback can read the new state through panelFrames, dividerFrames and
 * takeAnimatedPanels. Index 0 is the centre: it has no constraints and no divider, and in multi
 * mode it takes the space the side panels leave.
 */
#include "PanelLayout/PanelLayoutModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/rx/PublishSubject.h"
#include "platform/ui/NavigationController.h"

#include <QWidget>

namespace tavrine::panels {

// An untagged panel at -1 gives "panel index: -1"; with the tag "menu" it gives "tag: menu, panel
// index: -1".
std::string Panel::description() const {
  auto idx = std::to_string(index);
  return tag.empty() ? "panel index: " + idx : "tag: " + tag + ", panel index: " + idx;
}

// The range is checked before the cast, so -1 or 2 gives nullopt and not an enum value without a
// name.
std::optional<PanelMode> panelModeFromRaw(int raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<PanelMode>(raw);
}
std::optional<PanelOrientation> panelOrientationFromRaw(int raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<PanelOrientation>(raw);
}
std::optional<Trilean> trileanFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<Trilean>(raw);
}

// Each axis adds at most one bit, and only when it crosses between regular and not regular. Going
// from compact to regular horizontally with the vertical class unchanged gives
// horizontalBecameRegular alone; two equal pairs give an empty set.
ScreenSizeChanges sizeChanges(SizeClass prevH, SizeClass prevV, SizeClass curH, SizeClass curV) {
  ScreenSizeChanges c;
  auto reg = [](SizeClass s) { return s == SizeClass::regular; };
  if (reg(curH) && !reg(prevH)) c.rawValue |= ScreenSizeChanges::horizontalBecameRegular;
  else if (!reg(curH) && reg(prevH)) c.rawValue |= ScreenSizeChanges::horizontalBecameCompact;
  if (reg(curV) && !reg(prevV)) c.rawValue |= ScreenSizeChanges::verticalBecameRegular;
  else if (!reg(curV) && reg(prevV)) c.rawValue |= ScreenSizeChanges::verticalBecameCompact;
  return c;
}

namespace {
// The values index the array of names in constantFor and bound the loop in
// applyConfigurationChange, so the order must stay as it is.
enum Kind { kMin = 0, kMax = 1, kPref = 2 };
}

struct PanelLayoutModel::Subjects {
  platform::rx::PublishSubject<platform::rx::Unit> attached;
  platform::rx::PublishSubject<ScreenSizeChanges> sizeChanged;
};

PanelLayoutModel::PanelLayoutModel() : subjects_(std::make_unique<Subjects>()) {}
// Defined here because destroying the owned Subjects needs its complete type.
PanelLayoutModel::~PanelLayoutModel() = default;

platform::rx::Observable<platform::rx::Unit> PanelLayoutModel::attachedToWindowPublisher() const {
  return subjects_->attached.asObservable();
}

platform::rx::Observable<ScreenSizeChanges> PanelLayoutModel::panelSizeChangedPublisher() const {
  return subjects_->sizeChanged.asObservable();
}

// The first call only records the classes, as there is nothing to compare them with. Later calls
// store the new classes before telling anyone, then inform the delegate, if it is still alive, and
// after it the subscribers.
void PanelLayoutModel::traitCollectionDidChange(SizeClass horizontal, SizeClass vertical) {
  const auto previousH = horizontal_, previousV = vertical_;
  horizontal_ = horizontal;
  vertical_ = vertical;
  if (!previousH || !previousV) return;
  const auto changes = sizeChanges(*previousH, *previousV, horizontal, vertical);
  if (changes.empty()) return;
  if (auto d = delegate.lock()) d->sizeClassesDidChange(*this, changes);
  subjects_->sizeChanged.onNext(changes);
}

// Hands the list over and empties it, so a panel queued for one animation is not animated again by
// the next notify.
std::vector<Panel> PanelLayoutModel::takeAnimatedPanels() { return std::exchange(animated_, {}); }

// Returns a copy, so changing the result does not change the map. An entry that exists but is
// inactive is returned too; callers check active themselves.
std::optional<PanelLayoutModel::SizeConstraint> PanelLayoutModel::find(const std::map<Panel, SizeConstraint>& m,
                                                                       const Panel& p) {
  auto it = m.find(p);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

void PanelLayoutModel::warn(std::string text) {
  text = "Lattiva - " + text;
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  warnings_.push_back(std::move(text));
}

// Runs the callback synchronously, which is why callers finish their changes to the maps before
// they get here.
void PanelLayoutModel::notify() {
  if (changed_) changed_();
}

double PanelLayoutModel::axisLength() const {
  return config_.orientation == PanelOrientation::horizontal ? rootW_ : rootH_;
}

void PanelLayoutModel::setConfiguration(const LattivaConfiguration& config) {
  LattivaConfiguration fixed = config;
  // A negative count would create no slots at all; treat it as none on each side.
  fixed.numberOfPanelsOnEachSide = std::max(0, fixed.numberOfPanelsOnEachSide);
  // The old values are kept because applyConfigurationChange decides what to rebuild by comparing
  // them with the new ones.
  auto old = config_;
  config_ = fixed;
  // The first configuration is only stored, with no rebuild and no notify.
  if (initialConfiguration_) {
    initialConfiguration_ = false;
    return;
  }
  applyConfigurationChange(old);
}

void PanelLayoutModel::applyConfigurationChange(const LattivaConfiguration& old) {
  // Before load there are no slots to adjust; load builds them from the stored configuration.
  if (!loaded_) return;
  bool orientationChanged = old.orientation != config_.orientation;
  for (const auto& p : slotPanels_) {
    if (p.index == 0) continue;
    // Dropped here and added again by the last branch below if the new configuration still wants
    // dividers.
    if (orientationChanged) dividers_.erase(p);
    bool multi = config_.panelMode == PanelMode::multi;
    if (multi && (old.panelMode != PanelMode::multi || orientationChanged)) {
      // Entering multi mode gives every slot all three constraints again.
      for (int k = kMin; k <= kPref; ++k) {
        auto& m = k == kMin ? min_ : k == kMax ? max_ : pref_;
        // constantFor finds an existing entry first, so an inactive constraint returns with its
        // old constant. A panel 350 wide before single mode is 350 wide after it.
        if (!m.count(p) || !m[p].active) m[p] = {constantFor(p, k), true};
      }
    }
    if (!multi) {
      dividers_.erase(p);
      // Only switched off, not erased, so the constant survives until multi mode returns. The
      // minimum stays active.
      if (max_.count(p)) max_[p].active = false;
      if (pref_.count(p)) pref_[p].active = false;
    } else if (!config_.allowsUIPanelSizeAdjustment) {
      dividers_.erase(p);
    } else if (!old.allowsUIPanelSizeAdjustment || orientationChanged || old.panelMode != PanelMode::multi) {
      addDivider(p);
    }
  }
  notify();
}

double emptyStateCenterY(double verticalAdjustment, double height) {
  if (verticalAdjustment == 0) return height / 2;
  return std::clamp(verticalAdjustment, -1.0, 1.0) * height / 2;
}

// Takes effect once. The root size must be set before the slots are made, since a pending fraction
// becomes points in makeSlot: 0.35 of a 1000 point axis is 350.
void PanelLayoutModel::load(double rootWidth, double rootHeight) {
  if (loaded_) return;
  rootW_ = rootWidth;
  rootH_ = rootHeight;
  // One panel on each side makes the slots -1, 0 and 1.
  for (int i = -config_.numberOfPanelsOnEachSide; i <= config_.numberOfPanelsOnEachSide; ++i) makeSlot(Panel(i));
  // Must come before the pending panels are shown, because showPanel does nothing but run its
  // completion while this is false.
  loaded_ = true;
  if (attached_) attached_();
  subjects_->attached.onNext(platform::rx::Unit{});
  auto pending = pending_;
  pending_.clear();
  // In single mode each panel shown hides the one before it, so the highest index stays visible.
  for (auto& [panel, nav] : pending) {  // ascending index
    makeSlot(panel);
    placeNavigation(panel, nav);
    showPanel(panel);
    setAppearing(nav, true);
  }
  notify();
}

void PanelLayoutModel::setRootSize(double width, double height) {
  // Preferred sizes are stored in points and are not rescaled here; panelFrames fits them to the
  // new length each time it is called.
  rootW_ = width;
  rootH_ = height;
  notify();
}

// Harmless to repeat: an existing slot keeps its visibility and constraints. The list is kept
// sorted in panel order.
void PanelLayoutModel::makeSlot(const Panel& p) {
  if (std::find(slotPanels_.begin(), slotPanels_.end(), p) != slotPanels_.end()) return;
  slotPanels_.push_back(p);
  std::sort(slotPanels_.begin(), slotPanels_.end());
  visible_[p] = false;
  if (p.index != 0) buildConstraints(p);
}

// A slot built in single mode has only a minimum. The other two are added by
// applyConfigurationChange on entering multi mode.
void PanelLayoutModel::buildConstraints(const Panel& p) {
  min_[p] = {constantFor(p, kMin), true};
  if (config_.panelMode == PanelMode::multi) {
    max_[p] = {constantFor(p, kMax), true};
    pref_[p] = {constantFor(p, kPref), true};
  }
}

// Looks in the live constraint first, then in the value set before the slot existed, and last
// falls back to a default with a warning. Putting the pending values first would undo a size the
// user has dragged.
double PanelLayoutModel::constantFor(const Panel& p, int kind) {
  auto& m = kind == kMin ? min_ : kind == kMax ? max_ : pref_;
  if (auto it = m.find(p); it != m.end()) return it->second.constant;
  if (kind == kMin && pendingMin_.count(p)) return pendingMin_[p];
  if (kind == kMax && pendingMax_.count(p)) return pendingMax_[p];
  if (kind == kPref && pendingFraction_.count(p)) return pendingFraction_[p] * axisLength();
  static const char* what[] = {"minimum width constraint", "maximum width constraint", "width constraint"};
  warn(std::string("we couldn't find ") + what[kind] + " for panel: " + std::to_string(p.index) +
       ". applying default values.");
  return kind == kMin ? kDefaultMinimum : kind == kMax ? kDefaultMaximum : kDefaultPreferred;
}

std::vector<Panel> PanelLayoutModel::slotList() const { return slotPanels_; }

void PanelLayoutModel::setMinimumWidth(const Panel& p, double value) {
  // A live constraint is changed directly; otherwise the value waits until constantFor reads it
  // while the slot is built.
  if (loaded_ && min_.count(p)) min_[p].constant = value;
  else pendingMin_[p] = value;
  notify();
}

void PanelLayoutModel::setMaximumWidth(const Panel& p, double value) {
  if (loaded_ && max_.count(p)) max_[p].constant = value;
  else pendingMax_[p] = value;
  notify();
}

void PanelLayoutModel::setWidthFraction(const Panel& p, double fraction) {
  // A fraction of 1.5 counts as 1.0 and a negative one as 0.
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Live sizes are points, so the fraction is applied to the axis as it is now. A pending one
  // stays a fraction, because the final length may not be known before load.
  if (loaded_ && pref_.count(p) && pref_[p].active) pref_[p].constant = fraction * axisLength();
  else pendingFraction_[p] = fraction;
  notify();
}

PanelLayoutModel::Navigation PanelLayoutModel::makeNavigation(std::vector<Screen> screens) const {
  auto nav = std::make_shared<platform::ui::NavigationController>();
  nav->setViewControllers(std::move(screens), false);
  return nav;
}

void PanelLayoutModel::show(Screen screen, const Panel& panel, std::function<void()> completion, bool animated) {
  showStack({std::move(screen)}, panel, std::move(completion), animated);
}

void PanelLayoutModel::showStack(std::vector<Screen> screens, const Panel& panel, std::function<void()> completion,
                                 bool animated) {
  auto nav = makeNavigation(std::move(screens));
  if (!loaded_) {
    // The completion runs at once here, although the screens become visible only when load replays
    // the request.
    pending_[panel] = nav;  // replaces an earlier request for the same panel
    if (completion) completion();
    return;
  }
  makeSlot(panel);
  // The stack is placed before showPanel, so that the callback run by notify already finds it in
  // the slot.
  placeNavigation(panel, nav);
  showPanel(panel, std::move(completion), animated);
  setAppearing(nav, true);
}

void PanelLayoutModel::placeNavigation(const Panel& panel, Navigation nav) {
  auto it = navs_.find(panel);
  Navigation old = it == navs_.end() ? nullptr : it->second;
  navs_[panel] = std::move(nav);
  // The parameter has been moved from, so the comparison uses the map's entry. The replaced stack
  // hears that it is disappearing only once the new one is in place.
  if (old && old != navs_[panel]) setAppearing(old, false);
}

// Begins and ends the transition in one go, without animation, so the screens' appearance state is
// settled even while the slot is still sliding.
void PanelLayoutModel::setAppearing(const Navigation& nav, bool appearing) {
  if (!nav) return;
  nav->beginAppearanceTransition(appearing, false);
  nav->endAppearanceTransition();
}

void PanelLayoutModel::showPanel(const Panel& panel, std::function<void()> completion, bool animated) {
  if (!loaded_) {
    if (completion) completion();
    return;
  }
  makeSlot(panel);
  const bool single = config_.panelMode == PanelMode::single;
  if (single) {
    for (auto& [p, v] : visible_) {
      if (v && p != panel && animated) animated_.push_back(p);  // slides out
      v = false;  // one panel at a time
    }
  }
  // Has to be tested before the panel is marked visible, or a panel that is coming in would count
  // as already there and would not slide. The centre slides only in single mode.
  if (animated && (single || panel.index != 0) && !isPanelVisible(panel)) animated_.push_back(panel);
  visible_[panel] = true;
  if (panel.index != 0 && config_.allowsUIPanelSizeAdjustment && config_.panelMode == PanelMode::multi)
    addDivider(panel);
  notify();
  if (completion) completion();
}

void PanelLayoutModel::hidePanel(const Panel& panel, Trilean release, std::function<void()> completion,
                                 bool animated) {
  // A panel that never had a slot has nothing to hide, but its completion still runs.
  if (!visible_.count(panel)) {
    if (completion) completion();
    return;
  }
  // The centre is never hidden with an animation.
  if (animated && panel.index != 0 && visible_[panel]) animated_.push_back(panel);
  visible_[panel] = false;
  // An explicit yes or no wins; byDefault follows autoReleaseViews. A stack that is not dropped
  // stays in navs_ and can be shown again by showPanel.
  bool drop = release == Trilean::yes || (release == Trilean::byDefault && config_.autoReleaseViews);
  if (drop) {
    if (auto it = navs_.find(panel); it != navs_.end()) {
      // This copy keeps the stack alive after the erase, until it has been told that it is
      // disappearing.
      auto leaving = it->second;
      navs_.erase(it);
      setAppearing(leaving, false);
    }
  }
  dividers_.erase(panel);
  notify();
  if (completion) completion();
}

void PanelLayoutModel::hidePanelHosting(const platform::ui::ViewController& screen, Trilean release,
                                        std::function<void()> completion, bool animated) {
  if (auto p = panelHosting(screen)) hidePanel(*p, release, std::move(completion), animated);
}

namespace {

// The screen that shows a plain view in a panel.
class HostingViewController final : public platform::ui::ViewController {
 public:
  explicit HostingViewController(QWidget* view) : hosted_(view) {}
  // A view never shown belongs to no widget yet.
  ~HostingViewController() override {
    // Deletes the view only if loadView never ran; after that setView has received it, and
    // deleting it here as well could free it twice.
    if (!given_) delete hosted_;
  }

 protected:
  void loadView() override {
    given_ = true;
    setView(hosted_);
  }

 private:
  QWidget* hosted_;
  bool given_ = false;
};

}  // namespace

void PanelLayoutModel::showHostedView(QWidget* view, const Panel& panel, bool animated) {
  if (!view) return;
  // Records the dynamic type of the view, not just QWidget. Keeping the address is fine, since
  // type_info objects live until the program ends.
  hostedViewTypes_[panel] = &typeid(*view);
  show(std::make_shared<HostingViewController>(view), panel, {}, animated);
}

std::optional<Panel> PanelLayoutModel::panelShowingHostedView(const std::type_info& type) const {
  for (const auto& [panel, hosted] : hostedViewTypes_)
    if (*hosted == type) return panel;
  return std::nullopt;
}

void PanelLayoutModel::removeAllViewControllers() {
  // The stacks are moved out first, so code that runs during the disappearance calls finds the
  // model without them. Slots and constraints stay for later use.
  auto leaving = std::move(navs_);
  navs_.clear();
  hostedViewTypes_.clear();
  for (auto& [panel, nav] : leaving) setAppearing(nav, false);
  for (auto& [p, v] : visible_) v = false;
  dividers_.clear();
  animated_.clear();  // emptied at once
  notify();
}

// A stack that exists gets the screen on top and its panel's visibility is left alone, so a hidden
// panel stays hidden. Without a stack the screen starts a new one and the panel is shown.
void PanelLayoutModel::push(Screen screen, const Panel& panel) {
  if (auto it = navs_.find(panel); it != navs_.end()) {
    it->second->pushViewController(std::move(screen), true);
    notify();
  } else {
    show(std::move(screen), panel);
  }
}

void PanelLayoutModel::pop(const Panel& panel) {
  if (auto it = navs_.find(panel); it != navs_.end()) {
    it->second->popViewController(true);
    notify();
  }
}

void PanelLayoutModel::replaceTopViewController(Screen screen, const Panel& panel) {
  auto it = navs_.find(panel);
  if (it == navs_.end()) {
    show(std::move(screen), panel);
    return;
  }
  // With the stack A, B and a new screen C the result is A, C; an empty stack becomes just C.
  auto stack = it->second->viewControllers();
  if (!stack.empty()) stack.pop_back();
  stack.push_back(std::move(screen));
  it->second->setViewControllers(std::move(stack), true);
  notify();
}

// Matches the exact dynamic type, so a subclass does not count, and starts at the front of the
// stack. It gives nullopt when the panel has no stack or no such screen.
std::optional<std::vector<PanelLayoutModel::Screen>> PanelLayoutModel::popTo(const std::type_info& type,
                                                                           const Panel& panel) {
  auto it = navs_.find(panel);
  if (it == navs_.end()) return std::nullopt;
  for (const auto& screen : it->second->viewControllers()) {
    if (!screen) continue;
    const auto& shown = *screen;
    if (typeid(shown) == type) {
      auto popped = it->second->popToViewController(screen.get(), true);
      notify();
      // Returns straight away, because the pop has changed the stack the loop was walking.
      return popped;
    }
  }
  return std::nullopt;
}

std::optional<Panel> PanelLayoutModel::singleModePanel() const {
  if (config_.panelMode != PanelMode::single) return std::nullopt;
  auto visible = visiblePanels();
  if (visible.empty()) return std::nullopt;
  // A switch from multi mode leaves several panels marked visible; the first in panel order is the
  // one that counts, as in panelFrames.
  return visible.front();
}

platform::ui::ViewController* PanelLayoutModel::topViewController(const Panel& panel) const {
  auto it = navs_.find(panel);
  return it == navs_.end() ? nullptr : it->second->topViewController();
}

std::vector<Panel> PanelLayoutModel::visiblePanels() const {
  std::vector<Panel> out;
  for (const auto& [p, v] : visible_)
    if (v) out.push_back(p);
  return out;
}

bool PanelLayoutModel::isPanelVisible(const Panel& panel) const {
  auto it = visible_.find(panel);
  return it != visible_.end() && it->second;
}

// Compares addresses and looks through whole stacks, so it also finds a covered screen or one in a
// hidden panel whose stack was kept.
std::optional<Panel> PanelLayoutModel::panelHosting(const platform::ui::ViewController& screen) const {
  for (const auto& [p, nav] : navs_)
    for (const auto& s : nav->viewControllers())
      if (s.get() == &screen) return p;
  return std::nullopt;
}

// Joins the visible stacks in panel order: A on the left and B, C in the centre become A, B, C in
// the centre. Screens of hidden panels are not carried over.
void PanelLayoutModel::collapsePanelsIntoCenter() {
  std::vector<Screen> all;
  for (const auto& p : visiblePanels()) {
    auto it = navs_.find(p);
    if (it == navs_.end()) continue;
    auto stack = it->second->viewControllers();
    all.insert(all.end(), stack.begin(), stack.end());
  }
  // The old stacks must let go of the screens before a new one takes them.
  for (auto& [p, nav] : navs_) nav->setViewControllers({}, false);
  removeAllViewControllers();
  showStack(std::move(all), Panel::center());
}

void PanelLayoutModel::addDivider(const Panel& p) {
  if (p.index == 0 || config_.panelMode == PanelMode::single) return;
  makeSlot(p);
  // The stored flag says whether the divider takes gestures; the entry itself is what drag and
  // dividerFrames look for.
  dividers_[p] = config_.allowsUIPanelSizeAdjustment;
}

// A missing or inactive minimum counts as 0, so such a panel may give up its whole size.
double PanelLayoutModel::minimumOf(const Panel& p) const {
  if (auto c = find(min_, p); c && c->active) return c->constant;
  return 0;
}

// Sizes the side panels first, gives the centre the rest and then lays everything out in panel
// order. With a 1000 point axis, spacing 1 and a left panel of 350, the centre starts at 351 and
// is 649 wide. In single mode the spacing is 0 and one panel gets the full axis.
std::map<Panel, Rect> PanelLayoutModel::panelFrames() const {
  std::map<Panel, Rect> out;
  auto visible = visiblePanels();
  if (visible.empty()) return out;
  bool horizontal = config_.orientation == PanelOrientation::horizontal;
  double total = axisLength(), cross = horizontal ? rootH_ : rootW_;
  bool multi = config_.panelMode == PanelMode::multi;
  double spacing = multi ? config_.interPanelSpacing : 0;
  // Non-centre panels take their preferred size (stronger than the maximum) but
  // never less than the minimum; the centre takes what is left.
  std::map<Panel, double> sizes;
  // Gaps lie only between panels: three panels have two.
  double used = spacing * double(visible.size() - 1);
  bool hasCenter = false;
  for (const auto& p : visible) {
    if (p.index == 0 || !multi) {
      hasCenter = hasCenter || p.index == 0;
      continue;
    }
    double s = kDefaultPreferred;
    // An active preferred size is not capped by the maximum, which limits only the default. The
    // minimum is applied last and so beats both: preferred 100 with minimum 200 gives 200.
    if (auto c = find(pref_, p); c && c->active) s = c->constant;
    else if (auto m = find(max_, p); m && m->active) s = std::min(s, m->constant);
    if (auto c = find(min_, p); c && c->active) s = std::max(s, c->constant);
    sizes[p] = s;
    used += s;
  }
  if (!multi) {
    for (const auto& p : visible) sizes[p] = total;
  } else if (hasCenter) {
    double centre = total - used;
    if (centre < kCenterMinimum) {
      // A row too narrow for every panel's preferred size (a window made
      // smaller): the side panels give up room, down to their minimums, so
      // that the row still fits the window.
      double room = 0;
      // What the side panels can give up before reaching their minimums; a panel already at its
      // minimum adds nothing.
      for (auto& [p, s] : sizes) room += std::max(0.0, s - minimumOf(p));
      const double take = std::min(kCenterMinimum - centre, room);
      // Each panel gives in proportion to what it can spare. If the centre lacks 100 and two
      // panels can spare 150 and 50, they give 75 and 25. The test also prevents a division by
      // zero.
      if (room > 0)
        for (auto& [p, s] : sizes) s -= std::max(0.0, s - minimumOf(p)) * take / room;
      centre += std::max(0.0, take);
    }
    // If the side panels could not give enough, the centre still gets its minimum and the row
    // becomes longer than the axis.
    sizes[Panel::center()] = std::max(kCenterMinimum, centre);
  } else if (!visible.empty()) {
    // Without a centre the last panel stretches to fill the row.
    sizes[visible.back()] += std::max(0.0, total - used);
  }
  double pos = 0;
  for (const auto& p : visible) {
    double s = sizes[p];
    out[p] = horizontal ? Rect{pos, 0, s, cross} : Rect{0, pos, cross, s};
    pos += s + spacing;
    // One frame is enough in single mode, even if more panels are still marked visible.
    if (!multi) break;
  }
  return out;
}

std::map<Panel, Rect> PanelLayoutModel::dividerFrames() const {
  std::map<Panel, Rect> out;
  auto frames = panelFrames();
  double s = config_.interPanelSpacing;
  bool horizontal = config_.orientation == PanelOrientation::horizontal;
  for (const auto& [p, gestures] : dividers_) {
    auto it = frames.find(p);
    // A configuration change can add dividers for hidden panels; they have no frame and are left
    // out.
    if (it == frames.end()) continue;
    const Rect& v = it->second;
    // The divider covers the gap on the centre side and overlaps both neighbours by a point.
    if (horizontal) {
      // With spacing 1, a left panel from 0 to 350 has its gap at 350 to 351 and its divider at
      // 349 to 352. A right panel starting at 650 has its divider at 648 to 651.
      double x = p.index > 0 ? v.x - (s + 1) : v.x + v.width + (s + 1) - (s + 2);
      out[p] = {x, 0, s + 2, rootH_};
    } else {
      double y = p.index > 0 ? v.y - (s + 1) : v.y + v.height + (s + 1) - (s + 2);
      out[p] = {0, y, rootW_, s + 2};
    }
  }
  return out;
}

Cursor PanelLayoutModel::hover(bool inside) const {
  if (!inside) return Cursor::arrow;
  return config_.orientation == PanelOrientation::horizontal ? Cursor::resizeLeftRight : Cursor::resizeUpDown;
}

// Turns the pointer's translation since the start of the drag into a new preferred size. The
// centre, and panels without a divider, are ignored.
Cursor PanelLayoutModel::drag(const Panel& p, DragState state, double tx, double ty) {
  if (p.index == 0 || !dividers_.count(p)) return Cursor::arrow;
  bool horizontal = config_.orientation == PanelOrientation::horizontal;
  if (state == DragState::began) {
    auto frames = panelFrames();
    // Later calls measure from this frame, so the drag must open with began. A left panel of 350
    // moved by 60 becomes 410; a right panel of 350 becomes 290, as its divider is on its other
    // side.
    if (auto it = frames.find(p); it != frames.end()) dragStart_[p] = it->second;
  }
  if (state == DragState::cancelled) return Cursor::arrow;
  auto start = dragStart_.find(p);
  auto mn = find(min_, p), mx = find(max_, p);
  Cursor cursor = horizontal ? Cursor::resizeLeftRight : Cursor::resizeUpDown;
  if (start != dragStart_.end() && mn && mx) {
    // Always from the size at the start and the total translation, so nothing accumulates.
    double size = horizontal ? (p.index < 0 ? start->second.width + tx : start->second.width - tx)
                             : (p.index < 0 ? start->second.height + ty : start->second.height - ty);
    // The minimum is tested first, so it wins should it ever exceed the maximum.
    if (mn->constant > size) {
      size = mn->constant;
      cursor = horizontal ? Cursor::resizeRight : Cursor::resizeUp;
    } else if (mx->constant < size) {
      size = mx->constant;
      cursor = horizontal ? Cursor::resizeLeft : Cursor::resizeDown;
    }
    // Writes the preferred size that panelFrames reads, so the callback in notify already gets the
    // new frames.
    if (auto it = pref_.find(p); it != pref_.end()) it->second.constant = size;
    notify();
  }
  // Comes after the resize, so the translation passed with the release is still applied.
  if (state == DragState::ended) return Cursor::arrow;
  return cursor;
}

}  // namespace tavrine::panels
