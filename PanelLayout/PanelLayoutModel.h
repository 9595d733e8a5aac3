#pragma once
// The multi-panel layout without widgets: slots, their size constraints, pending
// requests made before loading, visibility, divider geometry and drag resizing.
// Lattiva renders it. GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/rx/Fwd.h"

class QWidget;

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace tavrine::panels {

// A slot of the layout. Equality and ordering look at the index only.
struct Panel {
  std::string tag;
  std::int64_t index = 0;

  Panel() = default;
  Panel(std::int64_t i, std::string t = {}) : tag(std::move(t)), index(i) {}
  bool operator==(const Panel& o) const { return index == o.index; }
  auto operator<=>(const Panel& o) const { return index <=> o.index; }
  std::string description() const;

  static Panel navigation() { return {-2, "navigation"}; }
  static Panel navigationDetail() { return {-1, "navigationDetail"}; }
  static Panel center() { return {0, "center"}; }
  static Panel inspector() { return {1, "inspector"}; }
  static Panel inspectorDetail() { return {2, "inspectorDetail"}; }
};

enum class PanelMode { multi = 0, single = 1 };
enum class PanelOrientation { vertical = 0, horizontal = 1 };
enum class Trilean { no = 0, yes = 1, byDefault = 2 };
std::optional<PanelMode> panelModeFromRaw(int raw);
std::optional<PanelOrientation> panelOrientationFromRaw(int raw);
std::optional<Trilean> trileanFromRaw(int raw);

// How the size classes changed; plain bits.
struct ScreenSizeChanges {
  std::int64_t rawValue = 0;
  static constexpr std::int64_t horizontalBecameRegular = 1, horizontalBecameCompact = 2,
                                verticalBecameRegular = 4, verticalBecameCompact = 8, becameCompact = 10,
                                becameRegular = 5;
  bool contains(std::int64_t bits) const { return (rawValue & bits) == bits; }
  bool empty() const { return rawValue == 0; }
  bool operator==(const ScreenSizeChanges&) const = default;
};
enum class SizeClass { compact, regular, unspecified };
// The change from the previous size classes to the current ones; only "regular" counts.
ScreenSizeChanges sizeChanges(SizeClass prevH, SizeClass prevV, SizeClass curH, SizeClass curV);

class PanelLayoutModel;
// The layout's owner, told of size-class changes before the publisher sends them.
class LattivaDelegate {
 public:
  virtual ~LattivaDelegate() = default;
  virtual void sizeClassesDidChange(PanelLayoutModel& layout, ScreenSizeChanges changes) = 0;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct LattivaConfiguration {
  PanelOrientation orientation = PanelOrientation::horizontal;
  bool hasEmptyStateView = false;  // the renderer holds the view itself
  // The empty state's centre is this times the layout's centre (clamped to
  // -1 ... 1); 0 centres it.
  double emptyViewVerticalAdjustment = 0;
  std::optional<Rgba> panelDividerHoverColor;
  std::optional<Rgba> panelDividerColor;  // none: the system separator colour
  double interPanelSpacing = 1.0;
  int numberOfPanelsOnEachSide = 3;
  double panelTransitionDuration = 0.333333;
  bool allowsUIPanelSizeAdjustment = true;
  bool autoReleaseViews = false;
  PanelMode panelMode = PanelMode::multi;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

enum class Cursor { arrow, resizeLeftRight, resizeUpDown, resizeLeft, resizeRight, resizeUp, resizeDown };
enum class DragState { began, changed, ended, cancelled };

// The vertical centre of the empty state in a layout of that height.
double emptyStateCenterY(double verticalAdjustment, double height);

class PanelLayoutModel {
 public:
  using Screen = std::shared_ptr<platform::ui::ViewController>;
  using Navigation = std::shared_ptr<platform::ui::NavigationController>;

  struct SizeConstraint {
    double constant = 0;
    bool active = true;
  };
  static constexpr double kDefaultMinimum = 320, kDefaultMaximum = 768, kDefaultPreferred = 475,
                          kCenterMinimum = 100;

  PanelLayoutModel();
  ~PanelLayoutModel();

  // The first assignment after construction is only stored; later ones re-lay the layout.
  const LattivaConfiguration& configuration() const { return config_; }
  void setConfiguration(const LattivaConfiguration& config);

  // Creates the slots and their constraints for a root of that size, then replays
  // the pending shows by ascending panel index.
  void load(double rootWidth, double rootHeight);
  bool isAttachedToWindow() const { return loaded_; }
  void setRootSize(double width, double height);
  // Once, when loading has made the slots and before the pending shows replay.
  void onAttached(std::function<void()> f) { attached_ = std::move(f); }
  // Called after every change the renderer must show.
  void onChange(std::function<void()> f) { changed_ = std::move(f); }
  // Emits once, at the same moment as onAttached.
  platform::rx::Observable<platform::rx::Unit> attachedToWindowPublisher() const;
  // Size-class changes, after the delegate heard of them.
  platform::rx::Observable<ScreenSizeChanges> panelSizeChangedPublisher() const;
  std::weak_ptr<LattivaDelegate> delegate;
  // The renderer's current size classes; the first call only records them, later
  // ones report what changed (nothing when nothing did).
  void traitCollectionDidChange(SizeClass horizontal, SizeClass vertical);
  SizeClass horizontalSizeClass() const { return horizontal_ == SizeClass::regular ? SizeClass::regular : SizeClass::compact; }
  SizeClass verticalSizeClass() const { return vertical_ == SizeClass::regular ? SizeClass::regular : SizeClass::compact; }

  // Animated: the renderer moves the panel in or out over panelTransitionDuration
  // (a side panel in multi mode, any panel in single mode); the state and the
  // completion do not wait for it.
  void show(Screen screen, const Panel& panel, std::function<void()> completion = {}, bool animated = false);
  void showStack(std::vector<Screen> screens, const Panel& panel, std::function<void()> completion = {},
                 bool animated = false);
  void showPanel(const Panel& panel, std::function<void()> completion = {}, bool animated = false);
  void hidePanel(const Panel& panel, Trilean release = Trilean::byDefault, std::function<void()> completion = {},
                 bool animated = false);
  void hidePanelHosting(const platform::ui::ViewController& screen, Trilean release = Trilean::byDefault,
                        std::function<void()> completion = {}, bool animated = false);
  // The panels whose last change of visibility was asked for animated; read once by the renderer.
  std::vector<Panel> takeAnimatedPanels();
  void removeAllViewControllers();
  void push(Screen screen, const Panel& panel);
  void pop(const Panel& panel);
  // The top screen of the panel's stack becomes `screen`; an empty or missing
  // stack becomes `screen` alone.
  void replaceTopViewController(Screen screen, const Panel& panel);
  // Pops back to the first screen from the root whose type is exactly `type`
  // (a subclass does not match); the screens popped off, none without a match.
  std::optional<std::vector<Screen>> popTo(const std::type_info& type, const Panel& panel);
  // A plain view shown in the panel through a hosting screen of its own (the
  // screen takes the view); the panel answers for the view's type until
  // removeAllViewControllers or another hosted view there.
  void showHostedView(QWidget* view, const Panel& panel, bool animated = false);
  // A panel whose hosted view has exactly that run-time type, else none.
  std::optional<Panel> panelShowingHostedView(const std::type_info& type) const;
  // In single mode the one panel shown, else none.
  std::optional<Panel> singleModePanel() const;
  platform::ui::ViewController* topViewController(const Panel& panel) const;
  std::vector<Panel> visiblePanels() const;
  bool isPanelVisible(const Panel& panel) const;
  std::optional<Panel> panelHosting(const platform::ui::ViewController& screen) const;
  void collapsePanelsIntoCenter();
  const std::map<Panel, Navigation>& viewControllers() const { return navs_; }
  bool hasPendingShow(const Panel& panel) const { return pending_.count(panel) != 0; }

  void setMinimumWidth(const Panel& panel, double value);
  void setMaximumWidth(const Panel& panel, double value);
  void setWidthFraction(const Panel& panel, double fraction);
  std::optional<SizeConstraint> minimumConstraint(const Panel& p) const { return find(min_, p); }
  std::optional<SizeConstraint> maximumConstraint(const Panel& p) const { return find(max_, p); }
  std::optional<SizeConstraint> preferredConstraint(const Panel& p) const { return find(pref_, p); }
  std::vector<Panel> slotList() const;

  // Geometry of the visible panels in the current root, and the dividers over their gaps.
  std::map<Panel, Rect> panelFrames() const;
  std::map<Panel, Rect> dividerFrames() const;
  bool hasDivider(const Panel& p) const { return dividers_.count(p) != 0; }

  // A divider drag of the panel's divider by the total translation since it began.
  // Returns the cursor to show.
  Cursor drag(const Panel& panel, DragState state, double tx, double ty);
  Cursor hover(bool inside) const;

  // Warnings the layout printed, each beginning "Lattiva - ".
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  static std::optional<SizeConstraint> find(const std::map<Panel, SizeConstraint>& m, const Panel& p);
  // The panel's active minimum width, else 0.
  double minimumOf(const Panel& p) const;
  double axisLength() const;
  void makeSlot(const Panel& p);
  void buildConstraints(const Panel& p);
  double constantFor(const Panel& p, int kind);
  void addDivider(const Panel& p);
  void applyConfigurationChange(const LattivaConfiguration& old);
  void warn(std::string text);
  void notify();
  Navigation makeNavigation(std::vector<Screen> screens) const;
  // The panel's navigation replaced: the one leaving disappears, the new one
  // appears, so its screens see their appearances (and pushes and pops in it).
  void placeNavigation(const Panel& panel, Navigation nav);
  static void setAppearing(const Navigation& nav, bool appearing);

  LattivaConfiguration config_;
  bool initialConfiguration_ = true;
  bool loaded_ = false;
  double rootW_ = 0, rootH_ = 0;
  std::vector<Panel> slotPanels_;
  std::map<Panel, bool> visible_;
  std::map<Panel, Navigation> navs_;
  std::map<Panel, Navigation> pending_;
  std::map<Panel, const std::type_info*> hostedViewTypes_;
  std::map<Panel, SizeConstraint> min_, max_, pref_;
  std::map<Panel, double> pendingMin_, pendingMax_, pendingFraction_;
  std::map<Panel, bool> dividers_;  // panel -> has gestures
  std::map<Panel, Rect> dragStart_;
  std::vector<std::string> warnings_;
  std::function<void()> attached_, changed_;
  std::vector<Panel> animated_;
  std::optional<SizeClass> horizontal_, vertical_;
  struct Subjects;
  std::unique_ptr<Subjects> subjects_;
};

}  // namespace tavrine::panels
