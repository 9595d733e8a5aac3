// The platforms and features screens in a window: the features list with its
// create card, the form it opens and the save stored by the list; the platform
// form with the built-in platforms to pick from.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CountryDatabase/CountryProvider.h"
#include "CountryDatabase/picker/CountryPicker.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/settings/screens/FeatureCell.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/settings/screens/PlatformCell.h"
#include "Tavrine/settings/screens/ProjectSettingsScreens.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/PublishSubject.h"
#include "platform/strings/Strings.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace settings_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;

// Google Test builds a new fixture for each test, so the scope, permissions, queue and window
// start fresh every time. The tests drive adapters and real widgets, then poll with waitUntil,
// because results come back through schedulers and not within the call.
class SettingsScreens : public ::testing::Test {
 protected:
  // Runs once, before the first test. The ICU default locale is fixed to en_US so that texts ICU
  // derives from it do not vary with the machine's language.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Replaces both the navigation controller and the window. The controller comes first because the
  // window is built around it; tests later ask nav which screen is on top. The keyboard test
  // depends on the width, as it expects two cards side by side.
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 640);
    window->makeKeyAndVisible();
  }
  std::shared_ptr<CreatePlatformAdapter> platformForm() {
    CreatePlatformAdapter::Services s;
    s.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    // One cacher serves both the form's services and the built-in platform provider.
    auto cacher = testing::makeTestFileCacher();
    s.fileCacher = cacher;
    s.prebuiltPlatformProvider = std::make_shared<PrebuiltPlatformProviderImpl>(
        s.urlPathEncoder, cacher, [](std::string_view icon) -> std::shared_ptr<const platform::images::RgbaImage> {
          const QImage image = kitImage(std::string(icon), 64).toImage();
          // An icon name without a picture yields a null pointer, not an empty image.
          if (image.isNull()) return nullptr;
          return std::make_shared<const platform::images::RgbaImage>(rgbaImageOf(image));
        });
    return std::make_shared<CreatePlatformAdapter>(generic, generic, permissions, scope,
                                                   std::make_shared<test::FixedIds>(), s);
  }
  // Makes a new adapter on each call, so it can be handed to a list as the factory for its forms.
  std::shared_ptr<CreateFeatureAdapter> featureForm() {
    return std::make_shared<CreateFeatureAdapter>(generic, generic, permissions, scope,
                                                  std::make_shared<test::FixedIds>(),
                                                  LegacyCountryProviderImpl::shared());
  }

  // The platforms list of a member's project, shown in the window.
  struct PlatformsList {
    // Declared before the client, which is made from it. Members are destroyed in reverse order,
    // so this struct lets go of the screen and the adapter before the client and the backend.
    test::Backend backend;
    test::Client client = backend.client("member");
    testing::TestRemoteStorage storage;
    std::shared_ptr<ManagePlatformsAdapter> adapter;
    std::shared_ptr<SettingsListViewController> screen;
  };
  // Builds the list on its own backend and puts it in the window. The caller keeps the result for
  // as long as it uses the list, since the struct owns the backend and client behind it. It sits
  // on the heap, so returning it moves none of its members.
  std::unique_ptr<PlatformsList> showPlatformsList() {
    auto shown = std::make_unique<PlatformsList>();
    auto provider = std::make_shared<PlatformProvider2>(
        shown->client.networkQueue, shown->client.networkScheduler, shown->client.projects,
        std::make_shared<test::FakeRemoteSync>(), shown->storage.remote, shown->storage.cacher);
    shown->adapter =
        std::make_shared<ManagePlatformsAdapter>(generic, shown->client.networkScheduler, provider, scope, permissions);
    // The factory captures the fixture and builds a separate form adapter each time the screen
    // asks for one.
    shown->screen = makeManagePlatformsScreen(generic, shown->adapter, [this] { return platformForm(); });
    show(shown->screen);
    return shown;
  }
  // Stores platforms of the project (id, name) through the list, as its form's save does.
  static void addPlatforms(ManagePlatformsAdapter& list, std::initializer_list<std::pair<const char*, const char*>> platforms) {
    // One model is refilled for each pair, so the fields other than id, name and project keep
    // their values from makeEmpty.
    auto platform = PlatformViewModel::makeEmpty();
    platform.projectId = "p1";
    for (auto [id, name] : platforms) {
      platform.id = id;
      platform.name = name;
      // The same subject takes the records that a form saves. Cards appear later, so callers wait
      // for the number of items before they touch a cell.
      list.entityModificationSubject.onNext(
          entityPayload(ui::AnyHashable(platform), EntityType::platform, TransactionMode::createOrUpdate));
    }
  }

  // The adapters and screens of a test share this serial queue, so the work they schedule on it
  // runs one piece at a time, in order.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(SettingsScreens, FeaturesListOpensTheFormAndStoresItsSave) {
  test::Backend backend;
  auto client = backend.client("member");
  // The aliasing constructor with an empty owner gives a pointer that counts no references and
  // never deletes the shared provider, which is not ours to free.
  auto countries = std::shared_ptr<const LegacyCountryProvider>(std::shared_ptr<const LegacyCountryProvider>(),
                                                                &LegacyCountryProviderImpl::shared());
  auto provider = std::make_shared<FeatureProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                     std::make_shared<test::FakeRemoteSync>(), countries);
  auto list = std::make_shared<ManageFeaturesAdapter>(generic, client.networkScheduler, provider, scope, permissions);
  auto screen = makeManageFeaturesScreen(generic, list, [this] { return featureForm(); }, {});
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // Section 0 holds the records and section 1 the single create card. Waiting for that card shows
  // that the list has loaded before records are sent.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));

  auto feature = FeatureViewModel::makeEmpty();
  feature.projectId = "p1";
  for (auto [id, name, alpha2] : {std::tuple{"f1", "Payments", "FR"}, std::tuple{"f2", "Loyalty card", "DE"}}) {
    feature.id = id;
    feature.name = name;
    feature.availableIn = {LegacyCountryProviderImpl::shared().countryByAlpha2(alpha2)};
    list->entityModificationSubject.onNext(entityPayload(ui::AnyHashable(feature), EntityType::feature,
                                                         TransactionMode::createOrUpdate));
  }
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2; }));
  auto* card = dynamic_cast<FeatureCell*>(view->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  // This feature was sent second yet stands first, so the cards do not follow the order of
  // arrival.
  EXPECT_EQ(card->viewModel->name, "Loyalty card");
  test::saveSettledScreenshot(*window, "settings-features.png");
  // Records arriving from elsewhere open no editor over the list.
  EXPECT_EQ(nav->topViewController(), screen.get());

  // The create card opens a new feature's form.
  list->didRequestToCreateNewEntity();
  // The cast gives null while the list is still on top, so the wait ends only when a form has been
  // pushed. That makes the static_cast below valid.
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  auto* form = static_cast<SettingsFormViewController*>(nav->topViewController());
  // The list was given featureForm as its factory, so the form's adapter has this concrete type.
  auto adapter = std::static_pointer_cast<CreateFeatureAdapter>(form->createEntityAdapter);
  adapter->didChangeName("Checkout", TextFieldPurpose::name);
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  // The button becomes enabled some time after the name changes; a click before that would save
  // nothing.
  ASSERT_TRUE(test::waitUntil([&] { return save && save->isEnabled(); }));
  EXPECT_EQ(form->title(), "Create a new feature");
  test::saveSettledScreenshot(*window, "settings-feature-form.png");
  QTest::mouseClick(save, Qt::LeftButton);
  // Going from two cards to three shows that the save reached this list, with no record sent by
  // the test.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 3; }));
  EXPECT_EQ(nav->topViewController(), screen.get());  // the form closed
}

