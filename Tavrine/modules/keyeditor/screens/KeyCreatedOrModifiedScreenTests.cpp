// The created-or-modified filter panel offscreen over its adapter: the title
// and criteria by purpose, every change sent at once, members and languages
// chosen by click, restored selections, and the end of its member updates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine::keyeditor_test {
namespace {

using CS = KeyCreatedOrModifiedSection;
using KP = KeyModifiedViewPurpose;
using platform::docdb::Timestamp;

// Gives each test two members, two languages and one list that collects the payloads of every
// screen it opens. The fixture must outlive those screens, because their member source and
// observer capture `this`.
struct CreatedOrModifiedScreen : ::testing::Test {
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> members{{}};
  std::vector<EntityPayload> payloads;

  void SetUp() override {
    installQtMainScheduler();
    members.onNext({projectMember("u1", "Ada"), projectMember("u2", "Bo")});
    // The selected project is copied, changed and accepted again, so the languages are already in
    // the settings when open() builds an adapter. Their order matters to the tests: French is item
    // 0 and German item 1.
    auto project = settings->selected.value();
    project.additionalLanguages = {KnownLanguage{}, KnownLanguage{}};
    project.additionalLanguages[0].id = "fr";
    project.additionalLanguages[0].localizedNameCountryAndIdentifier = "French (fr)";
    project.additionalLanguages[1].id = "de";
    project.additionalLanguages[1].localizedNameCountryAndIdentifier = "German (de)";
    settings->selected.accept(project);
  }

