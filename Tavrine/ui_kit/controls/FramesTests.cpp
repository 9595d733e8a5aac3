// Progress and step views, title views, columns, the document picker's tag, avatars,
// the hoverable image and the column resizers' pan, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "Tavrine/ui_kit/controls/Avatar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/Progress.h"
#include "platform/ui/NavigationItem.h"

using namespace tavrine;

// One view goes through first, last, middle and none in that order, because a state may leave some
// parts alone: the lower terminal checked after last(false) is still the one first(true) showed.
// Moving a call changes what the later checks should expect.
TEST(FramesTest, StepViewChangesOnlyThePartsOfEachState) {
  StepView step;
  EXPECT_EQ(step.sizeHint(), QSize(90, 90));
  EXPECT_EQ(TavrineProgressBar().sizeHint(), QSize(150, 26));
  // isVisible() is false for a child whose window is not shown, so the visibility checks below
  // need the view shown first.
  step.show();
  for (ImageView* part : {step.topStepExtension.data(), step.topStep.data(), step.topStepTerminal.data(),
                          step.bottomStepExtension.data(), step.bottomStep.data(), step.bottomStepTerminal.data()})
    EXPECT_FALSE(StepView::isDrawn(part));
  step.setStepState(StepState::first(true));
  EXPECT_TRUE(step.bottomStepTerminal->isVisible());
  EXPECT_FALSE(step.bottomStep->isVisible());
  EXPECT_TRUE(StepView::isDrawn(step.bottomStepExtension));
  step.setStepState(StepState::last(false));  // leaves the lower terminal as it was
  EXPECT_TRUE(step.bottomStepTerminal->isVisible());
  EXPECT_TRUE(StepView::isDrawn(step.bottomStepTerminal));
  EXPECT_TRUE(step.topStep->isVisible());
  EXPECT_FALSE(step.topStepTerminal->isVisible());
  step.setStepState(StepState::middle());
  EXPECT_FALSE(step.bottomStepTerminal->isVisible());
  EXPECT_TRUE(step.bottomStep->isVisible() && StepView::isDrawn(step.bottomStep));
  step.setStepState(StepState::none());
  EXPECT_FALSE(StepView::isDrawn(step.topStep) || StepView::isDrawn(step.bottomStep) ||
               StepView::isDrawn(step.topStepExtension) || StepView::isDrawn(step.bottomStepExtension));
  EXPECT_FALSE(step.topStepTerminal->isVisible() || step.bottomStepTerminal->isVisible());
  step.setStepContents("Step 2");
  EXPECT_EQ(step.stepLabel->text(), "Step 2");
}

// A step as tall as its form: the marker stays one disc and the line runs top to bottom.
TEST(FramesTest, ATallStepKeepsItsMarkerWholeAndItsLineUnbroken) {
  StepView step;
  step.setFixedSize(90, 240);
  step.setStepState(StepState::middle());
  step.show();
  // Lets the pending layout and show events run, so that the geometry read next is the final one.
  QApplication::processEvents();
  // QRect::bottom() is the last row inside the rectangle, so + 1 is the first row below it: the
  // two halves must meet with no gap and no overlap.
  EXPECT_EQ(step.topStep->geometry().bottom() + 1, step.bottomStep->geometry().top());
  const QImage drawn = step.grab().toImage();
  // For an even width QRect::center() gives the left of the two middle columns, 44 for columns 0
  // to 89, and + 1 moves to the right one.
  const int x = step.topStep->geometry().center().x() + 1;
  int gaps = 0;
  // Reads one column of pixels from top to bottom. A pixel is a gap when it is fully transparent
  // or lighter than the middle of the 0 to 255 scale, so a single missing row fails the test.
  for (int y = 0; y < drawn.height(); ++y)
    if (qAlpha(drawn.pixel(x, y)) == 0 || drawn.pixelColor(x, y).lightness() > 128) ++gaps;
  EXPECT_EQ(gaps, 0);
}

TEST(FramesTest, TitleViewColumnAndPickerTag) {
  std::unique_ptr<NavBarView> title(NavBarView::loadFromNib());
  title->setTitle("", false);
  EXPECT_TRUE(title->titleLabel->text().isEmpty());
  EXPECT_FALSE(title->titleImage->hasImage());
  EXPECT_EQ(title->titleImageWidth(), 0);

  ColumnView column;
  EXPECT_EQ(column.position, ColumnPosition::center);
  EXPECT_TRUE(column.purpose.empty());
  EXPECT_FALSE(column.widthConstraints);

  std::vector<std::string> answered;
  // The responder answers in place of a dialog and is set on the class, not on one picker, so it
  // stays in force until it is replaced.
  platform::ui::FilePicker::setResponder([](const platform::ui::FilePickerRequest& r) {
    EXPECT_EQ(r.allowedExtensions, (std::vector<std::string>{"xliff"}));
    return std::vector<std::string>{"/tmp/de.xliff"};
  });
  TavrineDocumentPicker untagged({"xliff"}, false);
  EXPECT_EQ(untagged.tag, "");
  TavrineDocumentPicker picker({"xliff"}, false);
  picker.tag = "save permitted folder";
  // The callback writes to a local by reference and the result is compared right after, so the
  // test counts on the answer arriving before present() returns.
  picker.present(nullptr, [&](const TavrineDocumentPicker& p, const std::vector<std::string>& paths) {
    // The tag goes in before the paths, which fixes the order compared below and shows that the
    // callback receives the picker that was presented, with its tag.
    answered.push_back(p.tag);
    answered.insert(answered.end(), paths.begin(), paths.end());
  });
  // Takes the responder away again, so that a later test in this process does not get this one's
  // path.
  platform::ui::FilePicker::setResponder(nullptr);
  EXPECT_EQ(answered, (std::vector<std::string>{"save permitted folder", "/tmp/de.xliff"}));
}

