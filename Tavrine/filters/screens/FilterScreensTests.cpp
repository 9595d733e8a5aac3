// The filter editor's form headless: rows, name, criteria, building, saving,
// deleting, the count of keys in scope.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTextDocumentFragment>

#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterScreensTestSupport.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using S = CreateFilterSection;
using platform::docdb::Timestamp;
using platform::strings::localized;
using platform::strings::localizedFormat;
using namespace filter_screens_test;

// Only the search criteria are filled; the rest of the struct stays as default-constructed. The
// result is comparable with ==, which the first test uses to prove that a stray payload left the
// form's criteria alone.
KeyAttributesFiltering keyNameContains(const std::string& text) {
  KeyAttributesFiltering k;
  k.keySearchCriteria = {text, FilteringMethod::contains};
  return k;
}

// The argument becomes the seconds of the Timestamp, with 0 in its second field. Tests write it in
// days of 86400 seconds, so createdAfter(5 * day) holds 432000.
KeyCreationFiltering createdAfter(std::int64_t seconds) {
  KeyCreationFiltering c;
  c.keyCreatedDateCriteria = {Timestamp{seconds, 0}, FilteringMethod::after};
  return c;
}

// Drives a real CreateFilterAdapter without any view and records what it emits in plain vectors. A
// test sets up keys, calls registerFilterToEdit and then bind, feeds choices through
// selectedEntitySubject as the editors would, and reads the vectors right away.
struct FormFixture : ::testing::Test {
  // Starts with an empty list and replays its latest value, so a test may push keys before bind
  // and the adapter still sees them when it subscribes.
  rx::BehaviorSubject<std::vector<TranslationKeyViewModel>> keys{{}};
  std::shared_ptr<CreateFilterAdapter> form;
  std::vector<std::pair<SaveAndClose, EntityPayload>> saves;
  std::vector<EntityPayload> deletes;
  std::vector<std::string> counts;
  std::vector<std::vector<S>> reloads;
  // Declared last and therefore destroyed first: the subscriptions end before the vectors their
  // callbacks append to.
  rx::DisposeBag bag;

  void SetUp() override {
    CreateFilterAdapter::Dependencies d;
    // Immediate schedulers run the whole chain inside onNext, so each assertion can follow its
    // trigger directly, with no event loop or waiting.
    d.serialScheduler = rx::ImmediateScheduler::instance();
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    // Every project gets the same subject; the project id is not looked at.
    d.translationKeys = [this](const ProjectViewModel&) { return keys.asObservable(); };
    d.idGenerator = std::make_shared<Ids>();
    form = std::make_shared<CreateFilterAdapter>(std::move(d));
    // Set before a test registers a filter; the two ids come back as projectId and as createdBy or
    // modifiedBy of the built filter.
    form->currentProject.id = "p1";
    form->signedInUserId = "u1";
    // All four outputs are subscribed before bind, so what bind itself emits is recorded too. The
    // in-memory test relies on this when it expects exactly one count.
    form->saveAndCloseView.asObservable().subscribe([this](const auto& s) { saves.push_back(s); }).disposed(bag);
    form->didRequestToDeleteFilter.asObservable().subscribe([this](const EntityPayload& p) { deletes.push_back(p); }).disposed(bag);
    form->numberOfKeysInScopeTitle.asObservable().subscribe([this](const std::string& t) { counts.push_back(t); }).disposed(bag);
    form->reloadSections.asObservable().subscribe([this](const std::vector<S>& s) { reloads.push_back(s); }).disposed(bag);
  }
  // Goes through the localized format rather than a literal, so expected and emitted titles agree
  // in whatever language the strings are loaded.
  std::string count(int n) { return localizedFormat("selected_number_of_keys_for_task", {std::to_string(n)}); }
};

