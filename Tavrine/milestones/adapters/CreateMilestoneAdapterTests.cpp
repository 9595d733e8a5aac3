/*
 * Drives the milestone form without a screen: fakes supply the signed-in user, the selected
 * project, the permissions and the ids, and two hand-run schedulers make threaded work repeatable.
 * The tests call the callbacks that the rows and the picker would call, then read back the built
 * rows, the edited fields and the payloads on the form's relays. Each test starts with bind(),
 * which binds the form and drains both schedulers before anything is asserted. Payloads and
 * reloads pile up in the fixture's vectors, so an index into them counts from the start of that
 * test.
 */
#include <gtest/gtest.h>

#include "Tavrine/milestones/adapters/CreateMilestoneAdapter.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/ThreeChoiceViewModel.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace milestone_form_test {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace docdb = platform::docdb;
using platform::strings::localized;
using S = CreateMilestoneSection;

UserViewModel user(std::string id) {
  UserViewModel u;
  u.id = std::move(id);
  return u;
}

ProjectViewModel project(std::string id) {
  ProjectViewModel p;
  p.id = std::move(id);
  return p;
}

// Behavior relays replay their current value to a new subscriber, so the form gets user u1 and
// project p1 on subscribing, and a test can push a later change with accept(). The two
// organization maps complete without a value.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{user("u1")};
  rx::BehaviorRelay<OrganizationViewModel> org{OrganizationViewModel{}};
  rx::BehaviorRelay<ProjectViewModel> selected{project("p1")};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Reading is allowed throughout, while write decides both the project and the organization answer.
// It is looked up on each call.
struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  bool write = true;
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

// Hands out gen1, gen2 and so on, so that two milestones built in one test can be told apart by
// id.
struct CountingIds : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "gen" + std::to_string(++next); }
};

// An existing milestone whose values show what an update keeps and what it rewrites: its creator
// is not the signed-in u1, and it was modified 500 seconds after its creation.
MilestoneViewModel versioned() {
  MilestoneViewModel m;
  m.id = "m7";
  m.projectId = "p1";
  m.namingStyle = MilestoneNamingStyle::majorMinorPatch;
  m.major = "2";
  m.minor = "1";
  m.patch = "3";
  m.estimatedReleaseDate = docdb::Timestamp(1777593600, 0);  // 2026-05-01 UTC
  m.releaseStatus = MilestoneDesignation::next;
  m.creationDate = docdb::Timestamp(1700000000, 0);
  m.modifiedDate = docdb::Timestamp(1700000500, 0);
  m.createdBy = "creator";
  m.modifiedBy = "creator";
  return m;
}

struct MilestoneFormTest : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  // Queued closures are dropped in the destructor body, while the fixture's members still exist;
  // the members are destroyed only after the body ends.
  ~MilestoneFormTest() override {
    generic->discardPending();
    network->discardPending();
  }
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
  // Stays below the schedulers and fakes: members are initialized in declaration order, and this
  // initializer reads all five.
  std::shared_ptr<CreateMilestoneAdapter> form =
      std::make_shared<CreateMilestoneAdapter>(generic, network, resolver, settings, ids);
  std::vector<EntityPayload> saved, deleted;
  std::vector<bool> reloads;
  std::vector<std::vector<S>> sectionReloads;

  void SetUp() override {
    // The save row is part of the list only off the Mac; NewFormRows switches this on to see it
    // go.
    form->runningInMac = false;
    form->entityModificationRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    form->didIndicateToDeleteEntityRelay.asObservable().subscribe(
        [this](const EntityPayload& p) { deleted.push_back(p); });
    form->reloadViewRelay.asObservable().subscribe([this](bool animated) { reloads.push_back(animated); });
    form->reloadSectionsRelay.asObservable().subscribe(
        [this](const std::pair<std::vector<S>, bool>& r) { sectionReloads.push_back(r.first); });
  }
  void bind() {
    form->bindForm();
    run();
  }
  // Work can hop between the schedulers, so one pass could leave tasks that the generic scheduler
  // queued on the network one. Four alternating passes give such chains room to settle.
  void run() {
    for (int i = 0; i < 4; ++i) {
      network->start();
      generic->start();
    }
  }
  // Gives the section's row only if there is exactly one and it has type T. No row, several rows
  // and a row of another type all give nullopt, so the caller cannot tell them apart.
  template <typename T>
  std::optional<T> only(S section) {
    auto rows = form->items(section);
    if (rows.size() != 1) return std::nullopt;
    const T* row = rows.front().as<T>();
    return row ? std::optional<T>(*row) : std::nullopt;
  }
  // at() throws if fewer than i + 1 saves have arrived. The milestone is returned as a copy, so it
  // outlives later growth of the vector.
  MilestoneViewModel savedMilestone(std::size_t i) { return *saved.at(i).first<MilestoneViewModel>(); }
};