  // Each call makes a fresh adapter and screen, with the purpose fixed in the adapter's
  // constructor. The member subject replays its latest value to new subscribers, so a screen
  // opened later still receives both members. The workflow, presentation and observer are set
  // before view() loads the screen.
  std::shared_ptr<KeyCreatedOrModifiedViewController> open(KP purpose) {
    const auto main = rx::MainScheduler::instance();
    auto adapter = std::make_shared<KeyCreatedOrModifiedAdapter>(
        purpose, main, main, settings, [this](const std::string&, const std::string&) { return members.asObservable(); });
    auto screen = std::make_shared<KeyCreatedOrModifiedViewController>(adapter, main, [] {
      return std::make_shared<DateSelectionViewController>(rx::MainScheduler::instance(),
                                                           std::make_shared<DateSelectionAdapter>());
    });
    screen->workflow = ViewWorkflow::filterCreation;
    screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    screen->keyCreationSelectionObserver = [this](const EntityPayload& p) { payloads.push_back(p); };
    screen->view()->resize(760, 800);
    screen->view()->show();
    return screen;
  }
};

// Runs the four purposes through the same steps. Payloads accumulate over the cases, so each check
// reads the last one, which didSelectDone has just sent without any selection being made.
TEST_F(CreatedOrModifiedScreen, TitleAndCriteriaFollowThePurpose) {
  struct Case {
    KP purpose;
    const char* title;
    EntityType type;
  };
  for (const Case c : {Case{KP::keyCreated, "filter_option_key_created", EntityType::translationKey},
                       Case{KP::keyModified, "filter_option_key_modified", EntityType::translationKey},
                       Case{KP::translationCreated, "filter_option_translation_created", EntityType::translationValue},
                       Case{KP::translationModified, "filter_option_translation_modified", EntityType::translationValue}}) {
    auto screen = open(c.purpose);
    EXPECT_EQ(screen->navBarView->titleLabel->text().toStdString(), platform::strings::localized(c.title));
    EXPECT_TRUE(screen->primaryActionBarButton);
    screen->didSelectDone();
    ASSERT_FALSE(payloads.empty());
    EXPECT_EQ(payloads.back().entityType, c.type);
    const auto& data = payloads.back().data.front();
    // as<T>() gives null when the element holds another type, so this proves that the purpose
    // decides the criteria type and not just the entity type.
    const bool right = c.purpose == KP::keyCreated            ? data.as<KeyCreationFiltering>() != nullptr
                       : c.purpose == KP::keyModified         ? data.as<KeyModifiedFiltering>() != nullptr
                       : c.purpose == KP::translationCreated ? data.as<TranslationCreationFiltering>() != nullptr
                                                            : data.as<TranslationModifiedFiltering>() != nullptr;
    EXPECT_TRUE(right) << c.title;
    // Key criteria have no language rows.
    const bool values = c.type == EntityType::translationValue;
    EXPECT_TRUE(test::waitUntil(
        [&] { return (screen->keyCreatedOrModifiedAdapter->numberOfItems(CS::languageOptions) > 0) == values; }));
    // For key criteria the wait above succeeds at once, as there are no language rows to begin
    // with. Processing events and checking again catches rows that would arrive late.
    QApplication::processEvents();
    EXPECT_EQ(screen->keyCreatedOrModifiedAdapter->numberOfItems(CS::languageOptions) > 0, values) << c.title;
  }
  // The four purposes take the values before 4, so 4 has to come back empty.
  EXPECT_FALSE(keyModifiedViewPurpose(4));
}

// Follows one screen through clicks, direct adapter calls, a restore into a second screen, and
// dismissal.
TEST_F(CreatedOrModifiedScreen, EveryChangeLeavesAtOnceAndDismissalStopsMembers) {
  auto screen = open(KP::translationModified);
  auto& a = *screen->keyCreatedOrModifiedAdapter;
  auto* view = screen->mainCollectionView.data();
  // The member rows arrive through the event loop and are waited for; the language rows come from
  // the settings and must be there by then.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(int(CS::keyCreatedByMembers)) == 2; }));
  ASSERT_EQ(view->numberOfItems(int(CS::languageOptions)), 2);

  auto* german = dynamic_cast<LanguageCCell*>(view->cellForItem({int(CS::languageOptions), 1}));
  ASSERT_TRUE(german);
  QTest::mouseClick(german->cardBackground, Qt::LeftButton);
  // The members are further down in the 800-point window, so the row is scrolled into view before
  // its cell is requested.
  view->scrollToItem({int(CS::keyCreatedByMembers), 1});
  auto* bo = dynamic_cast<MemberLiteCell*>(view->cellForItem({int(CS::keyCreatedByMembers), 1}));
  ASSERT_TRUE(bo);
  QTest::mouseClick(bo->clickableArea, Qt::LeftButton);
  // Two changes in quick succession: two payloads.
  ASSERT_TRUE(test::waitUntil([&] { return payloads.size() >= 2; }));
  a.didChooseMethod(FilteringMethod::before, CS::keyCreatedDateMethods);
  a.didChooseDate(Timestamp{1767225600, 0});
  // Two clicks, one method and one date make four changes. With no pause to merge them, at least
  // four payloads must arrive, and the last one carries all the choices together.
  ASSERT_TRUE(test::waitUntil([&] { return payloads.size() >= 4; }));
  const auto* sent = payloads.back().first<TranslationModifiedFiltering>();
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->languageFilteringCriteria.selectedLanguages.size(), 1u);
  EXPECT_EQ(sent->languageFilteringCriteria.selectedLanguages[0].id, "de");
  // No language method was chosen in this test, so `equals` is what the adapter itself supplies
  // with a selected language.
  EXPECT_EQ(sent->languageFilteringCriteria.filteringMethod, FilteringMethod::equals);
  ASSERT_EQ(sent->translationModifiedByCriteria.selectedMembers.size(), 1u);
  EXPECT_EQ(sent->translationModifiedByCriteria.selectedMembers[0].userId, "u2");
  EXPECT_EQ(sent->translationModifiedDateCriteria.filteringMethod, FilteringMethod::before);
  view->scrollToItem({0, 0});
  test::saveScreenshot(*screen->view(), "key-created-or-modified.png");

  // A restored group picks its member and language again when their rows arrive.
  auto again = open(KP::translationModified);
  again->keyCreatedOrModifiedAdapter->restoreSelections(platform::ui::AnyHashable(*sent));
  // The restore names its member before the new screen's rows are known to be there, so the
  // selection is waited for; the language is checked once the member has been matched.
  ASSERT_TRUE(test::waitUntil([&] { return again->keyCreatedOrModifiedAdapter->form().selectedMembers.size() == 1; }));
  EXPECT_EQ(again->keyCreatedOrModifiedAdapter->form().selectedLanguages.size(), 1u);

  // Without an observer nothing is sent; dismissed, members no longer arrive.
  screen->keyCreationSelectionObserver = nullptr;
  const auto count = payloads.size();
  // A section button tap is made with no observer set. One round of events is enough to show a
  // wrongly sent payload, as this panel does not delay its reports.
  a.didTapSectionButton(int(CS::keyCreatedDateTitle));
  QApplication::processEvents();
  EXPECT_EQ(payloads.size(), count);
  screen->viewWillDismiss();
  members.onNext({});
  QApplication::processEvents();
  // The empty list came after dismissal, so two rows remaining means that the member subscription
  // has ended.
  EXPECT_EQ(a.numberOfItems(CS::keyCreatedByMembers), 2);
}

}  // namespace
}  // namespace tavrine::keyeditor_test
