/*
 * Drives the view with simulated keys and compares what reaches a recording delegate. The steps
 * build on each other: typing, clearing, Return, then typing with no delegate.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/shared/ui/CodeNameVersioningView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// Keeps each reported name in order, so repeated or extra reports show up as well as wrong ones.
struct CodeNameRecorder : VersionNameDelegate {
  std::vector<std::string> names;
  void didProvideCodeName(const std::string& name) override { names.push_back(name); }
  void didProvideSemanticVersion(const std::string&, const std::string&, const std::string&) override {}
};

TEST(CodeNameVersioningView, EveryEditReachesTheDelegateAndReturnOnlyEndsEditing) {
  CodeNameRecorder recorder;
  CodeNameVersioningView view;
  view.delegate = &recorder;
  view.freeformText->setPlaceholderText("Code name");
  view.footNote->setText("A name the team knows the release by.");
  view.resize(360, 70);
  view.show();
  // The window must be on screen before focus and key events are tried.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  view.freeformText->setFocus();
  QTest::keyClicks(view.freeformText, "Ox");
  // Each key reports the whole text so far, not the single character typed.
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"O", "Ox"}));
  test::saveScreenshot(view, "code-name-versioning-view.png");

  // Clearing the field reports the empty text.
  QTest::keyClick(view.freeformText, Qt::Key_Backspace);
  QTest::keyClick(view.freeformText, Qt::Key_Backspace);
  EXPECT_EQ(recorder.names.back(), "");
  // Four reports by now: "O", "Ox", "O" and the empty text.
  const auto reported = recorder.names.size();
  // Return reports nothing more and leaves the keyboard in the field: a desktop has no keyboard to put away.
  QTest::keyClick(view.freeformText, Qt::Key_Return);
  EXPECT_EQ(view.window()->focusWidget(), view.freeformText.data());
  EXPECT_EQ(recorder.names.size(), reported);

  // With the delegate removed, typing must neither crash nor add to the recorded names.
  view.delegate = nullptr;
  view.freeformText->setFocus();
  QTest::keyClicks(view.freeformText, "z");
  EXPECT_EQ(recorder.names.size(), reported);
}

}  // namespace
}  // namespace tavrine