TEST_F(SettingsScreens, FeatureFormOpensThePickerTheFlagNamesOnceTheFlagIsKnown) {
  // A publish subject replays nothing to its subscribers, so the flag stays unknown until the
  // first onNext below.
  rx::PublishSubject<bool> flag;
  int builtInOpened = 0;
  // Stands in for the built-in picker: it counts the requests and returns null, so a request that
  // takes this path shows in the count and not as a presented screen.
  FeatureCountryPickers pickers([&builtInOpened](const CountrySelectionConfig&) {
    ++builtInOpened;
    return std::shared_ptr<CountrySelectionViewController>();  // nothing opens
  });
  // The flag and the provider are set before the screen is built with these pickers.
  pickers.useModulePicker = flag.asObservable();
  auto provider = std::make_shared<countries::CountryProviderImpl>();
  pickers.moduleProvider = provider;
  auto form = featureForm();
  auto screen = makeCreateFeatureScreen(generic, form, std::nullopt, pickers);
  show(screen);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainCollectionView->numberOfSections() > 0; }));

  form->requestCountrySelection();
  // Nothing can be polled for when nothing should happen, so a fixed pause gives a wrong opening
  // time to show.
  QTest::qWait(100);
  EXPECT_FALSE(screen->presentedViewController());  // the flag has said nothing yet
  EXPECT_EQ(builtInOpened, 0);

  // No second request is made here: the one above is still pending, and the first value of the
  // flag lets it open.
  flag.onNext(true);
  countries::CountryPicker* picker = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    auto* presented = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    // The picker comes wrapped in a navigation controller of its own. The wait also covers its
    // rows, as more than 200 entries mean that the countries are loaded.
    if (presented && !presented->viewControllers().empty())
      picker = dynamic_cast<countries::CountryPicker*>(presented->viewControllers().front().get());
    return picker && picker->pickerView && picker->pickerView->count() > 200;
  }));
  EXPECT_TRUE(picker->pickerConfiguration.canMultiSelect);
  EXPECT_EQ(picker->pickerConfiguration.localizedWorldWide, platform::strings::localized("common_worldwide"));
  QTest::qWait(50);
  test::saveScreenshot(*picker->view()->window(), "feature-module-country-picker.png");
  // Calls the delegate directly in place of clicks on rows. The form must then hold both
  // countries.
  picker->delegate->didFinishCountrySelection({provider->countryWithAlpha2Code("FR"), provider->countryWithAlpha2Code("DE")});
  ASSERT_TRUE(test::waitUntil([&] { return form->formSelectedCountries().size() == 2; }));
  EXPECT_EQ(builtInOpened, 0);

  // Closed before the flag changes, so that a screen found presented afterwards could only be a
  // new one.
  screen->dismiss(false);
  flag.onNext(false);
  QTest::qWait(50);
  EXPECT_FALSE(screen->presentedViewController());  // a change of the flag opens nothing by itself
  // The request now follows the latest value, false, and goes to the built-in opener: the count
  // moves from 0 to 1.
  form->requestCountrySelection();
  ASSERT_TRUE(test::waitUntil([&] { return builtInOpened == 1; }));
}