TEST_F(MilestoneFormTest, NewFormRows) {
  bind();
  // With reload false this adds no reload of its own, so the only one recorded comes from binding.
  form->configureWithMilestone(std::nullopt, false);
  EXPECT_EQ(reloads, std::vector<bool>{false});  // the first build, on readiness
  EXPECT_TRUE(form->items(S::milestoneId).empty());
  EXPECT_TRUE(form->items(S::milestoneNameLegacy).empty());
  EXPECT_TRUE(form->items(S::releaseDateTitle).empty());
  const auto style = only<TwoChoiceViewModel>(S::milestoneNameStyleChoice);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->selectedChoiceIndex, 0);
  EXPECT_EQ(*style->choice0Identifier.as<int>(), 100);
  EXPECT_EQ(*style->choice1Identifier.as<int>(), 101);
  const auto name = only<EntityNameViewModel>(S::freeFormStyleName);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "");
  EXPECT_EQ(name->userInteractionStatus, UserInteractionStatus::interactionEnabled);
  EXPECT_TRUE(form->items(S::semanticStyleName).empty());
  EXPECT_EQ(only<FooterViewModel>(S::namingStyleDescription)->callout, footnote(MilestoneNamingStyle::freeFormText));
  const auto date = only<DropdownViewModel>(S::releaseDate);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->value, "");
  EXPECT_EQ(date->dropdownIntent, DropdownIntent::selectDate);
  const auto designation = only<ThreeChoiceViewModel>(S::milestoneDesignation);
  ASSERT_TRUE(designation);
  EXPECT_EQ(designation->selectedChoiceIndex, 0);
  EXPECT_EQ(designation->choice0Text, localized("phrase_none"));
  EXPECT_FALSE(only<FooterViewModel>(S::milestoneDesignationDescription)->shouldIncludeTopAndBottomPadding);
  const auto save = only<EntitySaveViewModel>(S::saveMilestone);
  ASSERT_TRUE(save);
  EXPECT_FALSE(save->isSaveEnabled);
  EXPECT_TRUE(form->items(S::deleteMilestone).empty());
  EXPECT_EQ(form->saveRowIndexPath(), (ui::IndexPath{10, 0}));

  form->runningInMac = true;  // the bottom bar carries save and delete there
  EXPECT_TRUE(form->items(S::saveMilestone).empty());
}

TEST_F(MilestoneFormTest, EditingAVersionedMilestone) {
  bind();
  // With reload true the form asks for an animated reload, which follows the unanimated first one.
  form->configureWithMilestone(versioned(), true);
  form->validateForm();
  EXPECT_EQ(reloads, (std::vector<bool>{false, true}));
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::update);
  EXPECT_EQ(only<EntityIdViewModel>(S::milestoneId)->id, "m7");
  const auto version = only<SemanticNameViewModel>(S::semanticStyleName);
  ASSERT_TRUE(version);
  // Joining the parts checks three fields at once: 2, 1 and 3 give 213.
  EXPECT_EQ(version->majorValue + version->minorValue + version->patchValue, "213");
  EXPECT_TRUE(form->items(S::freeFormStyleName).empty());
  EXPECT_EQ(only<FooterViewModel>(S::namingStyleDescription)->callout,
            footnote(MilestoneNamingStyle::majorMinorPatch));
  EXPECT_EQ(only<DropdownViewModel>(S::releaseDate)->value, localizedUtcString(1777593600, DateTemplate::ddMMMyyyy));
  // The segments count from none: 0 is none, 1 is current and 2 is next.
  EXPECT_EQ(only<ThreeChoiceViewModel>(S::milestoneDesignation)->selectedChoiceIndex, 2);
  EXPECT_TRUE(only<EntitySaveViewModel>(S::saveMilestone)->isSaveEnabled);
  EXPECT_TRUE(only<EntityDeleteViewModel>(S::deleteMilestone));

  // The flag is a plain bool and signals nothing by itself; emitting the same project again gives
  // the form an event on which to look at its permissions anew.
  resolver->write = false;  // a reader sees neither button
  settings->selected.accept(project("p1"));
  run();
  EXPECT_TRUE(form->items(S::saveMilestone).empty());
  EXPECT_TRUE(form->items(S::deleteMilestone).empty());
}

