// A tags-like list screen on the generic list screen and list adapter, end to end:
// records from a provider, a snapshot of a few hundred rows, scrolling, selection
// through the adapter, and deletion by change message.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <atomic>
#include <stdexcept>
#include <QScrollBar>
#include <QTest>

#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/StoredRecord.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/ErrorResultView.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ListCell.h"
#include "platform/ui/Window.h"

using namespace tavrine;
namespace rx = platform::rx;
namespace ui = platform::ui;

namespace {

using TagDbModel = StoredRecord<struct SampleTagKind>;
// The defaulted equality compares all five fields, so two tags with the same id but a different
// modifiedDate or isDeleted are different values. Code that means "the same tag" has to compare
// ids.
struct TagViewModel {
  using BackingDbModel = TagDbModel;
  std::string id;
  std::string name;
  long creationDate = 0;
  long modifiedDate = 0;
  bool isDeleted = false;
  // Carries over the id alone; name, dates and the deleted flag are dropped.
  TagDbModel toDbModel() const {
    TagDbModel r;
    r.id = id;
    return r;
  }
  // Works on a copy and leaves the original as it was; the string argument is ignored. For the tag
  // with modifiedDate 3 the copy has isDeleted true and modifiedDate 4, so it no longer equals the
  // row it came from.
  TagViewModel markedDeleted(const std::string&) const {
    TagViewModel copy = *this;
    copy.isDeleted = true;
    copy.modifiedDate += 1;
    return copy;
  }
  bool operator==(const TagViewModel&) const = default;
};
enum class TagsSection { currentTags };

}  // namespace

// Has to stand before the first use that needs the hash, such as wrapping a tag in AnyHashable. A
// specialisation of a std template can't be written inside the unnamed namespace, which is why
// that namespace is closed above and opened again below.
template <>
struct std::hash<TagViewModel> {
  // Equal tags have equal ids and names, so they hash alike, as hashed containers require. Tags
  // that differ just in dates or the flag collide and are told apart by operator==.
  std::size_t operator()(const TagViewModel& t) const noexcept { return std::hash<std::string>()(t.id + t.name); }
};
// Describes a list with one section. sectionIndex gives 0 for it, which matches the primary index;
// the secondary index of -1 matches no section.
template <>
struct tavrine::ViewSectionTraits<TagsSection> {
  static constexpr int primarySelectableSection = 0;
  static constexpr int secondarySelectableSection = -1;
  static constexpr std::array<TagsSection, 1> allCases() { return {TagsSection::currentTags}; }
  static constexpr int sectionIndex(TagsSection) { return 0; }
  static ui::SectionLayout layout(TagsSection) { return ui::SectionLayout::list(24); }
};

namespace {

// Keeps the whole list in one relay. all() hands that relay out, and update() publishes a shorter
// list through it, which is how a deletion gets back to a subscribed adapter.
class TagProvider : public BaseProvider2<TagDbModel, TagViewModel> {
 public:
  // The base gets four null collaborators, so an override added here has to work from tags_, as
  // the present ones do, and not lean on what the base was given.
  explicit TagProvider(int count) : BaseProvider2(nullptr, nullptr, nullptr, nullptr), tags_(make(count)) {}
  // A BehaviorRelay sends its current value to each new subscriber, so a query gets the rows at
  // once and again after every update().
  rx::Observable<std::vector<TagViewModel>> all() const { return tags_.asObservable(); }
  DataEntityType dataEntityType() const override { return DataEntityType::tag; }
  // Rows come from all() and not from stored documents, so this yields no record and convert()
  // below completes without a value.
  std::optional<TagDbModel> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
    return std::nullopt;
  }
  rx::Observable<ViewModels> convert(const DbModels&) const override { return rx::Observable<ViewModels>::empty(); }
  // Echoes the tag back and leaves tags_ alone: a saved tag does not appear in the list.
  rx::Single<TagViewModel> save(const TagViewModel& t) override { return rx::Single<TagViewModel>::just(t); }
  // The soft delete: the list drops the tag.
  rx::Single<TagViewModel> update(const TagViewModel& t) override {
    // Edits a copy and publishes it whole, since subscribers are told of a change by accept(). The
    // match is by id because a tag that went through markedDeleted differs from its row in two
    // fields. An unknown id removes nothing, and the same list goes out again.
    auto list = tags_.value();
    std::erase_if(list, [&](const TagViewModel& x) { return x.id == t.id; });
    tags_.accept(list);
    return rx::Single<TagViewModel>::just(t);
  }

