#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/shared/ui/SemanticVersioningView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

struct Recorder : VersionNameDelegate {
  std::vector<std::array<std::string, 3>> versions;
  void didProvideCodeName(const std::string&) override {}
  void didProvideSemanticVersion(const std::string& major, const std::string& minor, const std::string& patch) override {
    versions.push_back({major, minor, patch});
  }
};

TEST(SemanticVersioningView, TypedTextsReachTheDelegateRawAndReturnStaysInTheField) {
  Recorder recorder;
  SemanticVersioningView view;
  view.delegate = &recorder;
  view.footNote->setText("Major, minor and patch of the release.");
  view.resize(360, 80);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  // Empty fields reach the delegate as three empty texts.
  view.didProvideVersionInfo();
  ASSERT_EQ(recorder.versions.size(), 1u);
  EXPECT_EQ(recorder.versions[0], (std::array<std::string, 3>{"", "", ""}));

  view.majorTextField->setFocus();
  QTest::keyClicks(view.majorTextField, "2");
  view.patchTextField->setFocus();
  QTest::keyClicks(view.patchTextField, "x1");  // nothing is checked here
  EXPECT_EQ(recorder.versions.back(), (std::array<std::string, 3>{"2", "", "x1"}));

  // Return neither moves on to another field nor leaves the window without a focus.
  QTest::keyClick(view.patchTextField, Qt::Key_Return);
  EXPECT_EQ(view.window()->focusWidget(), view.patchTextField.data());
  test::saveScreenshot(view, "semantic-versioning-view.png");

  view.delegate = nullptr;  // without a delegate nothing is reported
  QTest::keyClicks(view.minorTextField, "3");
  EXPECT_EQ(recorder.versions.back()[1], "");
}

}  // namespace
}  // namespace tavrine
