/*
 * Checks the playground from two sides: the samples an adapter makes, read straight after bind(),
 * and the finished screen in a real window, saved as two screenshots. Both rely on the section
 * numbering, which repeats title, content, separator, with the last separator left out.
 */
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/app/Playground.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// Content sections have the numbers 1, 4, 7 and so on up to 22, hence the remainder 1; a remainder
// of 0 is a title and 2 a separator.
std::vector<std::size_t> contentCounts(const PlaygroundSnapshot& snapshot) {
  std::vector<std::size_t> counts;
  for (const auto& [section, items] : snapshot.sections)
    if (int(section) % 3 == 1) counts.push_back(items.size());
  return counts;
}

TEST(Playground, EachOpeningMakesNewSamplesOfTheFixedCounts) {
  auto a = std::make_shared<PlaygroundAdapter>(nullptr), b = std::make_shared<PlaygroundAdapter>(nullptr);
  std::optional<PlaygroundSnapshot> shown;
  a->dataSource = [&](const PlaygroundSnapshot& s, bool) { shown = s; };
  a->bind();
  b->bind();
  ASSERT_TRUE(shown);
  // Eight groups of three, less the last separator: 8 * 3 - 1 = 23.
  ASSERT_EQ(shown->sections.size(), 23u);
  EXPECT_EQ(contentCounts(*shown), (std::vector<std::size_t>{12, 12, 3, 12, 3, 5, 6, 6}));
  EXPECT_EQ(std::get<PlaygroundTitle>(shown->sections[0].second.front()).titleText, "Dynamic Width Fixed Height Cells");
  EXPECT_EQ(std::get<PlaygroundSeparator>(shown->sections[20].second.front()).id, "separator6");
  // Random words and avatars: two openings differ.
  auto texts = [](const PlaygroundAdapter& p) {
    std::string all;
    for (const auto& item : p.dynamicWidthContent) all += item.text + "|";
    return all;
  };
  EXPECT_NE(texts(*a), texts(*b));
  for (const auto& item : a->centeredWidthContent) {
    EXPECT_GE(item.progress, 0.f);
    EXPECT_LE(item.progress, 0.99f);
    ASSERT_TRUE(item.image);
  }
  EXPECT_EQ(a->fixedWidthFixedHeightContent[6].actionTitle.size() > 0, true);
}

TEST(Playground, ScreenShowsEverySection) {
  // The controller draws its snapshots through the main scheduler, so that has to be tied to Qt's
  // event loop first.
  platform::rx::bindMainSchedulerToQt();
  auto screen = std::make_shared<PlaygroundViewController>(nullptr, std::make_shared<PlaygroundAdapter>(nullptr));
  platform::ui::Window window(screen);
  window.resize(820, 900);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Section 22 is the last one built and apply() runs in one go on this thread, so finding it
  // means that all blocks exist.
  ASSERT_TRUE(test::waitUntil([&] { return bool(window.findChild<QWidget*>("playgroundSection22")); }));
  QTest::qWait(50);
  test::saveScreenshot(window, "playground.png");
  // The lower half: the card and centred sections.
  auto* scroll = window.findChild<QScrollArea*>("mainView");
  ASSERT_TRUE(scroll);
  scroll->ensureWidgetVisible(window.findChild<QWidget*>("playgroundSection22"), 0, 0);
  QTest::qWait(50);
  test::saveScreenshot(window, "playground-lower.png");
}

}  // namespace
}  // namespace tavrine