 private:
  static std::vector<TagViewModel> make(int count) {
    static const char* words[] = {"Onboarding", "Checkout", "Settings", "Errors", "Marketing", "Release notes",
                                  "Legal", "Accessibility", "Notifications", "Profile"};
    std::vector<TagViewModel> v;
    // Index 3 gives id "tag-3", name "Errors 4" and both dates 3: the number in the name is one
    // more than the one in the id. The words repeat every ten rows, but the number keeps each name
    // unique. The tests rely on this scheme.
    for (int i = 0; i < count; ++i)
      v.push_back({"tag-" + std::to_string(i), std::string(words[i % 10]) + " " + std::to_string(i + 1), i, i});
    return v;
  }
  rx::BehaviorRelay<std::vector<TagViewModel>> tags_;
};

ProjectViewModel sampleProject(std::string id, std::string name) {
  ProjectViewModel p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

UserViewModel sampleUser(std::string id) {
  UserViewModel u;
  u.id = std::move(id);
  return u;
}
OrganizationViewModel sampleOrg(std::string id) {
  OrganizationViewModel o;
  o.id = std::move(id);
  return o;
}

// Each stream emits one value and completes, so code that combines several of them can go on at
// once.
class SampleSettings : public UserSettingsProvider {
 public:
  rx::Observable<UserViewModel> signedInUser() const override { return rx::Observable<UserViewModel>::just(sampleUser("u1")); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return rx::Observable<OrganizationViewModel>::just(sampleOrg("org"));
  }
  rx::Observable<ProjectViewModel> selectedProject() const override {
    return rx::Observable<ProjectViewModel>::just(sampleProject("p1", "App"));
  }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // One empty map, not an empty stream: a combineLatest over a stream without any value would
    // not emit at all.
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
};

// Grants every right in a project and the reading right in an organisation, but refuses writing in
// an organisation. membershipReady() says true straight away, so nothing has to wait for it.
class SampleResolver : public PermissionResolver {
 public:
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return false; }
};

class TagsAdapter : public BaseViewAdapter2<TagDbModel, TagViewModel, TagsSection> {
 public:
  // The provider is passed to the base as a copy of the pointer and moved into tags_ afterwards.
  // Bases are initialised before members, so the move can't empty it too early.
  TagsAdapter(rx::SchedulerPtr generic, rx::SchedulerPtr network, std::shared_ptr<TagProvider> provider)
      : BaseViewAdapter2(std::move(generic), std::move(network), provider, std::make_shared<SampleSettings>(),
                         std::make_shared<SampleResolver>()),
        tags_(std::move(provider)) {}
  EntityType entityType() const override { return EntityType::tag; }
  // There is one section, so the argument is not looked at. Rows follow the order of
  // filteredEntityList.
  std::vector<ui::AnyHashable> items(TagsSection) override {
    std::vector<ui::AnyHashable> v;
    for (const auto& t : filteredEntityList) v.emplace_back(t);
    return v;
  }
  std::string reuseIdentifier(ui::IndexPath) const override { return "TagCell"; }
  // Atomic because the test polls it on its own thread while primaryQuery() counts it down,
  // possibly on a scheduler's queue.
  std::atomic<int> queryFailuresLeft{0};
  // Each call uses up one planned failure. With 2 set, the first and second calls return a failing
  // stream and the third returns the rows. The error travels inside the stream; nothing is thrown
  // at the caller.
  rx::Observable<std::vector<TagViewModel>> primaryQuery(bool) override {
    if (queryFailuresLeft > 0) {
      --queryFailuresLeft;
      return rx::Observable<std::vector<TagViewModel>>::error(
          std::make_exception_ptr(std::runtime_error("The tags could not be loaded: the server did not answer.")));
    }
    return tags_->all();
  }
  // The base binds first, so its subscriptions are in place when the first load starts.
  void bind() override {
    BaseViewAdapter2::bind();
    loadEntities(false);
  }

 private:
  std::shared_ptr<TagProvider> tags_;
};