// A free-form name must not be empty, but a single space counts. A version needs major and minor,
// while patch may be empty and the parts need not be digits: a and b pass. Values of the style not
// in force have no say, so an empty name with version 1.0 beside it is still invalid.
TEST_F(MilestoneFormTest, Validity) {
  bind();
  struct Case {
    MilestoneNamingStyle style;
    std::string name, major, minor, patch;
    bool valid;
  };
  const auto free = MilestoneNamingStyle::freeFormText, semantic = MilestoneNamingStyle::majorMinorPatch;
  const Case cases[] = {
      {free, "", "1", "0", "", false},   {free, " ", "", "", "", true},    {semantic, "", "1", "0", "", true},
      {semantic, "x", "1", "", "", false}, {semantic, "", "a", "b", "", true}, {semantic, "", "", "0", "1", false},
  };
  for (const Case& c : cases) {
    // The index picks the segment. The identifier only tells which of the two choice controls was
    // used, so 100 serves for both styles.
    form->didSelectChoice(c.style == free ? 0 : 1, ui::AnyHashable(100));
    form->didChangeName(c.name, TextFieldPurpose::name);
    form->didProvideVersion(c.major, c.minor, c.patch);
    EXPECT_EQ(form->validFormRelay().value(), (ValidForm{c.valid, true})) << c.name << "|" << c.major << "|" << c.minor;
  }
}

TEST_F(MilestoneFormTest, StyleSwitchKeepsTheOtherStylesValues) {
  bind();
  form->didChangeName("Spring", TextFieldPurpose::name);
  form->didSelectChoice(0, ui::AnyHashable(101));  // already free-form
  EXPECT_TRUE(sectionReloads.empty());
  // Both name sections reload, since one loses its row as the other gains one, and the footnote's
  // text depends on the style.
  form->didSelectChoice(1, ui::AnyHashable(100));
  ASSERT_EQ(sectionReloads.size(), 1u);
  EXPECT_EQ(sectionReloads[0], (std::vector<S>{S::freeFormStyleName, S::semanticStyleName, S::namingStyleDescription}));
  // Spring does not count under the version style, whose parts are still empty.
  EXPECT_FALSE(form->validFormRelay().value().isFormValid);
  form->didProvideVersion("1", "0", "");
  form->didSelectChoice(0, ui::AnyHashable(100));
  EXPECT_EQ(only<EntityNameViewModel>(S::freeFormStyleName)->name, "Spring");
  form->didSelectChoice(1, ui::AnyHashable(std::string("101")));  // not an integer: ignored
  EXPECT_EQ(form->fields().namingStyle, MilestoneNamingStyle::freeFormText);
  form->didSelectChoice(1, ui::AnyHashable(101));
  form->saveEntity();
  const MilestoneViewModel m = savedMilestone(0);
  EXPECT_EQ(m.namingStyle, MilestoneNamingStyle::majorMinorPatch);
  // The value of the style not in force is saved as well, while the display name follows the
  // chosen style: 1 and 0 with an empty patch read as 1.0.
  EXPECT_EQ(m.freeFormName, "Spring");
  EXPECT_EQ(m.displayName(), "1.0");
}