TEST_F(SettingsScreens, PlatformFormOffersTheBuiltInPlatforms) {
  auto form = platformForm();
  auto screen = makeCreatePlatformScreen(generic, form, std::nullopt, {});
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // The index of the section with the built-in platforms, not a number of cards.
  const int cards = static_cast<int>(CreatePlatformSection::prebuiltPlatforms);
  // The section check comes first, so that the items of a section that does not exist yet are not
  // asked for.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() > cards && view->numberOfItems(cards) == 12; }));
  test::saveSettledScreenshot(*window, "settings-platform-form.png");

  auto* card = dynamic_cast<PlatformCell*>(view->cellForItem({cards, 0}));
  ASSERT_TRUE(card);
  card->report(CardRequest::select);
  // Picking a card takes it out of the offer, 12 to 11, and fills in the form's name. With that
  // name the form can be saved without typing.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 11 && !form->formPlatformName().empty(); }));
  EXPECT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
}

// A click on the middle of a widget, through its window as a real click goes.
void clickMiddleOf(QWidget* widget) {
  // The click goes to the native window at a mapped point, so a widget covering the target would
  // receive it instead. A 200 x 100 widget at (20, 300) has its centre at (99, 49) and is clicked
  // at (119, 349). The window must have been shown, or there is no handle.
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, widget->rect().center()));
}

TEST_F(SettingsScreens, PlatformsListShowsItsPlatformsAndItsCreateCardOpensANewPlatformsForm) {
  auto shown = showPlatformsList();
  auto& list = shown->adapter;
  auto& screen = shown->screen;
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  addPlatforms(*list, {{"pl1", "iOS"}, {"pl2", "Android"}});
  // The create card's cell is awaited as well, since the click below uses it without a null check.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2 && view->cellForItem({1, 0}); }));
  EXPECT_EQ(screen->title(), "Platforms");
  test::saveSettledScreenshot(*window, "settings-platforms.png");

  clickMiddleOf(view->cellForItem({1, 0}));
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  EXPECT_EQ(nav->topViewController()->title(), "Create a new platform");
}