class ManageTagsViewController : public GenericCollectionVC {
 public:
  ManageTagsViewController(rx::SchedulerPtr generic, std::shared_ptr<TagsAdapter> adapter)
      : GenericCollectionVC(std::move(generic)), adapter_(std::move(adapter)) {
    // The base class and adapter_ point to the same object; this class keeps its own pointer to
    // reach the members of the concrete type.
    manageEntityAdapter = adapter_;
    setTitle("Tags");
  }
  std::shared_ptr<TagsAdapter> adapter_;

  void setupViews() override {
    auto* list = mainCollectionView.data();
    list->setSectionLayout(ui::SectionLayout::list(24));
    list->alternatingRowColors = true;
    // This name has to equal what TagsAdapter::reuseIdentifier returns and the fallback in the
    // cell provider below. The static_cast to ListCell there also depends on this factory making a
    // ListCell.
    list->registerCell("TagCell", [] { return new ui::ListCell; });
    // The list stores the callbacks below. They hold the adapter weakly, so the list doesn't keep
    // it alive, and a late selection or delete request does nothing once it is gone.
    std::weak_ptr<TagsAdapter> weak = adapter_;
    list->setCellProvider([weak](ui::CollectionView& v, ui::IndexPath path, const ui::AnyHashable& item) {
      auto adapter = weak.lock();
      auto* cell = static_cast<ui::ListCell*>(v.dequeueReusableCell(adapter ? adapter->reuseIdentifier(path) : "TagCell", path));
      if (const auto* tag = item.as<TagViewModel>()) {
        cell->setText(tag->name);
        cell->setSecondaryText(tag->id);
        cell->setSymbol("pencil");
      }
      return cell;
    });
    list->shouldSelectItem = [] (ui::IndexPath) { return true; };
    list->didSelectItem = [weak](ui::IndexPath p) {
      if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
    };
    list->didDeselectItem = [weak](ui::IndexPath p) {
      if (auto a = weak.lock()) a->collectionViewDidDeselectItem(p);
    };
    // Turns each path into its item through the data source and sends one delete message per row.
    // A path without an item, or with an item that is not a tag, is skipped.
    list->deleteRequested = [weak](const std::vector<ui::IndexPath>& paths) {
      auto a = weak.lock();
      if (!a) return;
      for (auto p : paths)
        if (auto item = a->dataSource.get()->itemIdentifier(p))
          if (item->is<TagViewModel>())
            a->entityModificationSubject.onNext({{*item}, EntityType::tag, FilteringMethod::none, std::nullopt,
                                                 WizardStep::notAStep, NavigationIntent::notApplicable,
                                                 TransactionMode::delete_, false});
    };
    // The adapter and the list share this one source, so an index path reported by the list can be
    // looked up in the adapter's copy of the pointer, as deleteRequested does.
    adapter_->dataSource = std::make_shared<ui::DiffableDataSource>();
    list->setDataSource(adapter_->dataSource);
  }

  void configureBindings() override {
    BaseViewController::configureBindings();
    // A QPointer turns null when the widget is destroyed. A selection may still be queued for the
    // main scheduler at that moment, hence the check in the handler.
    QPointer<ui::CollectionView> list = mainCollectionView;
    // Selections come back from the adapter through this stream and are applied on the main
    // thread, the one thread on which Qt widgets may be touched.
    adapter_->selectionSubject.asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([list](const CellSelection& s) {
          if (!list) return;
          if (s.selected)
            list->selectItem(s.indexPath, s.shouldScrollToSelection);
          else
            list->deselectItem(s.indexPath);
        })
        .disposed(disposeBag);
    // Comes after the subscription above because bind() starts the first load, and a selection
    // sent during that load needs a receiver.
    adapter_->bind();
    addAddNewButton(true, false);
    addHelpButton();
  }

  void configureBars() override {
    // Without a navigation controller there is no bar to show, and the call is skipped.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
  }
};

// The main scheduler and colours are set up once, ahead of the first test of the suite. The two
// queues belong to the fixture object, which gtest makes anew for each test, so tests don't share
// them.
struct SampleList : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.network"));
};

}  // namespace

