/*
 * Follows filter criteria from the editor into a FilterViewModel and back. Filtering subjects pair
 * a method with a picked value and turn into summary phrases and criteria; attribute groups write
 * those criteria into a filter and later rebuild themselves from it, looking ids up in the current
 * records. Prebuilt filters, the coding of the sort choice and its start-up rule are checked on
 * the way. The restoration tests run on a serial queue: they attach handlers, call restore, emit a
 * project and then wait for the results under a lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterRestorator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/filters/SortAndOrderCoding.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;
using platform::docdb::Timestamp;
using Phrases = std::vector<std::string>;

StatusViewModel status(const std::string& id, const std::string& name) {
  StatusViewModel s;
  s.id = id;
  s.name = name;
  return s;
}

// The membership id is derived from the user id but never equals it ("u1" gives "m-u1"), so a test
// can tell which of the two a criterion holds.
MemberLiteViewModel member(const std::string& userId, const std::string& first) {
  MemberLiteViewModel m;
  m.memberId = "m-" + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Doe";
  return m;
}

TEST(FilteringSubjects, DescribeThemselvesAndBecomeCriteria) {
  // The description is the searched text in lower case. Subjects without a value of their own,
  // such as the screenshot one below, answer with fixed words instead.
  EXPECT_EQ((StringFilteringSubject{"Key_NAME", FM::contains}.filterDescriber()), "key_name");
  EXPECT_EQ((StringFilteringSubject{"", FM::contains}.filterDescriber()), "");
  EXPECT_EQ((DateFilteringSubject{std::nullopt, FM::on}.filterDescriber()), "");
  EXPECT_EQ(ScreenshotFilteringSubject{FM::doesHave}.filterDescriber(), "screenshot");
  EXPECT_EQ(AutoTranslateFilteringSubject{FM::is}.filterDescriber(), "machine translated");

  EXPECT_EQ((DateFilteringSubject{std::nullopt, FM::on}), (DateFilteringSubject{std::nullopt, FM::on}));
  EXPECT_NE((DateFilteringSubject{Timestamp(5, 0), FM::on}), (DateFilteringSubject{std::nullopt, FM::on}));
  auto a = status("a", "A"), b = status("b", "B");
  // Subjects compare their selection as a list, so order matters here, although the IdBasedFilter
  // made from either order would be equal.
  EXPECT_NE((StatusFilteringSubject{{a, b}, FM::equals}), (StatusFilteringSubject{{b, a}, FM::equals}));
  // Canonically equivalent queries: "é" precomposed and decomposed.
  StringFilteringSubject composed{"caf\xC3\xA9", FM::equals}, decomposed{"cafe\xCC\x81", FM::equals};
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(composed.hash(), decomposed.hash());

  MemberFilteringSubject members{{member("u1", "Ann")}, FM::equals};
  ASSERT_EQ(members.selectedItems().size(), 1u);
  // A member is identified by user id, not membership id; restoring has to match on the same one.
  EXPECT_EQ(members.selectedItems()[0].id, "u1");
  IssueFilteringSubject issues{{TranslationIssue::caseMismatch}, FM::doesHave};
  // Filters refer to an issue by this id, so changing it would cut stored criteria off from their
  // issue.
  EXPECT_EQ(issues.selectedItems()[0].id, "81bafd67-aec4-40a9-81ea-d4801718b495");

  // For a subject that is only a method, `none` means nothing was chosen and gives no criterion;
  // `isNot` is a real choice.
  EXPECT_FALSE(methodCriterion(PluralFilteringSubject{FM::none}));
  EXPECT_EQ(methodCriterion(PluralFilteringSubject{FM::isNot}), MethodBasedFilter{FM::isNot});
  EXPECT_FALSE(queryCriterion(StringFilteringSubject{"", FM::contains}));
  // A date criterion needs both halves: a method without a date and a date with `none` each give
  // nothing.
  EXPECT_FALSE(dateCriterion(DateFilteringSubject{std::nullopt, FM::on}));
  EXPECT_FALSE(dateCriterion(DateFilteringSubject{Timestamp(5, 0), FM::none}));
  // A selection keeps its method, even `none`; an empty selection gives nothing.
  auto kept = idCriterion(StatusFilteringSubject{{a, b}, FM::none});
  // This differs from IdBasedFilter::fromIds, which gives no criterion for `none` even when ids
  // are present.
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (IdBasedFilter{FM::none, {"a", "b"}}));
  EXPECT_FALSE(idCriterion(StatusFilteringSubject{{}, FM::equals}));
}

TEST(FilterWords, ListsShortenWithPlusMore) {
  EXPECT_EQ(filter_words::listSummaryWithMore(2, {"a"}), "a");
  EXPECT_EQ(filter_words::listSummaryWithMore(2, {"a", "b"}), "a, b");
  // The first argument is how many names are spelled out before the rest are counted: three names
  // with a limit of 2 leave "+ 1 more".
  EXPECT_EQ(filter_words::listSummaryWithMore(2, {"a", "b", "c"}), "a, b + 1 more");
  // A negative limit turns shortening off and lists every name.
  EXPECT_EQ(filter_words::listSummaryWithMore(-1, {"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(filter_words::listSummaryWithMore(2, {}), "");
  EXPECT_EQ(filter_words::phrase("abc", FM::contains), "Contains abc");
}

TEST(AttributeGroups, KeySummaryFollowsTheFixedOrder) {
  KeyAttributesFiltering group;
  EXPECT_TRUE(group.summaryPhrases().empty());
  group.customAttributesCriteria = {"colour", FM::contains};
  group.keySearchCriteria = {"", FM::contains};  // no text: no phrase
  group.modifiedDateCriteria = {std::nullopt, FM::on};  // no date: no phrase
  group.isPlural = {FM::isNot};
  group.modifiedByCriteria = {{member("u1", "Ann"), member("u2", "Bob"), member("u3", "Cy")}, FM::equals};
  // The phrases follow the group's own order, not the order of assignment: the plural was set
  // fourth and comes first, while the custom attribute was set first and comes last.
  EXPECT_EQ(group.summaryPhrases(),
            (Phrases{"The plural is not", "Modified by Ann, Bob + 1 more", "Contains colour"}));
  // The three members are still selected, but `contains` has no wording for a member list, so the
  // phrase disappears instead of reading oddly.
  group.modifiedByCriteria.filteringMethod = FM::contains;
  EXPECT_EQ(group.summaryPhrases(), (Phrases{"The plural is not", "Contains colour"}));

  auto reordered = group;
  // Swapping two selected members changes no id and no method, yet it makes the groups unequal,
  // because the selection is compared in order.
  std::swap(reordered.modifiedByCriteria.selectedMembers[0], reordered.modifiedByCriteria.selectedMembers[1]);
  EXPECT_NE(reordered, group);
}

TEST(AttributeGroups, ValueSummaries) {
  TranslationAttributesFiltering translation;
  translation.valueSearchCriteria = {"hello", FM::startsWith};
  translation.languageFilteringCriteria = {{LanguageProviderImpl::shared().languageForStoredLocaleId("fr")},
                                           FM::equals};
  translation.statusCriteria = {{status("a", "Done"), status("b", "Review"), status("c", "New")}, FM::doesNotEqual};
  translation.issueFilteringCriteria = {{TranslationIssue::caseMismatch}, FM::doesHave};
  auto phrases = translation.summaryPhrases();
  ASSERT_EQ(phrases.size(), 4u);
  // Only the start is checked, since the rest is the language's display name, which comes from the
  // provider.
  EXPECT_EQ(phrases[0].rfind("Equals ", 0), 0u);  // the languages come first
  EXPECT_EQ(phrases[1], "Starts with hello");
  EXPECT_EQ(phrases[2], "Translation status is not Done, Review + 1 more");
  EXPECT_EQ(phrases[3], "issue is case mismatch");
  // An issue selection is worded for `doesHave` but not for `equals`, so four phrases drop to
  // three with the issue still selected.
  translation.issueFilteringCriteria.filteringMethod = FM::equals;
  EXPECT_EQ(translation.summaryPhrases().size(), 3u);

  BaseValueAttributesFiltering base;
  base.isBlankCriteria = {FM::is};
  base.statusCriteria = {{}, FM::equals};  // nothing selected: no phrase
  EXPECT_EQ(base.summaryPhrases(), (Phrases{"The blank is"}));
}

TEST(AttributeGroups, WriteIntoAFilterAndComeBackFromIt) {
  const std::vector<MemberLiteViewModel> members = {member("u1", "Ann"), member("u2", "Bob")};
  const std::vector<StatusViewModel> statuses = {status("s1", "Done")};
  TranslationAttributesFiltering translation;
  translation.statusCriteria = {statuses, FM::equals};
  translation.isBlankCriteria = {FM::isNot};
  translation.modifiedByCriteria = {{members[1]}, FM::doesNotEqual};
  translation.issueFilteringCriteria = {{TranslationIssue::overCharLimit}, FM::doesHave};
  translation.languageFilteringCriteria = {{LanguageProviderImpl::shared().languageForStoredLocaleId("pt_BR")},
                                           FM::equals};
  BaseValueAttributesFiltering base;
  base.hasPlaceholdersCriteria = {FM::doesHave};
  KeyAttributesFiltering key;
  key.keySearchCriteria = {"welcome", FM::startsWith};
  key.modifiedDateCriteria = {Timestamp(1'700'000'000, 0), FM::before};

  FilterViewModel filter;
  // All three groups write into the same filter, one after another, so none may clear what an
  // earlier one wrote. The comparisons further down would fail if it did.
  translation.writeInto(filter);
  base.writeInto(filter);
  key.writeInto(filter);
  EXPECT_EQ(filter.translationModifiedBy, (IdBasedFilter{FM::doesNotEqual, {"u2"}}));
  EXPECT_EQ(filter.baseValueHasPlaceholder, MethodBasedFilter{FM::doesHave});
  EXPECT_FALSE(filter.hasPlaceholder);  // the two groups never share a field
  EXPECT_FALSE(filter.translation);

  // A filter stores ids only, so the full records have to be passed in again. The result equals
  // the original group because the same records are supplied.
  EXPECT_EQ(TranslationAttributesFiltering::restored(filter, statuses, members, LanguageProviderImpl::shared()),
            translation);
  EXPECT_EQ(BaseValueAttributesFiltering::restored(filter, statuses, members), base);
  EXPECT_EQ(KeyAttributesFiltering::restored(filter, members), key);

  // Records that are gone drop out; the method stays. A hyphenated language
  // id finds the language stored with an underscore; unknown ids drop out.
  filter.translationStatus = IdBasedFilter{FM::equals, {"s1", "gone"}};
  filter.translationIssue = IdBasedFilter{FM::doesHave, {"6c43f384-1ac5-4f35-86ff-514410e0a68c", "nope"}};
  filter.scopedLanguages = IdBasedFilter{FM::equals, {"pt-BR", "xx-nope", "_all_"}};
  filter.keyModifiedBy = IdBasedFilter{FM::equals, {"m-u1"}};  // a membership id, not a user id
  auto restored = TranslationAttributesFiltering::restored(filter, statuses, {}, LanguageProviderImpl::shared());
  EXPECT_EQ(restored.statusCriteria.selectedStatus, statuses);
  EXPECT_EQ(restored.issueFilteringCriteria.selectedIssues,
            std::vector<TranslationIssue>{TranslationIssue::incorrectPlaceholderFormat});
  // Three ids give two languages, with pt_BR second although it was listed first. Callers cannot
  // rely on the order in which the ids were written.
  ASSERT_EQ(restored.languageFilteringCriteria.selectedLanguages.size(), 2u);
  EXPECT_EQ(restored.languageFilteringCriteria.selectedLanguages[1].localeId, "pt_BR");
  EXPECT_TRUE(restored.modifiedByCriteria.selectedMembers.empty());
  EXPECT_EQ(restored.modifiedByCriteria.filteringMethod, FM::doesNotEqual);
  // The member with membership id "m-u1" is in the list, yet nothing matches, because the lookup
  // compares user ids.
  EXPECT_TRUE(KeyAttributesFiltering::restored(filter, members).modifiedByCriteria.selectedMembers.empty());
}

ProjectViewModel projectWith(std::vector<std::string> requiredAttributes) {
  ProjectViewModel p;
  p.id = "p1";
  p.requiredAttributes = std::move(requiredAttributes);
  return p;
}

TEST(PrebuiltFilters, OnePerCaseAttributeAndStatus) {
  // Both the status source and the scheduler are null: makeFilters works from the statuses and the
  // project it is given.
  auto builder = std::make_shared<PrebuiltFilterBuilderImpl>(nullptr, nullptr);
  auto filters = builder->makeFilters({status("s1", "Done"), status("s2", "Review")}, projectWith({"A", "B"}));
  // Blank, two attributes, seven single filters, two statuses.
  ASSERT_EQ(filters.size(), 12u);
  EXPECT_EQ(filters[0].id, "03j85xrevGCLE6m5b60W");
  EXPECT_EQ(filters[0].isBlank, MethodBasedFilter{FM::is});
  // Attribute filters share a base id and append the attribute's position, so "A" ends in -0 and
  // "B" in -1. Reordering the required attributes therefore moves the ids.
  EXPECT_EQ(filters[1].id, "SToc23U3biryKPMg0zw5-0");
  EXPECT_EQ(filters[2].id, "SToc23U3biryKPMg0zw5-1");
  EXPECT_EQ(filters[2].customAttributes, (QueryBasedFilter{FM::doesNotContain, "B"}));
  EXPECT_EQ(filters[2].name, "Keys missing the attribute B");
  // Positions 3 to 9 hold the seven single filters, after the blank one and the two attributes;
  // with other attribute counts they shift.
  EXPECT_EQ(filters[3].milestoneDesignation, MethodBasedFilter{FM::nextMilestone});
  EXPECT_EQ(filters[9].hasMilestone, MethodBasedFilter{FM::doesNotHave});
  EXPECT_EQ(filters[10].id, "pMqn82S80QwIhvXhehJy");
  // Status filters carry no position in their id, so two of them are told apart by criterion or
  // name, not by id.
  EXPECT_EQ(filters[11].id, "pMqn82S80QwIhvXhehJy");
  EXPECT_EQ(filters[11].translationStatus, (IdBasedFilter{FM::equals, {"s2"}}));
  EXPECT_EQ(filters[11].name, "Keys with status = Review");
  for (const auto& f : filters) {
    EXPECT_EQ(f.technique, FilterTechnique::matchAll);
    EXPECT_EQ(f.createdBy, "sz2ey2a0R6F8WfG21KTU");
    EXPECT_EQ(f.modifiedBy, f.createdBy);
    EXPECT_EQ(f.creationDate, f.modifiedDate);
    EXPECT_EQ(f.projectId, "p1");
  }
  // With no attributes and no statuses, the blank filter and the seven single ones remain: 1 + 7 =
  // 8.
  EXPECT_EQ(builder->makeFilters({}, projectWith({})).size(), 8u);
  EXPECT_EQ(fromRaw<PrebuiltFilter>("keysWithoutTag"), PrebuiltFilter::keysWithoutTag);
  // Raw values are matched by exact spelling, so neither snake case nor a capital first letter is
  // accepted.
  EXPECT_FALSE(fromRaw<PrebuiltFilter>("keys_without_tag"));
  EXPECT_FALSE(fromRaw<PrebuiltFilter>("KeysWithoutTag"));
  EXPECT_EQ(serviceAccountUser().id, "sz2ey2a0R6F8WfG21KTU");
  EXPECT_EQ(serviceAccountUser().creationDate, Timestamp(1'577'836'800, 0));
}

// A status source that answers with a fixed stream.
class FixedStatuses : public BaseProvider2<StatusDbModel, StatusViewModel> {
 public:
  // The base class gets null for all four of its collaborators, which works as long as calls go
  // through the overrides below, since those do not use them.
  explicit FixedStatuses(platform::rx::Observable<std::vector<StatusViewModel>> answer)
      : BaseProvider2(nullptr, nullptr, nullptr, nullptr), answer_(std::move(answer)) {}
  DataEntityType dataEntityType() const override { return DataEntityType::status; }
  platform::rx::Observable<ViewModels> convert(const DbModels&) const override { return answer_; }
  std::optional<StatusDbModel> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
    return std::nullopt;
  }
  platform::rx::Observable<ViewModels> fetchEntities(const DbQueryParams& params, bool) override {
    // Keeps the latest query so that the test can check which project was asked for.
    asked = params;
    return answer_;
  }
  DbQueryParams asked;

 private:
  platform::rx::Observable<std::vector<StatusViewModel>> answer_;
};

TEST(PrebuiltFilters, FollowTheNewestStatusesAndIgnoreBlankProjects) {
  platform::rx::BehaviorSubject<std::vector<StatusViewModel>> statuses({status("s1", "Done")});
  auto source = std::make_shared<FixedStatuses>(statuses.asObservable());
  // The immediate scheduler delivers on the calling thread, so the results can be checked right
  // after each call without waiting.
  auto builder = std::make_shared<PrebuiltFilterBuilderImpl>(source, platform::rx::ImmediateScheduler::instance());
  std::vector<std::size_t> sizes;
  auto subscription = builder->buildPrebuiltFilters(projectWith({})).subscribe(
      [&](const std::vector<FilterViewModel>& list) { sizes.push_back(list.size()); });
  EXPECT_EQ(source->asked.projectId, "p1");
  statuses.onNext({});
  // The subject replays its current value on subscribing, which gives 8 + 1 = 9 filters; the empty
  // status list sent afterwards gives 8.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{9, 8}));
  subscription.dispose();

  ProjectViewModel blank;
  // The id is whitespace, not empty, so a plain emptiness test in the builder would let this
  // project through.
  blank.id = " \n";
  bool emitted = false;
  builder->buildPrebuiltFilters(blank).subscribe([&](const auto&) { emitted = true; }).dispose();
  EXPECT_FALSE(emitted);
}

TEST(SortAndOrder, CodedAsTwoRequiredIntegers) {
  EXPECT_EQ(fromRaw<SortOption>(2), SortOption::modifiedDate);
  EXPECT_FALSE(fromRaw<SortOption>(3));
  EXPECT_FALSE(fromRaw<SortOption>(-1));
  EXPECT_EQ(fromRaw<OrderOption>(1), OrderOption::descending);
  EXPECT_FALSE(fromRaw<OrderOption>(2));
  EXPECT_EQ(allCases<SortOption>().size(), 3u);
  EXPECT_EQ(localizedName(SortOption::creationDate), "Created date");

  SortAndOrder choice{SortOption::creationDate, OrderOption::descending};
  // Encoding through Coding directly exposes the two keys and their integers; the round trip below
  // compares only the final value.
  auto encoded = platform::plist::Coding<SortAndOrder>::encode(choice);
  platform::plist::KeyedDecoder decoder(encoded);
  EXPECT_EQ(decoder.decode<int64_t>("sort"), 1);
  EXPECT_EQ(decoder.decode<int64_t>("order"), 1);
  EXPECT_EQ(platform::plist::decode<SortAndOrder>(platform::plist::encode(choice)), choice);
  // The two choices differ only in their order, so this fails if the hash leaves that member out.
  EXPECT_NE(hashOf(choice), hashOf({SortOption::creationDate, OrderOption::ascending}));

  platform::plist::KeyedEncoder onlySort;
  onlySort.encode("sort", int64_t(0));
  // finish() consumes the encoder, hence the move; a missing "order" is an error and does not fall
  // back to a default.
  EXPECT_THROW(platform::plist::Coding<SortAndOrder>::decode(std::move(onlySort).finish()),
               platform::plist::DecodingError);
  platform::plist::KeyedEncoder badOrder;
  // The sort value is valid here, so the exception can only come from 7, which names no order.
  badOrder.encode("sort", int64_t(0));
  badOrder.encode("order", int64_t(7));
  EXPECT_THROW(platform::plist::Coding<SortAndOrder>::decode(std::move(badOrder).finish()),
               platform::plist::DecodingError);
}

// The preference as the start-up rule sees it.
struct FakeSettings {
  std::optional<SortAndOrder> stored;
  std::vector<SortAndOrder> published, saved;
  // The nested observer points back at the object it was created in. A copied FakeSettings would
  // still publish into the original, so the tests use each one in place.
  struct {
    FakeSettings* owner;
    void onNext(const SortAndOrder& choice) { owner->published.push_back(choice); }
  } observableSortingPreference{this};
  std::optional<SortAndOrder> sortAndOrder() const { return stored; }
  // Saving also publishes, so the start-up rule must not publish the default again itself; the
  // test expects it exactly once.
  void saveSortAndOrder(const SortAndOrder& choice) {
    saved.push_back(choice);
    stored = choice;
    published.push_back(choice);
  }
};

TEST(SortAndOrder, StartPublishesTheStoredChoiceOrStoresTheDefault) {
  FakeSettings first;
  publishStoredOrDefaultSortAndOrder(first);
  EXPECT_EQ(first.saved, std::vector<SortAndOrder>{defaultSortAndOrder()});
  EXPECT_EQ(first.published, std::vector<SortAndOrder>{defaultSortAndOrder()});
  FakeSettings later;
  later.stored = SortAndOrder{SortOption::modifiedDate, OrderOption::descending};
  publishStoredOrDefaultSortAndOrder(later);
  // A stored choice is only announced: saving it again would publish it a second time.
  EXPECT_TRUE(later.saved.empty());
  EXPECT_EQ(later.published, std::vector<SortAndOrder>{*later.stored});
}

// Collects what the restorator hands its observers.
struct Received {
  // Guards the slots below, which handlers fill on the scheduler's thread while the test reads
  // them on its own.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Restoration<TagViewModel>> tags;
  std::optional<Restoration<PlatformViewModel>> platforms;
  std::optional<Restoration<MilestoneViewModel>> milestones;
  std::optional<std::vector<MilestoneViewModel>> allMilestones;
  std::optional<KeyAttributesFiltering> keyAttributes;
  std::optional<std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering>> valueAttributes;

  template <class T>
  std::function<void(const T&)> into(std::optional<T>& slot) {
    // The handler holds this object's address and a reference to one slot, so it is usable only
    // while the object lives. A later value replaces an earlier one.
    return [this, &slot](const T& value) {
      std::lock_guard lock(mutex);
      slot = value;
      changed.notify_all();
    };
  }
  bool waitFor(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex);
    // The condition is evaluated with the mutex held, so it may read the slots but must not lock
    // again. The result is false if it still fails after five seconds, and the lock is released on
    // return.
    return changed.wait_for(lock, std::chrono::seconds(5), ready);
  }
};

TagViewModel tag(const std::string& id) {
  TagViewModel t;
  t.id = id;
  return t;
}

MilestoneViewModel milestone(const std::string& id) {
  MilestoneViewModel m;
  m.id = id;
  return m;
}

// The record streams of one project: a member, a status, no platforms or features yet, two milestones.
FilterRestorationSources restorationSources(platform::rx::Observable<ProjectViewModel> selected,
                                            std::function<platform::rx::Observable<std::vector<TagViewModel>>()> tags) {
  FilterRestorationSources sources;
  sources.selectedProject = std::move(selected);
  sources.members = [](const ProjectViewModel&) {
    return platform::rx::Observable<std::vector<MemberLiteViewModel>>::just({member("u1", "Ann")});
  };
  sources.statuses = [](const std::string&) {
    return platform::rx::Observable<std::vector<StatusViewModel>>::just({status("s1", "Done")});
  };
  // This stream never emits, so a restoration that waited for platform records would never report.
  // That is how the tests notice a needless wait.
  sources.platforms = [](const std::string&) { return platform::rx::Observable<std::vector<PlatformViewModel>>::never(); };
  // The function is called anew for each request, so a test decides which stream a restoration
  // gets, fixed or changing.
  sources.tags = [tags](const std::string&) { return tags(); };
  sources.features = [](const std::string&) { return platform::rx::Observable<std::vector<FeatureViewModel>>::never(); };
  sources.milestones = [](const std::string&) {
    return platform::rx::Observable<std::vector<MilestoneViewModel>>::just({milestone("m1"), milestone("m2")});
  };
  return sources;
}

// A filter's "has tag", "has no platform" or "has milestone" with no record picked (a one-time filter's
// too, reopened) comes back to the editor as its method, where it came back as no criterion at all.
TEST(FilterRestoration, APresenceWithoutARecordComesBackAsItsMethod) {
  platform::rx::BehaviorSubject<ProjectViewModel> selected(ProjectViewModel{});
  // The language provider is a shared instance owned elsewhere, so its pointer gets a deleter that
  // does nothing.
  auto restorator = std::make_shared<FilterRestoratorImpl>(
      restorationSources(selected.asObservable(),
                         [] { return platform::rx::Observable<std::vector<TagViewModel>>::just({tag("t1")}); }),
      std::make_shared<platform::rx::SerialDispatchQueueScheduler>("presence-test"),
      std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](const auto*) {}));
  Received got;
  restorator->tagRestoration = got.into(got.tags);
  restorator->platformRestoration = got.into(got.platforms);
  restorator->milestoneRestoration = got.into(got.milestones);
  FilterViewModel filter;
  // Only the presence criterion is set; the matching id criterion, `tag`, stays empty, which is
  // the case under test.
  filter.hasTag = MethodBasedFilter{FM::doesHave};
  filter.hasPlatform = MethodBasedFilter{FM::doesNotHave};
  filter.hasMilestone = MethodBasedFilter{FM::doesHave};
  restorator->restore(filter);
  ProjectViewModel project;
  project.id = "p1";
  // The subject started with a project that has no id. This first real project is what lets the
  // restoration go ahead.
  selected.onNext(project);
  ASSERT_TRUE(got.waitFor([&] { return got.tags && got.platforms && got.milestones; }));
  std::lock_guard lock(got.mutex);
  EXPECT_EQ(got.tags->first, FM::doesHave);
  // The source does offer "t1", but no tag was picked, so the method returns with an empty
  // selection and not with the available records.
  EXPECT_TRUE(got.tags->second.empty());
  // This arrives although the platform stream never emits, so a bare presence needs no records.
  EXPECT_EQ(got.platforms->first, FM::doesNotHave);
  EXPECT_EQ(got.milestones->first, FM::doesHave);
  EXPECT_TRUE(got.milestones->second.empty());
}

TEST(FilterRestoration, RelinksCriteriaToTheCurrentRecords) {
  using Tags = std::vector<TagViewModel>;
  platform::rx::BehaviorSubject<Tags> tags(Tags{tag("t2"), tag("t3")});
  platform::rx::BehaviorSubject<ProjectViewModel> selected(ProjectViewModel{});
  FilterRestorationSources sources = restorationSources(selected.asObservable(), [&] { return tags.asObservable(); });
  auto scheduler = std::make_shared<platform::rx::SerialDispatchQueueScheduler>("restoration-test");
  auto restorator = std::make_shared<FilterRestoratorImpl>(
      sources, scheduler, std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](const auto*) {}));
  Received got;
  restorator->tagRestoration = got.into(got.tags);
  restorator->platformRestoration = got.into(got.platforms);
  restorator->milestoneRestoration = got.into(got.milestones);
  restorator->allAvailableMilestones = got.into(got.allMilestones);
  restorator->keyAttributesRestoration = got.into(got.keyAttributes);
  restorator->baseValueAndTranslationAttributesRestoration = got.into(got.valueAttributes);

  FilterViewModel filter;
  // The filter names t1 and t2 while the project now has t2 and t3, so only t2 can be linked
  // again.
  filter.tag = IdBasedFilter{FM::isNot, {"t1", "t2"}};
  filter.milestone = IdBasedFilter{FM::doesHave, {"m2", "gone"}};
  filter.milestoneDesignation = MethodBasedFilter{FM::currentMilestone};  // the explicit milestones win
  filter.keyModifiedBy = IdBasedFilter{FM::equals, {"u1"}};
  filter.translationStatus = IdBasedFilter{FM::equals, {"s1"}};
  restorator->restore(filter);

  // The empty selection restores nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    // The pause before this gives the queue time to deliver something by mistake. The inner block
    // releases the lock before waitFor takes the same mutex.
    std::lock_guard lock(got.mutex);
    EXPECT_FALSE(got.tags);
  }
  ProjectViewModel project;
  project.id = "p1";
  selected.onNext(project);
  ASSERT_TRUE(got.waitFor([&] {
    return got.tags && got.platforms && got.milestones && got.keyAttributes && got.valueAttributes;
  }));
  std::lock_guard lock(got.mutex);
  EXPECT_EQ(got.tags->first, FM::isNot);
  EXPECT_EQ(got.tags->second, Tags{tag("t2")});
  EXPECT_EQ(got.platforms->first, FM::none);  // absent: at once, nothing fetched
  EXPECT_EQ(got.milestones->first, FM::doesHave);
  // "gone" matches no record and drops out. The designation set beside the milestones leaves no
  // trace in the method or the selection.
  EXPECT_EQ(got.milestones->second, std::vector<MilestoneViewModel>{milestone("m2")});
  // This handler receives every milestone of the project, not just the selected one, so two arrive
  // here.
  EXPECT_EQ(got.allMilestones->size(), 2u);
  EXPECT_EQ(got.keyAttributes->modifiedByCriteria.selectedMembers.size(), 1u);
  EXPECT_EQ(got.valueAttributes->second.statusCriteria.selectedStatus.size(), 1u);
  // The pair holds the base value group first and the translation group second. The status
  // criterion belongs to the translation, so the base group's method stays `none`.
  EXPECT_EQ(got.valueAttributes->first.statusCriteria.filteringMethod, FM::none);
  EXPECT_EQ(restorator->projectSettings.id, "p1");
}

}  // namespace
}  // namespace tavrine