// The card the list's keyboard frame stands on, if any.
std::optional<ui::IndexPath> framedCard(ui::CollectionView* list) {
  // The frame is found by its object name among the children of the viewport. A missing frame and
  // a hidden one both count as no card; otherwise the card under the frame's centre is the answer.
  auto* frame = list->viewport()->findChild<QWidget*>("currentFrame");
  if (!frame || !frame->isVisible()) return std::nullopt;
  return list->indexPathAt(frame->geometry().center());
}

// Tab from the search field onto the list.
bool tabOnto(ui::CollectionView* list, QWidget* from) {
  from->setFocus(Qt::TabFocusReason);
  // Each Tab goes to the widget that has the focus at that moment, as the focus moves on with
  // every key. Ten tries bound the loop when the list is not in the tab chain.
  for (int i = 0; i < 10 && !list->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  return list->hasFocus();
}

// By keyboard alone: the list shows its focus on a card, the arrows only move it,
// Return opens the framed card's record, and on the create card a new one.
TEST_F(SettingsScreens, TheListsCardsOpenByKeyboard) {
  auto shown = showPlatformsList();
  auto& list = shown->adapter;
  auto& screen = shown->screen;
  ui::CollectionView* view = screen->mainCollectionView;
  addPlatforms(*list, {{"pl1", "iOS"}, {"pl2", "Android"}});
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 2 && view->cellForItem({1, 0}); }));
  QWidget* search = screen->searchBar->field();
  ASSERT_TRUE(tabOnto(view, search));
  EXPECT_TRUE(framedCard(view)) << "the focus shows on a card";
  // Brings the frame to the first card from wherever it starts: from the create card, Up leads to
  // {0, 1}, Left to {0, 0}, and the last Left has nowhere to go.
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Left}) QTest::keyClick(view, key);
  EXPECT_EQ(framedCard(view), (ui::IndexPath{0, 0}));
  // The two cards stand side by side, the create card below them.
  const std::pair<Qt::Key, ui::IndexPath> steps[] = {
      {Qt::Key_Right, {0, 1}}, {Qt::Key_Down, {1, 0}}, {Qt::Key_Up, {0, 1}}};
  // Each step starts where the last one ended. Up from the create card must return to {0, 1}, the
  // card it was left from, not to the first one.
  for (const auto& [key, card] : steps) {
    QTest::keyClick(view, key);
    EXPECT_EQ(framedCard(view), card) << "key " << key;
  }
  QTest::qWait(100);
  EXPECT_EQ(nav->topViewController(), screen.get()) << "moving opens nothing";
  test::saveSettledScreenshot(*window, "settings-platforms-keyboard.png");

  // The name is read from the framed item, so the test does not assume which platform is sorted
  // second.
  const auto shownName = view->itemIdentifier({0, 1})->as<PlatformViewModel>()->name;
  QTest::keyClick(view, Qt::Key_Return);
  SettingsFormViewController* form = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (form = dynamic_cast<SettingsFormViewController*>(nav->topViewController())); }));
  auto adapter = std::static_pointer_cast<CreatePlatformAdapter>(form->createEntityAdapter);
  // The form is on top before its record has filled it, so the name is awaited too.
  EXPECT_TRUE(test::waitUntil([&] { return adapter->formPlatformName() == shownName; })) << "the framed card's record: " << adapter->formPlatformName() << " " << form->title() << " " << shownName;
  // Popped without animation, so the list can be checked as the top screen at once.
  nav->popViewController(false);
  ASSERT_EQ(nav->topViewController(), screen.get());

  // Starts from the search field again, so it does not matter where the focus went when the form
  // closed.
  ASSERT_TRUE(tabOnto(view, search));
  // The frame may be on either row. The loop stops once it is on the create card; no frame at all
  // compares as different and costs another key.
  for (int i = 0; i < 3 && framedCard(view) != ui::IndexPath{1, 0}; ++i) QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(framedCard(view), (ui::IndexPath{1, 0})) << "Down reaches the create card";
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<SettingsFormViewController*>(nav->topViewController()); }));
  // The title tells a new record's form from the one opened for an existing platform.
  EXPECT_EQ(nav->topViewController()->title(), "Create a new platform");
}

}  // namespace settings_screens_tests
}  // namespace tavrine