// One form taken from empty to saved. The steps build on each other: the name, the two criteria
// and the reload count all carry over to the assertions after them.
TEST_F(FormFixture, ANewFilterNeedsANameAndSavesItsCriteria) {
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  // A row per criterion and the summary; the footer asks for a name; nothing to delete.
  for (S s : {S::filterName, S::platform, S::tag, S::milestone, S::feature, S::keyAttributes, S::keyCreation,
              S::baseValueAttributes, S::translationAttributes, S::filterSummary})
    EXPECT_TRUE(std::holds_alternative<FilterOptionViewModel>(form->row(s))) << int(s);
  // std::monostate is how the adapter says that a section has no row in the present state.
  for (S s : {S::saveAndApplyFilter, S::deleteFilter})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(s))) << int(s);
  EXPECT_TRUE(std::holds_alternative<FooterViewModel>(form->row(S::howToSaveFilter)));
  EXPECT_FALSE(form->isFormValid());
  EXPECT_FALSE(form->isDeletable());
  // Saving an invalid form is silently dropped: no payload goes out.
  form->save();
  EXPECT_TRUE(saves.empty());

  // Blank names keep it invalid; a real name clears the footer once.
  form->selectedEntitySubject.onNext(payloadOf(std::string("   "), EntityType::notAnEntity));
  EXPECT_FALSE(form->isFormValid());
  // The name arrives as a string with EntityType::notAnEntity. Blanks leave validity at false, and
  // without a change of validity no section is reloaded.
  EXPECT_TRUE(reloads.empty());
  form->selectedEntitySubject.onNext(payloadOf(std::string("Login keys"), EntityType::notAnEntity));
  EXPECT_TRUE(form->isFormValid());
  // Counted from the start of the test, so this single reload is the flip from invalid to valid.
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::howToSaveFilter)));

  // Editors' criteria become rows that say what was chosen.
  form->selectedEntitySubject.onNext(payloadOf(keyNameContains("login"), EntityType::translationKey));
  // Both criteria travel with the same entityType; the adapter tells them apart by the C++ type of
  // the data, KeyAttributesFiltering or KeyCreationFiltering. That is why a string sent as
  // translationKey below is ignored.
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(1000), EntityType::translationKey));
  for (S s : {S::keyAttributes, S::keyCreation}) {
    auto row = std::get<FilterOptionViewModel>(form->row(s));
    EXPECT_FALSE(row.shortDescription.empty()) << int(s);
  }
  // A payload of an unexpected kind changes nothing.
  form->selectedEntitySubject.onNext(payloadOf(std::string("x"), EntityType::translationKey));
  EXPECT_EQ(form->keyAttributesFiltering, keyNameContains("login"));

  form->save();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].first, SaveAndClose::saveAndClose);
  // first<T>() gives a pointer that may be null, hence the ASSERT before the fields are read.
  const auto* filter = saves[0].second.first<FilterViewModel>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(saves[0].second.entityType, EntityType::filter);
  EXPECT_EQ(filter->id, "filter-1");  // one id however often the count built the filter
  EXPECT_EQ(filter->name, "Login keys");
  EXPECT_EQ(filter->projectId, "p1");
  EXPECT_EQ(filter->createdBy, "u1");
  // Both optionals are dereferenced below, so the test must stop here if one is unset.
  ASSERT_TRUE(filter->key && filter->keyCreationDate);
  EXPECT_EQ(filter->key->query, "login");
  EXPECT_EQ(filter->keyCreationDate->method, FilteringMethod::after);
  EXPECT_FALSE(filter->isDeleted);
}

// A stored filter is loaded into the form and built again: what the user has not touched must come
// back unchanged, while modifiedBy takes the signed-in user.
TEST_F(FormFixture, EditingKeepsTheFilterAndOffersDelete) {
  FilterViewModel stored = FilterViewModel::makeEmpty();
  stored.id = "f7";
  stored.name = "Old";
  stored.createdBy = "ann";
  stored.creationDate = Timestamp{50, 0};
  stored.platform = IdBasedFilter{FilteringMethod::equals, {"ios"}};
  stored.keyCreationDate = DateBasedFilter{FilteringMethod::before, Timestamp{9000, 0}};
  form->registerFilterToEdit(stored, false);
  form->bind();
  EXPECT_TRUE(form->isFormValid());
  EXPECT_TRUE(form->isDeletable());
  ASSERT_TRUE(form->keyCreationFiltering);
  // The stored date filter is turned into the form's own criteria here, and buildFilter turns it
  // back; the comparison of keyCreationDate further down checks that the round trip loses nothing.
  EXPECT_EQ(form->keyCreationFiltering->keyCreatedDateCriteria.filteringMethod, FilteringMethod::before);

  const auto built = form->buildFilter(false);
  EXPECT_EQ(built.id, "f7");
  // The author stays "ann" although "u1" is signed in; only modifiedBy changes.
  EXPECT_EQ(built.createdBy, "ann");
  EXPECT_EQ(built.creationDate, (Timestamp{50, 0}));
  EXPECT_EQ(built.modifiedBy, "u1");
  EXPECT_EQ(built.platform, stored.platform);  // kept as stored until re-linked or chosen
  EXPECT_EQ(built.keyCreationDate, stored.keyCreationDate);

  form->requestDelete();
  ASSERT_EQ(deletes.size(), 1u);
  // A delete is marked twice, by the payload's transaction mode and by isDeleted on the filter it
  // carries.
  EXPECT_EQ(deletes[0].transactionMode, TransactionMode::delete_);
  EXPECT_TRUE(deletes[0].first<FilterViewModel>()->isDeleted);
}

