/*
 * Drives the layout model without a renderer and reads the resulting state back: visibility,
 * navigation stacks, constraints, frames and warnings. Apart from the checks of small value types
 * and free functions, a test owns its own model, so nothing carries over between tests. The
 * recurring theme is what happens around load(): sizes and shows requested earlier wait, loading
 * builds the slots with those sizes, announces the attachment and then replays the shows, while
 * later calls act at once. Expected widths can be worked out by hand as fraction times root width,
 * then held between minimum and maximum.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>

#include "PanelLayout/PanelLayoutModel.h"
#include "platform/rx/Observable.h"
#include "platform/ui/NavigationController.h"

namespace tavrine::panels {
namespace {

using Screen = PanelLayoutModel::Screen;
// Returns a new object per call, so comparing pointers later tells exactly which screen a panel
// holds.
Screen screen() { return std::make_shared<platform::ui::ViewController>(); }

// The tag takes no part in equality or ordering, so a panel built from a bare index finds the map
// entry stored under a named one. The tag does show in the description, which leaves that part out
// when it is empty.
TEST(PanelModel, PanelsCompareByIndexAndDescribeThemselves) {
  EXPECT_EQ(Panel(1, "inspector"), Panel(1));
  std::map<Panel, int> m{{Panel::inspector(), 7}};
  EXPECT_EQ(m[Panel(1)], 7);
  std::vector<Panel> v{Panel(-2), Panel(2), Panel(0), Panel(-1)};
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<Panel>{Panel(-2), Panel(-1), Panel(0), Panel(2)}));
  EXPECT_EQ(Panel::navigation().description(), "tag: navigation, panel index: -2");
  EXPECT_EQ(Panel(0).description(), "panel index: 0");
  // Raw values outside the enum give an empty optional instead of a cast to an unnamed enumerator.
  EXPECT_FALSE(trileanFromRaw(3));
  EXPECT_EQ(trileanFromRaw(2), Trilean::byDefault);
  EXPECT_FALSE(panelModeFromRaw(-1));
}

TEST(PanelModel, SizeClassChanges) {
  using S = SizeClass;
  // Previous horizontal and vertical class, then the current pair, then the expected bits.
  // Unspecified counts as not regular: regular to unspecified reports 2, while compact to
  // unspecified reports 0. When both axes leave regular the bits add up, 2 + 8 = 10.
  struct Case { S ph, pv, ch, cv; std::int64_t want; };
  for (auto c : {Case{S::compact, S::regular, S::regular, S::regular, 1},
                 Case{S::regular, S::regular, S::unspecified, S::regular, 2},
                 Case{S::compact, S::compact, S::unspecified, S::compact, 0},
                 Case{S::regular, S::regular, S::compact, S::compact, 10}}) {
    EXPECT_EQ(sizeChanges(c.ph, c.pv, c.ch, c.cv).rawValue, c.want);
  }
  // becameRegular is the combination 1 + 4, and contains() asks for all the bits passed to it, so
  // the vertical bit 4 is found inside 5.
  EXPECT_TRUE(ScreenSizeChanges{ScreenSizeChanges::becameRegular}.contains(ScreenSizeChanges::verticalBecameRegular));
}

// The delegate hears of a change first, then the publisher sends it; the first
// size classes are only recorded, and a change that is no change reports nothing.
TEST(PanelModel, PublishersSendTheAttachmentAndSizeClassChanges) {
  using S = SizeClass;
  // Writes positive values into the log the publisher's subscriber also uses; that subscriber
  // writes them negated. One vector therefore shows both who reported and in which order. The log
  // pointer has no initial value and must be set before the first change arrives.
  struct Delegate : LattivaDelegate {
    std::vector<std::int64_t>* log;
    void sizeClassesDidChange(PanelLayoutModel&, ScreenSizeChanges c) override { log->push_back(c.rawValue); }
  };
  std::vector<std::int64_t> log;
  auto delegate = std::make_shared<Delegate>();
  delegate->log = &log;
  PanelLayoutModel m;
  m.delegate = delegate;
  int attached = 0;
  auto a = m.attachedToWindowPublisher().subscribe([&](platform::rx::Unit) { ++attached; });
  auto b = m.panelSizeChangedPublisher().subscribe([&](ScreenSizeChanges c) { log.push_back(-c.rawValue); });
  m.load(800, 600);
  // A repeated load must not announce the attachment again, hence the count of 1 below.
  m.load(800, 600);
  EXPECT_EQ(attached, 1);
  // Of these five calls two report. The first is recorded and the second repeats it. Leaving
  // horizontal regular gives 2, and compact to unspecified gives nothing. The last gives 1 for
  // horizontal regular plus 8 for vertical compact, so 9.
  m.traitCollectionDidChange(S::regular, S::regular);
  m.traitCollectionDidChange(S::regular, S::regular);
  m.traitCollectionDidChange(S::compact, S::regular);
  m.traitCollectionDidChange(S::unspecified, S::regular);
  m.traitCollectionDidChange(S::regular, S::compact);
  EXPECT_EQ(log, (std::vector<std::int64_t>{2, -2, 9, -9}));
  EXPECT_EQ(m.verticalSizeClass(), S::compact);
  // The model holds the delegate weakly, so dropping this last owner is enough to detach it.
  // Vertical compact to regular is bit 4, which arrives negated from the publisher.
  delegate.reset();  // without a delegate the publisher still sends
  m.traitCollectionDidChange(S::regular, S::regular);
  EXPECT_EQ(log.back(), -4);
  a.dispose();
  b.dispose();
}

// Only side panels fold in and out in multi mode; the completion does not wait.
TEST(PanelModel, AnimatedShowsAndHidesNameTheirPanelsForTheRenderer) {
  PanelLayoutModel m;
  m.load(1000, 600);
  int completions = 0;
  // The centre does not fold in multi mode, so the animated flag leaves no entry for the renderer,
  // yet the completion still runs.
  m.show(screen(), Panel::center(), [&] { ++completions; }, true);
  EXPECT_TRUE(m.takeAnimatedPanels().empty());
  m.show(screen(), Panel::navigation(), [&] { ++completions; }, true);
  EXPECT_EQ(m.takeAnimatedPanels(), std::vector<Panel>{Panel::navigation()});
  // Taking the list empties it, so a renderer that asks twice does not animate the same change
  // again.
  EXPECT_TRUE(m.takeAnimatedPanels().empty());
  // Trilean::no keeps the stack whatever the configuration says, so showPanel can bring the same
  // screen back below.
  m.hidePanel(Panel::navigation(), Trilean::no, [&] { ++completions; }, true);
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(m.takeAnimatedPanels(), std::vector<Panel>{Panel::navigation()});
  m.showPanel(Panel::navigation());
  m.hidePanel(Panel::navigation());
  EXPECT_TRUE(m.takeAnimatedPanels().empty());
  // Leaves an animated entry untaken on purpose: removing all screens has to discard it as well,
  // or the renderer would animate a panel that is already empty.
  m.showPanel(Panel::navigation(), {}, true);
  m.removeAllViewControllers();  // empties at once
  EXPECT_TRUE(m.takeAnimatedPanels().empty());
}

// Sizes set before load() have no constraint to go to yet and are kept per panel until the slots
// are built. The fraction becomes a length at that point, 0.3 * 1000 = 300. The preferred constant
// keeps that value although the minimum is 375; limits are applied when frames are computed.
TEST(PanelModel, PendingSizesReachTheConstraintsBuiltAtLoading) {
  PanelLayoutModel m;
  m.setMinimumWidth(Panel::navigation(), 375);
  m.setMaximumWidth(Panel::navigation(), 768);
  m.setWidthFraction(Panel::navigation(), 0.3);
  m.load(1000, 700);
  EXPECT_EQ(m.minimumConstraint(Panel::navigation())->constant, 375);
  EXPECT_EQ(m.maximumConstraint(Panel::navigation())->constant, 768);
  EXPECT_DOUBLE_EQ(m.preferredConstraint(Panel::navigation())->constant, 300);
  // A panel with all three sizes supplied must not be reported as falling back to a default.
  for (const auto& w : m.warnings()) EXPECT_EQ(w.find("panel: -2."), std::string::npos) << w;
  // The five other non-centre slots of the three per side fall back to defaults, one line each.
  EXPECT_EQ(m.warnings().size(), 15u);
  EXPECT_EQ(m.minimumConstraint(Panel(3))->constant, PanelLayoutModel::kDefaultMinimum);
  EXPECT_EQ(m.warnings().front().rfind("Lattiva - we couldn't find", 0), 0u);
}

// Fractions are clamped to 0 ... 1 both when they wait for loading and when they are applied
// directly: 1.7 gives the full 1000 and -0.2 gives 0.
TEST(PanelModel, FractionsAreClampedAndUnknownSlotsKeepSizesPending) {
  PanelLayoutModel m;
  m.setWidthFraction(Panel::inspector(), 1.7);
  m.load(1000, 700);
  EXPECT_DOUBLE_EQ(m.preferredConstraint(Panel::inspector())->constant, 1000);
  m.setWidthFraction(Panel::inspector(), -0.2);
  EXPECT_DOUBLE_EQ(m.preferredConstraint(Panel::inspector())->constant, 0);
  // With three panels per side the slots end at index 3, so index 5 has none and its maximum stays
  // pending. Showing a screen there creates the slot, which then picks up the 500.
  m.setMaximumWidth(Panel(5), 500);
  EXPECT_FALSE(m.maximumConstraint(Panel(5)));
  m.show(screen(), Panel(5));
  EXPECT_EQ(m.maximumConstraint(Panel(5))->constant, 500);
}

// Pending shows are held per panel, so a second request for the centre replaces the first, while
// both completions still run. Nothing counts as visible until load() replays what is left.
TEST(PanelModel, ShowsBeforeLoadingAreReplayedAndTheLaterRequestWins) {
  PanelLayoutModel m;
  auto first = screen(), second = screen(), nav = screen();
  int completions = 0;
  m.show(first, Panel::center(), [&] { ++completions; });
  m.show(second, Panel::center(), [&] { ++completions; });
  m.show(nav, Panel::navigation());
  EXPECT_EQ(completions, 2);  // run at once, before loading
  EXPECT_TRUE(m.visiblePanels().empty());
  bool attached = false;
  m.onAttached([&] { attached = true; });
  m.load(1000, 700);
  EXPECT_TRUE(attached);
  EXPECT_EQ(m.visiblePanels(), (std::vector<Panel>{Panel::navigation(), Panel::center()}));
  EXPECT_EQ(m.topViewController(Panel::center()), second.get());
  EXPECT_EQ(m.panelHosting(*nav), Panel::navigation());
}

// Screens of the panels see their appearances: the one shown, the one pushed
// over it, the one popped back to, and the ones of a panel replaced or released.
TEST(PanelModel, ScreensInPanelsAppearAndDisappear) {
  using A = platform::ui::ViewController::Appearance;
  PanelLayoutModel m;
  auto waiting = screen();
  m.show(waiting, Panel::center());
  EXPECT_EQ(waiting->appearance(), A::disappeared) << "nothing appears before loading";
  m.load(1200, 700);
  EXPECT_EQ(waiting->appearance(), A::appeared);
  auto home = screen(), pushed = screen();
  m.show(home, Panel::center());
  EXPECT_EQ(waiting->appearance(), A::disappeared);
  EXPECT_EQ(home->appearance(), A::appeared);
  // Goes through the navigation controller itself, not the model's push, so appearance changes
  // must also follow from stack changes the model did not start.
  m.viewControllers().at(Panel::center())->pushViewController(pushed, false);
  EXPECT_EQ(home->appearance(), A::disappeared);
  EXPECT_EQ(pushed->appearance(), A::appeared);
  m.viewControllers().at(Panel::center())->popViewController(false);
  EXPECT_EQ(home->appearance(), A::appeared);
  // Releasing the stack, not just hiding the panel, must still tell its top screen that it
  // disappeared.
  m.hidePanel(Panel::center(), Trilean::yes);
  EXPECT_EQ(home->appearance(), A::disappeared);
  auto side = screen();
  m.show(side, Panel::navigation());
  m.removeAllViewControllers();
  EXPECT_EQ(side->appearance(), A::disappeared);
}

TEST(PanelModel, HideReleasesByChoiceAndDropsTheDivider) {
  PanelLayoutModel m;
  m.load(1200, 700);
  auto s = screen();
  m.show(s, Panel::inspector());
  EXPECT_TRUE(m.hasDivider(Panel::inspector()));
  // With the release argument left at byDefault the configuration's autoReleaseViews decides. It
  // is false here, so the panel and its divider go but the stack stays and can be shown again.
  m.hidePanel(Panel::inspector());  // auto-release is off by default
  EXPECT_FALSE(m.isPanelVisible(Panel::inspector()));
  EXPECT_FALSE(m.hasDivider(Panel::inspector()));
  EXPECT_EQ(m.topViewController(Panel::inspector()), s.get());
  m.showPanel(Panel::inspector());
  // Finds the panel from the screen it hosts. The local pointer keeps the screen alive, so the
  // null top below means the panel let go of its stack.
  m.hidePanelHosting(*s, Trilean::yes);
  EXPECT_EQ(m.topViewController(Panel::inspector()), nullptr);
}

TEST(PanelModel, PushPopAndCollapseIntoCenter) {
  PanelLayoutModel m;
  m.load(1400, 700);
  auto n1 = screen(), n2 = screen(), c = screen(), i = screen();
  m.show(n1, Panel::navigation());
  m.push(n2, Panel::navigation());
  m.show(c, Panel::center());
  m.show(i, Panel::inspector());
  m.pop(Panel::inspector());  // at the root: nothing popped
  EXPECT_EQ(m.topViewController(Panel::inspector()), i.get());
  // Stacks are joined in ascending panel index, root first: navigation gives n1 and n2, the centre
  // adds c and the inspector adds i. The centre's former root is therefore no longer at the
  // bottom, and the rightmost panel's screen ends on top. The side panels keep no navigation of
  // their own.
  m.collapsePanelsIntoCenter();
  EXPECT_EQ(m.visiblePanels(), std::vector<Panel>{Panel::center()});
  const auto& stack = m.viewControllers().at(Panel::center())->viewControllers();
  EXPECT_EQ(stack, (std::vector<Screen>{n1, n2, c, i}));
  EXPECT_EQ(m.viewControllers().size(), 1u);
}

// Two types one inheritance step apart, so a search by exact type can be told from one that
// accepts related types.
class OtherScreen : public platform::ui::ViewController {};
class DerivedScreen : public OtherScreen {};

TEST(PanelModel, ReplaceTopAndPopToAnExactType) {
  PanelLayoutModel m;
  m.load(1400, 700);
  // The cast gives b the same static type as a, which one auto declaration requires. The object
  // stays an OtherScreen at run time, and that is the type popTo compares.
  auto a = screen(), b = std::static_pointer_cast<platform::ui::ViewController>(std::make_shared<OtherScreen>());
  auto c = screen(), d = screen();
  m.show(a, Panel::center());
  m.push(b, Panel::center());
  m.push(c, Panel::center());
  m.replaceTopViewController(d, Panel::center());
  const auto& stack = m.viewControllers().at(Panel::center())->viewControllers();
  EXPECT_EQ(stack, (std::vector<Screen>{a, b, d}));

  // A failed search must leave the stack untouched, so its size is checked again right after.
  EXPECT_FALSE(m.popTo(typeid(DerivedScreen), Panel::center()));  // no screen of exactly that type
  EXPECT_EQ(m.viewControllers().at(Panel::center())->viewControllers().size(), 3u);
  auto popped = m.popTo(typeid(OtherScreen), Panel::center());
  ASSERT_TRUE(popped);
  // The matching screen itself stays and becomes the top; the screens above it are returned.
  EXPECT_EQ(*popped, std::vector<Screen>{d});
  EXPECT_EQ(m.topViewController(Panel::center()), b.get());

  m.replaceTopViewController(c, Panel::inspector());  // no stack yet: shown alone
  EXPECT_EQ(m.topViewController(Panel::inspector()), c.get());
  EXPECT_FALSE(m.singleModePanel());  // multi mode
}

// Hosted views are looked up by run-time type per panel. Chart derives from QLabel to show that
// asking for the base finds nothing. These are real widgets, so a QApplication must exist before
// the test runs. The hosting screen takes over the pointers passed in, so the test does not delete
// them.
TEST(PanelModel, AHostedViewIsFoundByItsExactTypeUntilTheScreensGo) {
  struct Chart : QLabel {};
  PanelLayoutModel m;
  m.load(1400, 700);
  m.showHostedView(new Chart, Panel::inspector());
  EXPECT_EQ(m.panelShowingHostedView(typeid(Chart)), Panel::inspector());
  EXPECT_FALSE(m.panelShowingHostedView(typeid(QLabel)));  // a base type does not match
  auto* host = m.topViewController(Panel::inspector());
  ASSERT_TRUE(host);
  EXPECT_TRUE(dynamic_cast<Chart*>(host->view()));
  m.showHostedView(new QLabel, Panel::inspector());  // replaces the earlier one there
  EXPECT_FALSE(m.panelShowingHostedView(typeid(Chart)));
  // Hosts a Chart again first, since the previous one was already replaced; otherwise the check
  // after the removal would pass without proving anything.
  m.showHostedView(new Chart, Panel::navigation());
  m.removeAllViewControllers();
  EXPECT_FALSE(m.panelShowingHostedView(typeid(Chart)));
}

TEST(PanelModel, GeometryPutsDividersOverTheGapsAndCentreTakesTheRest) {
  PanelLayoutModel m;
  m.setWidthFraction(Panel::navigation(), 0.25);
  m.setWidthFraction(Panel::inspector(), 0.25);
  m.load(1000, 600);
  m.show(screen(), Panel::navigation());
  m.show(screen(), Panel::center());
  m.show(screen(), Panel::inspector());
  auto f = m.panelFrames();
  EXPECT_EQ(f[Panel::navigation()], (Rect{0, 0, 320, 600}));  // 250 is below the minimum
  // The centre starts after the 320 panel and a gap of 1, and gets what remains: 1000 - 640 - 2 =
  // 358.
  EXPECT_EQ(f[Panel::center()], (Rect{321, 0, 1000 - 320 - 320 - 2, 600}));
  EXPECT_EQ(f[Panel::inspector()].x, 1000 - 320);
  auto d = m.dividerFrames();
  EXPECT_FALSE(d.count(Panel::center()));
  // A divider is wider than its gap so that it can be grabbed: the gap runs from 679 to 680, the
  // divider from 678 to 681, overlapping both neighbours by 1.
  EXPECT_EQ(d[Panel::inspector()], (Rect{1000 - 320 - 2, 0, 3, 600}));
  EXPECT_EQ(d[Panel::navigation()], (Rect{319, 0, 3, 600}));
}

// A window made narrower than its panels' preferred widths: the side panels
// give up room in proportion, never below their minimums, and the row fits.
TEST(PanelModel, ANarrowedRowShrinksTheSidePanelsToFit) {
  PanelLayoutModel m;
  m.setMinimumWidth(Panel::navigation(), 200);
  m.setMinimumWidth(Panel::inspector(), 200);
  m.setWidthFraction(Panel::navigation(), 0.3);
  m.setWidthFraction(Panel::inspector(), 0.5);
  m.load(1000, 600);  // 300 and 500: the centre has 198
  m.show(screen(), Panel::navigation());
  m.show(screen(), Panel::center());
  m.show(screen(), Panel::inspector());
  EXPECT_EQ(m.panelFrames()[Panel::center()].width, 198);
  // The preferred widths stay 300 and 500 from loading; they are not recomputed as fractions of
  // the new root.
  m.setRootSize(600, 600);  // 300 + 500 + 2 leaves the centre nothing
  auto f = m.panelFrames();
  EXPECT_EQ(f[Panel::center()].width, PanelLayoutModel::kCenterMinimum);
  EXPECT_NEAR(f[Panel::navigation()].width + f[Panel::center()].width + f[Panel::inspector()].width + 2, 600, 1e-9);
  // With the centre at 100 the row needs 902, which is 302 too many. The side panels have 100 and
  // 300 above their minimums, 400 together, so navigation gives up 75.5 and ends at 224.5, while
  // the inspector gives up 226.5 and ends at 273.5.
  EXPECT_NEAR(f[Panel::navigation()].width, 300 - 100 * 302.0 / 400, 1e-9);  // each by its room above the minimum
  EXPECT_NEAR(f[Panel::inspector()].x + f[Panel::inspector()].width, 600, 1e-9);
  // The two minimums of 200 already exceed 300, so the row is allowed to be wider than the root.
  m.setRootSize(300, 600);  // narrower than every minimum: the minimums hold
  f = m.panelFrames();
  EXPECT_EQ(f[Panel::navigation()].width, 200);
  EXPECT_EQ(f[Panel::inspector()].width, 200);
}

// Translations are totals since the drag began, so a new width is computed from the starting 400,
// not from the last step. Moving by 40 gives 440, then 400 gives 800, capped at 500, and -300
// gives 100, raised to 300.
TEST(PanelModel, DraggingResizesWithinTheLimits) {
  PanelLayoutModel m;
  m.setMinimumWidth(Panel::navigation(), 300);
  m.setMaximumWidth(Panel::navigation(), 500);
  m.setWidthFraction(Panel::navigation(), 0.4);
  m.setWidthFraction(Panel::inspector(), 0.4);
  m.load(1000, 600);
  m.show(screen(), Panel::navigation());
  m.show(screen(), Panel::center());
  m.show(screen(), Panel::inspector());
  m.drag(Panel::navigation(), DragState::began, 0, 0);
  m.drag(Panel::navigation(), DragState::changed, 40, 0);
  EXPECT_EQ(m.preferredConstraint(Panel::navigation())->constant, 440);  // grows away from the divider
  // At its maximum the panel can only shrink, so the cursor points left; ending the drag restores
  // the arrow.
  EXPECT_EQ(m.drag(Panel::navigation(), DragState::changed, 400, 0), Cursor::resizeLeft);
  EXPECT_EQ(m.preferredConstraint(Panel::navigation())->constant, 500);
  EXPECT_EQ(m.drag(Panel::navigation(), DragState::ended, -300, 0), Cursor::arrow);
  EXPECT_EQ(m.preferredConstraint(Panel::navigation())->constant, 300);
  m.drag(Panel::inspector(), DragState::began, 0, 0);
  m.drag(Panel::inspector(), DragState::changed, 40, 0);
  // The inspector's divider lies on its left edge, so the sign is reversed: a move right by 40
  // turns 400 into 360.
  EXPECT_EQ(m.preferredConstraint(Panel::inspector())->constant, 360);  // the inspector narrows
  // The minimum wins over a smaller maximum.
  m.setMaximumWidth(Panel::inspector(), 200);
  // 400 - 150 = 250 lies above the new maximum of 200 but below the default minimum of 320, so the
  // result is 320.
  EXPECT_EQ(m.drag(Panel::inspector(), DragState::changed, 150, 0), Cursor::resizeRight);
  EXPECT_EQ(m.preferredConstraint(Panel::inspector())->constant, PanelLayoutModel::kDefaultMinimum);
  EXPECT_EQ(m.panelFrames()[Panel::inspector()].width, PanelLayoutModel::kDefaultMinimum);
  // The centre has no divider, so a drag on it changes nothing to point at and yields the plain
  // arrow.
  EXPECT_EQ(m.drag(Panel::center(), DragState::began, 10, 0), Cursor::arrow);
}

// The first assignment is stored without laying out again, even after load(), so the divider
// survives it. The second one is applied: switching to single mode removes the dividers, and from
// then on showing a panel replaces the one shown before.
TEST(PanelModel, FirstConfigurationIsOnlyStoredAndSingleModeHasNoDividers) {
  PanelLayoutModel m;
  m.load(1000, 600);
  m.show(screen(), Panel::inspector());
  auto c = m.configuration();
  c.allowsUIPanelSizeAdjustment = false;
  m.setConfiguration(c);  // first assignment: stored only
  EXPECT_TRUE(m.hasDivider(Panel::inspector()));
  c.panelMode = PanelMode::single;
  m.setConfiguration(c);
  EXPECT_FALSE(m.hasDivider(Panel::inspector()));
  m.show(screen(), Panel::center());
  EXPECT_EQ(m.visiblePanels(), std::vector<Panel>{Panel::center()});
  // Single mode turns the preferred constraint off, but it still exists, so the optional holds a
  // value and the active flag is what to check.
  m.setWidthFraction(Panel::inspector(), 0.5);  // no live preferred constraint: kept pending
  EXPECT_FALSE(m.preferredConstraint(Panel::inspector())->active);
}

TEST(PanelModel, AttachedBeforeThePendingShowsReplay) {
  PanelLayoutModel model;
  std::vector<std::string> events;
  // The hook runs between building the slots and replaying the shows: the model already reports
  // itself loaded, yet the inspector requested earlier is not visible. A callback can thus still
  // add requests or sizes before anything appears.
  model.onAttached([&] {
    events.push_back(std::string("attached ") + (model.isAttachedToWindow() ? "loaded" : "not loaded") + ", shown " +
                     std::to_string(model.visiblePanels().size()));
  });
  model.show(std::make_shared<platform::ui::ViewController>(), Panel::inspector());
  model.load(1000, 700);
  EXPECT_EQ(events, (std::vector<std::string>{"attached loaded, shown 0"}));
  EXPECT_TRUE(model.isPanelVisible(Panel::inspector()));
}

TEST(PanelModel, EmptyStateCentreFollowsTheClampedAdjustment) {
  // The factor multiplies half the height, 300 here, after clamping to -1 ... 1: 0.5 gives 150, 3
  // becomes 1 and gives 300, -7 becomes -1 and gives -300. Zero is a special case meaning centred,
  // so it gives 300 like 1 does, not 0.
  const std::pair<double, double> rows[] = {{0, 300}, {0.5, 150}, {3, 300}, {-7, -300}, {1, 300}};
  for (const auto& [adjustment, centre] : rows) EXPECT_EQ(emptyStateCenterY(adjustment, 600), centre) << adjustment;
}

}  // namespace
}  // namespace tavrine::panels
