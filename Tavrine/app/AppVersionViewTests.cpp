/*
 * Checks the version text, the button for each status and the link that a click opens. A recording
 * opener stands behind the delegate, so clicks leave a list of addresses instead of launching
 * anything. The single test runs in order on one view: before any result, through all four
 * statuses, then after the owner is gone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Tavrine/app/AppVersionView.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "platform/strings/Strings.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

using platform::strings::localized;

// Keeps addresses in call order, so a test can also detect a repeated or unwanted opening.
class RecordingOpener : public ExternalLinkOpener {
 public:
  std::vector<std::string> opened;
  void open(const std::string& url) override { opened.push_back(url); }
};

struct Owner : AppVersionDelegate {
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<ExternalLinkOpener> externalLinkOpener() const override { return opener; }
};

// The status is passed in, not computed from the versions, so each case can be built from the same
// 1.2.3 and 1.4.0 strings.
AppVersionViewModel result(AppUpgradeStatus status) {
  return {"macOS", "1.4.0", "1.0.0", "1.2.3", status, "https://tavrine.example/download"};
}

TEST(AppVersionView, ShowsTheVersionAndTheButtonTheCheckCallsFor) {
  EXPECT_EQ(result(AppUpgradeStatus::upToDate).versionText(),
            platform::strings::localizedFormat("version_info", {std::string("1.2.3")}) + "   " + localized("app_uptodate"));
  EXPECT_EQ(result(AppUpgradeStatus::upgradeAvailable).versionText(),
            platform::strings::localizedFormat("version_info", {std::string("1.2.3")}));
  auto other = result(AppUpgradeStatus::upToDate);
  other.appStoreLink = "https://elsewhere.example/";
  EXPECT_NE(other, result(AppUpgradeStatus::upToDate)) << "the link counts";

  AppVersionView view;
  auto owner = std::make_shared<Owner>();
  view.delegate = owner;
  view.resize(260, 90);
  // isVisible is true only when the parent is shown as well, so the button checks below depend on
  // this call.
  view.show();
  EXPECT_TRUE(view.versionLabel->text().isEmpty()) << "blank before a result";
  EXPECT_FALSE(view.upgradeAvailableButton->isVisible());
  // A tap before any result does nothing.
  view.didClickOnUpgradeAvailable();
  EXPECT_TRUE(owner->opener->opened.empty());

  const struct {
    AppUpgradeStatus status;
    const char* title;
  } cases[] = {{AppUpgradeStatus::upToDate, nullptr},
               {AppUpgradeStatus::upgradeAvailable, "upgrade_available"},
               {AppUpgradeStatus::upgradeRequired, "upgrade_required"},
               {AppUpgradeStatus::cannotBeDetermined, "check_version"}};
  // The order matters: the last case leaves the button visible and the model set for the mouse
  // click that follows.
  for (const auto& c : cases) {
    view.configure(result(c.status));
    EXPECT_EQ(view.versionLabel->text().toStdString(), result(c.status).versionText());
    EXPECT_EQ(view.upgradeAvailableButton->isVisible(), c.title != nullptr) << int(c.status);
    if (c.title) {
      EXPECT_EQ(view.upgradeAvailableButton->text().toStdString(), localized(c.title));
    }
  }
  // The check could not decide: its button opens the download page like the upgrade buttons.
  QTest::qWait(50);
  test::saveScreenshot(view, "app-version-view-check.png");
  QTest::mouseClick(view.upgradeAvailableButton, Qt::LeftButton);
  // Comparing the whole list proves that exactly one opening happened, and that neither the early
  // tap nor configure caused one.
  EXPECT_EQ(owner->opener->opened, std::vector<std::string>{"https://tavrine.example/download"});

  // The owner gone: nothing.
  owner.reset();
  // The test held the only strong reference, so the view's weak pointer no longer locks and the
  // click has to return without touching the destroyed owner.
  QTest::mouseClick(view.upgradeAvailableButton, Qt::LeftButton);
}

}  // namespace
}  // namespace tavrine