TEST_F(SampleList, ShowsScrollsSelectsAndDeletesAFewHundredRows) {
  auto provider = std::make_shared<TagProvider>(300);
  auto adapter = std::make_shared<TagsAdapter>(generic, network, provider);
  auto screen = std::make_shared<ManageTagsViewController>(generic, adapter);
  auto nav = std::make_shared<ui::NavigationController>(screen);
  ui::Window window(nav);
  window.setTitle("Tags");
  // Small enough that 300 rows don't fit, which gives the check on realised cells below its
  // meaning.
  window.resize(520, 420);
  window.makeKeyAndVisible();
  ui::CollectionView* list = screen->mainCollectionView;
  // qWaitFor keeps the event loop running while it polls, so work queued for the main thread gets
  // done; a plain sleep would block it. The section count is tested first because row counts are
  // asked of section 0.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->numberOfSections() == 1 && list->numberOfItems(0) == 300; }, 5000));
  EXPECT_LT(list->realizedCellCount(), 40);  // virtualised

  list->scrollToItem({0, 299}, ui::CollectionView::ScrollPosition::bottom);
  // The last row has to be scrolled into view first, since cells are made for a small part of the
  // rows. The pointer is asserted before its text is read.
  auto* last = static_cast<ui::ListCell*>(list->cellForItem({0, 299}));
  ASSERT_TRUE(last);
  // Index 299: 299 % 10 is 9, the word "Profile", and 299 + 1 is 300.
  EXPECT_EQ(last->text(), "Profile 300");
  // Back to the top, so that row 3 lies inside the viewport for the click.
  list->verticalScrollBar()->setValue(0);

  // Selection travels: view, adapter relay, generic scheduler, CellSelection, view.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({0, 3}).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->activeItemIds->contains("tag-3"); }, 3000));
  EXPECT_TRUE(list->isSelected({0, 3}));

  // Runs just when the variable is set; the short wait lets pending painting finish before the
  // window is grabbed. No check depends on it.
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    QTest::qWait(100);
    window.grab().save(QDir(dir).filePath("sample-list.png"));
  }

  // The key goes to the list, which still has row 3 selected from the click.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->numberOfItems(0) == 299; }, 5000));
  // With "Errors 4" gone, tag-4 moves up to row 3; its name is words[4] and 5.
  EXPECT_EQ(static_cast<ui::ListCell*>(list->cellForItem({0, 3}))->text(), "Marketing 5");
  // The lookup is by whole value, so the dates and the unset flag must match the row as it was
  // made. With other dates the lookup would fail even if the row were still there.
  EXPECT_FALSE(adapter->dataSource.get()->indexPath(ui::AnyHashable(TagViewModel{"tag-3", "Errors 4", 3, 3})));
}

TEST_F(SampleList, AFailedQueryShowsTheErrorCardAndRetryBringsTheListBack) {
  auto provider = std::make_shared<TagProvider>(12);
  auto adapter = std::make_shared<TagsAdapter>(generic, network, provider);
  // Set before the screen exists, so the first load already fails. The two failures are spent on
  // that load and on the first retry; the second retry gets the list.
  adapter->queryFailuresLeft = 2;
  auto screen = std::make_shared<ManageTagsViewController>(generic, adapter);
  auto nav = std::make_shared<ui::NavigationController>(screen);
  ui::Window window(nav);
  window.setTitle("Tags");
  window.resize(520, 420);
  window.makeKeyAndVisible();
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->queryErrorView && screen->queryErrorView->isVisible(); }, 5000));
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(screen->queryErrorView->errorTextLabel->text(), "The tags could not be loaded: the server did not answer.");
  QPushButton* retry = screen->queryErrorView->errorActionButton;
  ASSERT_TRUE(retry->isVisible());
  EXPECT_GT(screen->queryErrorView->height(), 200);  // takes the list's place

  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    QTest::qWait(50);
    window.grab().save(QDir(dir).filePath("list-query-error.png"));
  }

  // The first retry fails too: the card stays, still offering the retry.
  QTest::mouseClick(retry, Qt::LeftButton);
  // The card was visible before the click as well, so its visibility alone would prove nothing.
  // The counter going from 1 to 0 shows that the retry ran a query.
  ASSERT_TRUE(QTest::qWaitFor([&] { return adapter->queryFailuresLeft == 0 && screen->queryErrorView->isVisible(); }, 5000));
  EXPECT_FALSE(list->isVisible());

  // The second retry goes by keyboard: Space presses a push button. The counter is now 0, so this
  // query returns the 12 rows.
  QTest::keyClick(retry, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->numberOfItems(0) == 12; }, 5000));
  EXPECT_FALSE(screen->queryErrorView->isVisible());
}