TEST(FramesTest, ALogoTitleViewDeletedWithItsBarLeavesTheItem) {
  platform::ui::NavigationItem item;
  QWidget owner;
  NavBarWithLogoView::installAsTitleView(item, &owner);
  auto* logo = qobject_cast<NavBarWithLogoView*>(item.titleView());
  // ASSERT rather than EXPECT, since the next lines dereference the pointer and the test has to
  // stop here if the cast gave null.
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->titleImage->hasImage());
  auto* bar = new QWidget;
  // Reparenting hands ownership to the bar: a QWidget deletes its children, so deleting the bar
  // destroys the logo while the item still refers to it as its title view.
  logo->setParent(bar);
  delete bar;  // a bar that showed it goes, and the logo with it
  EXPECT_EQ(item.titleView(), nullptr);
}

TEST(FramesTest, AvatarSeedsAndDrawing) {
  TavrineAvatar avatars;
  // Cells a side are the side divided by the cell size, rounded down. 48 / 8 = 6 gives 36 cells,
  // 50 / 6 = 8 with 2 points over gives 64, and 4 / 6 = 0 gives an empty map. The default size
  // gives 8 a side here.
  EXPECT_EQ(avatars.makeSeed({48, 48}).map.size(), 64u);
  EXPECT_EQ(avatars.makeSeed({48, 48}, 8).map.size(), 36u);
  EXPECT_EQ(avatars.makeSeed({50, 50}, 6).map.size(), 64u);
  EXPECT_TRUE(avatars.makeSeed({4, 4}, 6).map.empty());

  // 50 points in cells of 6: the last column and row also cover the 2-point strip.
  TavrineAvatarSeed seed;
  seed.map.assign(64, 0);
  // Index 63 is 7 * 8 + 7, the corner cell in the last row and last column, whichever of the two
  // the map runs along first.
  seed.map[63] = 3;  // any other value draws black
  seed.colors = {RgbaColor{1, 0, 0, 1}, RgbaColor{0, 1, 0, 1}, RgbaColor{0, 0, 1, 1}};
  seed.width = seed.height = 50;
  seed.scale = 6;
  auto image = avatars.render(seed);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(50, 50));
  EXPECT_FALSE(image->hasAlphaChannel());
  EXPECT_EQ(image->pixelColor(49, 0), QColor(Qt::red));
  EXPECT_EQ(image->pixelColor(45, 45), QColor(Qt::black));
  // 49 / 6 = 8 would be one past the last index, 7, so the leftover strip must take the colour of
  // cell 7, which starts at point 42.
  EXPECT_EQ(image->pixelColor(49, 49), QColor(Qt::black));
  EXPECT_EQ(avatars.render(seed)->pixelColor(10, 10), image->pixelColor(10, 10));
  TavrineAvatarSeed tiny = seed;
  // A side smaller than a cell has no cells to paint, yet render() must still return a picture of
  // the asked size.
  tiny.map.clear();
  tiny.width = tiny.height = 4;
  auto empty = avatars.render(tiny);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), QSize(4, 4));
}

TEST(FramesTest, HoverHighlightsAndPanReportsSidewaysTravelAtOnce) {
  HoverableImageView image;
  image.hovering(HoverPhase::began);
  EXPECT_TRUE(image.isHighlighted());
  image.hovering(HoverPhase::failed);
  EXPECT_TRUE(image.isHighlighted());
  image.hovering(HoverPhase::ended);
  EXPECT_FALSE(image.isHighlighted());

  QWidget resizer;
  std::vector<MacPanGestureRecognizer::State> states;
  // The view given to the recogniser becomes its parent and deletes it, so the test does not. The
  // touches are passed in directly, without mouse events.
  auto* pan = new MacPanGestureRecognizer(&resizer, [&](MacPanGestureRecognizer& r) { states.push_back(r.state()); });
  pan->touchesBegan({100, 100});
  pan->touchesMoved({100.5, 120});  // half a point sideways: the usual rules, which want more travel
  EXPECT_EQ(pan->state(), MacPanGestureRecognizer::State::began);
  pan->touchesEnded();
  pan->touchesBegan({100, 100});
  // 0.4 sideways is under the 1.0 limit and the whole travel, about 0.45, is under the drag
  // distance, so nothing is reported yet.
  pan->touchesMoved({100.4, 100.2});
  EXPECT_EQ(pan->state(), MacPanGestureRecognizer::State::possible);
  pan->touchesMoved({99, 100});  // leftwards counts too
  EXPECT_EQ(pan->state(), MacPanGestureRecognizer::State::changed);
  pan->touchesMoved({90, 100});
  // Has to be read before touchesEnded(), which forgets where the touch began; 90 - 100 gives -10.
  EXPECT_EQ(pan->translation(), QPointF(-10, 0));
  pan->touchesEnded();
  // After the end the recogniser returns to possible without calling the action, so ended is the
  // last state recorded.
  EXPECT_EQ(states.back(), MacPanGestureRecognizer::State::ended);
  EXPECT_EQ(MacPanGestureRecognizer::minHorizontalOffset, 1.0);
}