TEST_F(MilestoneFormTest, DesignationAndReleaseDate) {
  bind();
  std::vector<std::optional<docdb::Timestamp>> pickerRequests;
  form->didIndicateToSelectDate.asObservable().subscribe(
      [&](const std::optional<docdb::Timestamp>& d) { pickerRequests.push_back(d); });
  // The index decides here too: 202 is the identifier of the next segment, yet index 1 selects
  // current.
  form->didSelectChoice(1, ui::AnyHashable(202));
  EXPECT_EQ(form->fields().designation, MilestoneDesignation::current);
  form->didSelectChoice(3, ui::AnyHashable(200));  // out of range
  EXPECT_EQ(form->fields().designation, MilestoneDesignation::current);
  // 7 belongs to neither control, so even a valid index changes nothing.
  form->didSelectChoice(1, ui::AnyHashable(7));
  EXPECT_EQ(form->fields().designation, MilestoneDesignation::current);

  // Only the date intent reaches the picker. Its two requests carry the value held at the time of
  // each tap: no date first, then the chosen one.
  form->didTapOnDropdown(DropdownIntent::selectDate);
  form->didTapOnDropdown(DropdownIntent::selectCountry);
  form->didSelectDate(std::nullopt);
  EXPECT_FALSE(form->fields().releaseDate);
  form->didSelectDate(docdb::Timestamp(1777593600, 0));
  form->didTapOnDropdown(DropdownIntent::selectDate);
  ASSERT_EQ(pickerRequests.size(), 2u);
  EXPECT_FALSE(pickerRequests[0]);
  EXPECT_EQ(pickerRequests[1], docdb::Timestamp(1777593600, 0));
  // A date is set by now, so its absence from the saved milestone shows that the clear took
  // effect.
  form->didClearDropdown();
  form->didChangeName("Beta", TextFieldPurpose::name);
  form->saveEntity();
  EXPECT_FALSE(savedMilestone(0).estimatedReleaseDate);
  EXPECT_EQ(savedMilestone(0).releaseStatus, MilestoneDesignation::current);
}

TEST_F(MilestoneFormTest, BuildingSavingAndDeleting) {
  bind();
  form->configureWithMilestone(std::nullopt, false);
  form->didChangeName("Alpha", TextFieldPurpose::name);
  form->saveEntity();
  form->saveEntity();
  ASSERT_EQ(saved.size(), 2u);
  // The id is generated when the milestone is built, so saving a new form twice gives two
  // milestones.
  EXPECT_NE(savedMilestone(0).id, savedMilestone(1).id);
  const MilestoneViewModel created = savedMilestone(0);
  EXPECT_EQ(created.projectId, "p1");
  EXPECT_EQ(created.createdBy, "u1");
  EXPECT_EQ(created.creationDate, created.modifiedDate);  // how the list tells a creation
  EXPECT_EQ(saved[0].entityType, EntityType::milestone);
  EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);

  form->configureWithMilestone(versioned(), false);
  form->saveEntity();
  // Index 2, because the two saves of the new milestone are still in the vector.
  const MilestoneViewModel updated = savedMilestone(2);
  EXPECT_EQ(updated.id, "m7");
  EXPECT_EQ(updated.creationDate, versioned().creationDate);
  EXPECT_EQ(updated.createdBy, "creator");
  EXPECT_EQ(updated.modifiedBy, "u1");
  EXPECT_EQ(updated.releaseStatus, MilestoneDesignation::next);
  EXPECT_FALSE(updated.isDeleted);

  // A delete travels on its own relay, so saved stays at three. The payload carries the whole
  // milestone marked as deleted, not just its id.
  form->deleteEntity();
  EXPECT_EQ(saved.size(), 3u);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].transactionMode, TransactionMode::delete_);
  EXPECT_TRUE(deleted[0].first<MilestoneViewModel>()->isDeleted);
  EXPECT_EQ(deleted[0].first<MilestoneViewModel>()->id, "m7");

  // Nothing of m7 may leak into the next new milestone. Comparing with a default-built value also
  // covers the version parts, which the free-form style does not show.
  form->configureWithMilestone(std::nullopt, false);  // back to a new one
  EXPECT_EQ(form->fields(), MilestoneFormFields{});
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::create);
}

}  // namespace milestone_form_test
}  // namespace tavrine