// In-memory filters skip the name row, the footer and deletion, and are valid from the start.
TEST_F(FormFixture, InMemoryFiltersNeedNoNameAndCountNothing) {
  keys.onNext({makeKey("a")});
  form->registerFilterToEdit(std::nullopt, true);
  form->bind();
  EXPECT_TRUE(form->isFormValid());
  EXPECT_FALSE(form->isDeletable());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::filterName)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::howToSaveFilter)));
  ASSERT_EQ(counts.size(), 1u);
  // One key is in scope, yet the only title emitted says 0: keys are not counted for such a
  // filter.
  EXPECT_EQ(counts[0], count(0));
  form->save();
  ASSERT_EQ(saves.size(), 1u);
  // The payload, not the filter, carries the ephemeral flag; the missing name is replaced by a
  // localized placeholder.
  EXPECT_TRUE(saves[0].second.isEphemeralEntity);
  EXPECT_EQ(saves[0].second.first<FilterViewModel>()->name, localized("unnamed_filter"));
}

// "Has milestone" with no milestone picked: keys in any milestone; the row
// says so, as it does for "Has no milestone" and for a picked one.
TEST_F(FormFixture, HasMilestoneWithNoMilestonePickedMeansAnyMilestone) {
  MilestoneViewModel spring;
  spring.id = "m1";
  spring.freeFormName = "Spring";
  // One key in Spring and two without a milestone give the expected counts of 1 and 2.
  auto inSpring = makeKey("menu.open", "Open");
  inSpring.setMilestones({spring});
  keys.onNext({inSpring, makeKey("menu.close", "Close"), makeKey("title", "Title")});
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  // `picked` tells whether the payload carries the milestone or only the method.
  struct Case {
    FilteringMethod method;
    bool picked;
    int count;
    std::string summary;
  };
  // Spring is the only milestone in use, so picked and unpicked cases count alike; the summary and
  // hasMilestone are what tell them apart.
  const Case cases[] = {
      {FilteringMethod::doesHave, false, 1, "Has milestone"},
      {FilteringMethod::doesNotHave, false, 2, "Has no milestone"},
      {FilteringMethod::doesHave, true, 1, "Has Spring"},
      {FilteringMethod::doesNotHave, true, 2, "Has no Spring"},
  };
  // The same form serves all cases, so each choice must replace the one before. Were "has" kept
  // beside "has no", no key would match both and the count would be 0 instead of 2.
  for (const auto& c : cases) {
    EntityPayload choice;
    choice.entityType = EntityType::milestone;
    choice.filteringMethod = c.method;
    if (c.picked) choice.data = {platform::ui::AnyHashable(spring)};
    form->selectedEntitySubject.onNext(choice);
    EXPECT_EQ(counts.back(), count(c.count)) << c.summary;
    EXPECT_EQ(std::get<FilterOptionViewModel>(form->row(S::milestone)).shortDescription, c.summary);
    const auto built = form->buildFilter(false);
    // hasMilestone is set only when no particular milestone was picked.
    EXPECT_EQ(built.hasMilestone.has_value(), !c.picked) << c.summary;
  }
}

// Keys are made on days 0, 3 and 4, and each criterion narrows the count further: 3, 2, 1, 0.
TEST_F(FormFixture, TheCountFollowsKeysAndCriteriaButNotTheName) {
  const std::int64_t day = 86400;
  keys.onNext({keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 3 * day), keyCreatedAt("home.title", 4 * day)});
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), count(3));  // an empty match-all filter takes every key
  form->selectedEntitySubject.onNext(payloadOf(keyNameContains("login"), EntityType::translationKey));
  // login.title and login.button match; home.title does not.
  EXPECT_EQ(counts.back(), count(2));
  // Creation dates compare by day: "after the first day" leaves out the key made on it.
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(0), EntityType::translationKey));
  // login.title was made 100 seconds into day 0, later than second 0 but on the same day, so only
  // login.button of day 3 is left.
  EXPECT_EQ(counts.back(), count(1));
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(5 * day), EntityType::translationKey));
  EXPECT_EQ(counts.back(), count(0));
  const auto before = counts.size();
  form->selectedEntitySubject.onNext(payloadOf(std::string("Name"), EntityType::notAnEntity));
  // Compares the number of emissions, not the last title, so even a repeated equal count after the
  // rename would fail.
  EXPECT_EQ(counts.size(), before);
  keys.onNext({keyCreatedAt("login.later", 6 * day)});
  // onNext replaces the whole list: the one new key contains "login" and is from day 6, after day
  // 5.
  EXPECT_EQ(counts.back(), count(1));
}

}  // namespace
}  // namespace tavrine
