// The catalogue of the factory's screens and the lists of shown screens that
// the tests' picture helper leaves beside each picture (scripts/tour reads both).

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "Tavrine/di/SettingsScreenBuilders.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace screen_catalogue {

TEST(ScreenCatalogue, NamesEveryScreenOnceAndTellsEveryClassAndVariantApart) {
  const auto catalogue = screenCatalogue();
  ASSERT_GT(catalogue.size(), 50u);
  std::set<std::string> names;
  std::set<std::pair<std::string, std::string>> kinds;
  for (const auto& s : catalogue) {
    EXPECT_TRUE(std::regex_match(s.name, std::regex("[a-z0-9]+(-[a-z0-9]+)*"))) << s.name;
    EXPECT_TRUE(names.insert(s.name).second) << "named twice: " << s.name;
    EXPECT_TRUE(kinds.insert({s.className, s.variant}).second) << "two names for " << s.className << " " << s.variant;
    EXPECT_EQ(s.className.rfind("tavrine::", 0), 0u) << s.className;
  }
}

// A screen builder declared on the factory, or beside it in a builder file's
// header, whose screen is missing from the catalogue would never be asked for
// by the tour.
TEST(ScreenCatalogue, HoldsTheScreenOfEveryScreenBuilderOfTheFactory) {
  std::set<std::string> catalogued;
  for (const auto& s : screenCatalogue()) catalogued.insert(s.className);
  const std::regex builder(R"(std::shared_ptr<(\w+ViewController)> make\w*\()");
  int builders = 0, headers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRINE_DI_SOURCE_DIR)) {
    if (entry.path().extension() != ".h") continue;
    ++headers;
    std::ifstream in(entry.path());
    std::stringstream header;
    header << in.rdbuf();
    const std::string text = header.str();
    for (std::sregex_iterator it(text.begin(), text.end(), builder), end; it != end; ++it) {
      const std::string cls = (*it)[1];
      if (cls == "BaseViewController") continue;  // a frame around one of the others
      ++builders;
      EXPECT_TRUE(catalogued.count("tavrine::" + cls))
          << cls << " is built by " << entry.path().filename() << " but not catalogued";
    }
  }
  EXPECT_GT(headers, 5);
  EXPECT_GT(builders, 40);
}

TEST(ScreenCatalogue, APictureListsTheVisibleScreensItShowsAndOnlyThose) {
  platform::rx::bindMainSchedulerToQt();
  const auto folder = test::makeTempDir("screen-catalogue-pictures");
  setenv("TAVRINE_SCREENSHOT_DIR", folder.c_str(), 1);
  auto factory = test::makeBuilderTestFactory("screen-catalogue");
  auto tags = makeSettingsListScreen(factory->settingsScreenInputs(), EntityType::tag);
  auto welcome = factory->accounts().makeWelcomeViewController();
  ASSERT_TRUE(tags && welcome);
  {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(tags->view());
    layout->addWidget(welcome->view());
    host.resize(700, 500);
    host.show();
    welcome->view()->hide();
    test::saveScreenshot(host, "tags.png");
    welcome->view()->setParent(nullptr);
    tags->view()->setParent(nullptr);
  }
  welcome->view()->resize(700, 500);
  welcome->view()->show();
  test::saveScreenshot(*welcome->view(), "welcome.png");
  unsetenv("TAVRINE_SCREENSHOT_DIR");

  const auto pictured = picturedScreens(screenCatalogue(), folder);
  using Pictures = std::vector<std::string>;
  ASSERT_TRUE(pictured.count("tags"));
  EXPECT_EQ(pictured.at("tags"), Pictures{"tags.png"});
  ASSERT_TRUE(pictured.count("welcome"));
  EXPECT_EQ(pictured.at("welcome"), Pictures{"welcome.png"});
  // The other lists of the same class are told apart by their variant.
  for (const char* other : {"platforms", "features", "statuses", "glossary"}) EXPECT_FALSE(pictured.count(other)) << other;
}

}  // namespace screen_catalogue
}  // namespace tavrine
