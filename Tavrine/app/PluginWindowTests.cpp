/*
 * Loads the plug-in from TAVRINE_PLUGIN_FILE and checks what its functions do to live Qt widgets.
 * Each test has its own PluginLoader and stops at once if loading fails, since api() is used
 * afterwards without another check. Overlays and segment items come back as void* and are cast to
 * QWidget, so that their geometry, children and clicks can be examined.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

#include "Tavrine/app/PluginLoader.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

TEST(PluginWindow, HidingButtonsKeepsOnlyClose) {
  PluginLoader plugin;
  ASSERT_TRUE(plugin.load(TAVRINE_PLUGIN_FILE)) << plugin.lastError();
  QWidget window;
  // Both hints are set first, so that the checks below show they were taken away and not merely
  // absent.
  window.setWindowFlags(window.windowFlags() | Qt::WindowMinMaxButtonsHint);
  window.show();
  plugin.api()->hideFullScreenAndMinimizeButtons(&window);
  auto flags = window.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // Qt hides a widget when setWindowFlags changes its flags, so a window that was on screen has to
  // be on screen again afterwards.
  EXPECT_TRUE(window.isVisible());
}

TEST(PluginWindow, OverlayBlocksClicksFollowsTheSizeAndGoesOnce) {
  PluginLoader plugin;
  ASSERT_TRUE(plugin.load(TAVRINE_PLUGIN_FILE)) << plugin.lastError();
  QWidget window;
  auto* lay = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Save"), &window);
  lay->addWidget(button);
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicks(button, &QPushButton::clicked);

  void* overlay = plugin.api()->displayBlockingOverlay(&window, 1);
  ASSERT_TRUE(overlay);
  auto* view = static_cast<QWidget*>(overlay);
  EXPECT_EQ(view->geometry(), window.rect());
  // Whatever is under the pointer is the overlay, and it swallows the click.
  const QPoint onButton = button->geometry().center();
  EXPECT_EQ(window.childAt(onButton), view);
  // mouseClick wants the position in the clicked widget's own coordinates, hence the mapping from
  // the window to the overlay.
  QTest::mouseClick(window.childAt(onButton), Qt::LeftButton, {}, view->mapFrom(&window, onButton));
  EXPECT_EQ(clicks.count(), 0);
  test::saveScreenshot(window, "blocking-overlay.png");

  window.resize(640, 480);
  // Runs the event loop for a moment, so that the overlay and the layout can follow the new size.
  QTest::qWait(20);
  EXPECT_EQ(view->geometry(), window.rect());

  plugin.api()->removeBlockingOverlay(&window, overlay);
  plugin.api()->removeBlockingOverlay(&window, overlay);  // a second time: nothing happens
  const QPoint movedButton = button->geometry().center();  // the layout moved it with the size
  EXPECT_EQ(window.childAt(movedButton), button);
  QTest::mouseClick(window.childAt(movedButton), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(PluginWindow, KeySegmentsReportTheChosenPage) {
  PluginLoader plugin;
  ASSERT_TRUE(plugin.load(TAVRINE_PLUGIN_FILE)) << plugin.lastError();
  QWidget window;
  std::vector<int> pages;
  // Captures nothing: the vector to fill arrives through the context pointer given along with the
  // callback.
  auto record = [](void* context, int page) { static_cast<std::vector<int>*>(context)->push_back(page); };
  auto* item = static_cast<QWidget*>(plugin.api()->createKeySegmentsItem(&window, record, &pages));
  ASSERT_TRUE(item);
  window.show();
  auto segments = item->findChildren<QAbstractButton*>();
  ASSERT_EQ(segments.size(), 5);
  EXPECT_TRUE(segments[0]->isChecked());
  for (auto* s : segments) EXPECT_EQ(s->width(), segments[0]->width());
  QTest::mouseClick(segments[3], Qt::LeftButton);
  QTest::mouseClick(segments[4], Qt::LeftButton);
  // No 0 comes first: the segment checked at the start is not reported, only the clicks are, each
  // with the index of its segment.
  EXPECT_EQ(pages, (std::vector<int>{3, 4}));  // screenshots, then the conversation
  EXPECT_TRUE(segments[4]->isChecked());
  EXPECT_FALSE(segments[0]->isChecked());
}

}  // namespace
}  // namespace tavrine
