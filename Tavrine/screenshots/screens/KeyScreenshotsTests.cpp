// The screenshots page: what it lists for whom, adding, removing and opening
// headless, the photo's window payload, and the page offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <map>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/screenshots/adapters/KeyScreenshotsAdapter.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Single.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FilePicker.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace key_screenshots_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::images::RgbaImage;

// Builds a one-colour RGBA image whose buffer holds exactly w * h * 4 bytes: solid(6, 4, ...)
// gives 96. The flag sets both the alpha marker and the alpha byte, 128 or 255, so a test can tell
// from pixels[3] whether transparency survived a trip through a codec. The cast comes first so
// that the product is worked out in size_t rather than int.
RgbaImage solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool alpha = false) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.hasAlphaChannel = alpha;
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = alpha ? 128 : 255;
  }
  return image;
}

// Without an image the record carries just its path, which is how a test gets a screenshot that
// can be listed but not opened. With one, the image is copied into shared, constant storage, so
// copies of the record share the same pixels.
ScreenshotViewModel shot(const std::string& id, const std::string& key, std::optional<RgbaImage> image = std::nullopt) {
  ScreenshotViewModel s;
  s.id = id;
  s.projectId = "P1";
  s.keyId = key;
  s.relativePath = "projects/P1/keys/" + key + "/screenshots/" + id + ".jpg";
  if (image) s.screenshotForCurrentSession = std::make_shared<const RgbaImage>(*image);
  return s;
}

// An exception_ptr can't be looked into directly, so the error is thrown again and sorted by the
// catch clauses. Another exception type gives nullopt, which makes a comparison with a Case fail
// instead of ending the test. The pointer must not be null, as std::rethrow_exception requires.
std::optional<TavrineError::Case> caseOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TavrineError& e) {
    return e.errorCase();
  } catch (...) {
  }
  return std::nullopt;
}

// Alerts raised through the main scheduler come up some turns of the event loop later, so this
// polls, and each poll stores what it finds in alert. If the wait runs out, or another kind of
// controller is presented, the result is null; callers assert on it before use.
ui::AlertController* presentedAlert(ui::ViewController& screen) {
  ui::AlertController* alert = nullptr;
  test::waitUntil([&] { return (alert = dynamic_cast<ui::AlertController*>(screen.presentedViewController())) != nullptr; });
  return alert;
}

// A key's list per key id; saving adds to it as the provider's next read would.
class FakeStore : public KeyScreenshotStore {
 public:
  std::map<std::string, std::shared_ptr<rx::ReplaySubject<std::vector<ScreenshotViewModel>>>> lists;
  std::vector<ScreenshotViewModel> saved, deleted;
  // Checked when uploadImageAndSave is called, so a test can switch it halfway: saves made before
  // stay in saved, later ones end in an error and are not recorded.
  bool failSaves = false;

  // Makes the subject on first use, so it doesn't matter whether the test emits a list first or
  // the adapter asks for it first. The buffer of one replays the latest list to a late subscriber;
  // the page tests need that, since their adapter works through the main scheduler and may
  // subscribe after the test has emitted.
  rx::ReplaySubject<std::vector<ScreenshotViewModel>>& list(const std::string& key) {
    auto& slot = lists[key];
    if (!slot) slot = std::make_shared<rx::ReplaySubject<std::vector<ScreenshotViewModel>>>(1);
    return *slot;
  }
  rx::Observable<std::vector<ScreenshotViewModel>> screenshots(const std::string&, const std::string& keyId) override {
    return list(keyId).asObservable();
  }
  // Records the save and hands the same record back at once. The key's list is not touched here: a
  // test that wants the new tile to show emits a fresh list itself, usually with saved[0] in it.
  rx::Single<ScreenshotViewModel> uploadImageAndSave(const ScreenshotViewModel& s) override {
    if (failSaves) return rx::Single<ScreenshotViewModel>::error(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateScreenshot("offline")));
    saved.push_back(s);
    return rx::Single<ScreenshotViewModel>::just(s);
  }
  // As with saving, the deletion is recorded but the list keeps its tile until the test emits a
  // shorter one.
  rx::Single<ScreenshotViewModel> deleteScreenshot(const ScreenshotViewModel& s, const std::string&) override {
    deleted.push_back(s);
    return rx::Single<ScreenshotViewModel>::just(s);
  }
};

class CountingIds : public EntityIdGenerator {
 public:
  int next = 0;
  // The counter is raised before it is used, so the first id is S1. adapter() makes a new
  // generator on each call, which lets a test expect S1 for the first image its adapter saves.
  std::string newDocumentId() override { return "S" + std::to_string(++next); }
};

// Holds the fakes by shared pointer and gives the same objects to the adapter, so a test can flip
// a permission or emit a list afterwards and the adapter sees it. The image codec and the
// converters are the real ones, which is why tests feed in real files.
struct PageServices {
  std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
  std::shared_ptr<test::FixedPermissions> permissions = std::make_shared<test::FixedPermissions>();
  std::shared_ptr<test::FixedSettings> settings;

  PageServices() {
    auto project = ProjectViewModel::makeEmpty();
    // This id comes back in saved records, as projectId and inside the path
    // "projects/P1/keys/...".
    project.id = "P1";
    settings = std::make_shared<test::FixedSettings>(project);
  }
  // With the default immediate scheduler the work runs inside the call that sets it off, so
  // adapter tests can check results on the next line. The page tests pass the main scheduler
  // instead and have to wait for each result.
  std::shared_ptr<KeyScreenshotsAdapter> adapter(rx::SchedulerPtr scheduler = rx::ImmediateScheduler::instance()) const {
    auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
    KeyScreenshotsAdapter::Dependencies d;
    d.screenshotProvider = store;
    d.genericScheduler = d.networkScheduler = std::move(scheduler);
    d.urlToUiImageConverter = std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
    d.entityIdGenerator = std::make_shared<CountingIds>();
    d.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    d.userSettingsProvider = settings;
    d.permissionResolver = permissions;
    // A fixed time lets a test compare the creation date of a saved screenshot exactly.
    d.clock = [] { return platform::docdb::Timestamp(1000, 0); };
    return std::make_shared<KeyScreenshotsAdapter>(std::move(d));
  }
};

// The kinds of the screenshots section's items, in order: "s" a tile, "+" add another, "new" the create card.
std::string kinds(const KeyScreenshotsAdapter& a) {
  // A tile adds its own id to the text, so two screenshots followed by the add card read "a,b,+".
  // An item of another type adds no word, but after a first entry its comma still goes in and
  // makes the comparison fail.
  std::string out;
  for (const auto& item : a.items(KeyScreenshotsSection::screenshots)) {
    if (!out.empty()) out += ",";
    if (const auto* s = item.as<ScreenshotViewModel>()) out += s->id;
    else if (item.is<AddAnotherViewModel>()) out += "+";
    else if (item.is<CreateNewViewModel>()) out += "new";
  }
  return out;
}

// Each row runs the same steps with its own workflow and permission. The add card and the drop
// area come together: they show for a writer in createEntity and are missing for a reader and in
// the other two workflows, while the title row is always there. With nothing listed the card is
// "new", and after at least one tile it is "+".
TEST(KeyScreenshotsAdapterTest, WhatTheListOffersDependsOnWorkflowAndPermission) {
  struct Case {
    ViewWorkflow workflow;
    bool canWrite;
    int screenshots;
    const char* items;
    bool dropArea;
  };
  for (const Case& c : std::vector<Case>{
           {ViewWorkflow::createEntity, true, 0, "new", true},
           {ViewWorkflow::createEntity, true, 2, "a,b,+", true},
           {ViewWorkflow::createEntity, false, 2, "a,b", false},
           {ViewWorkflow::displayOnlyFilteredItems, true, 1, "a", false},
           {ViewWorkflow::manageEntity, true, 1, "a", false},
       }) {
    // Fresh services for each row, since the store's subjects replay their last list and would
    // otherwise carry one row's screenshots into the next.
    PageServices s;
    s.permissions->write = c.canWrite;
    auto a = s.adapter();
    a->setWorkflow(c.workflow);
    std::vector<KeyAndScreenshotCount> counts;
    std::vector<bool> animated;
    rx::DisposeBag bag;
    // Both relays are subscribed before load(), so the counts checked below take in whatever the
    // adapter sends from the start. The bag is declared after the vectors and therefore destroyed
    // before them, which ends the subscriptions while their targets still exist.
    a->numberOfScreenshotsRelay.asObservable().subscribe([&](const KeyAndScreenshotCount& n) { counts.push_back(n); }).disposed(bag);
    a->snapshotRelay.asObservable()
        .subscribe([&](const auto& update) { animated.push_back(update.second); })
        .disposed(bag);
    a->load();
    a->replayableLastSelectedKeyId.onNext("K1");
    std::vector<ScreenshotViewModel> list;
    // Ids are single letters counted from 'a': two screenshots become "a" and "b", matching the
    // texts in the table.
    for (int i = 0; i < c.screenshots; ++i) list.push_back(shot(std::string(1, char('a' + i)), "K1"));
    s.store->list("K1").onNext(list);
    SCOPED_TRACE(std::string(toRaw(c.workflow)) + (c.canWrite ? " writer" : " reader"));
    EXPECT_EQ(kinds(*a), c.items);
    EXPECT_EQ(a->items(KeyScreenshotsSection::dragAndDropArea).size(), c.dropArea ? 1u : 0u);
    ASSERT_EQ(a->items(KeyScreenshotsSection::screenshotsTitle).size(), 1u);
    // Exactly one count has arrived: neither loading nor choosing the key reports a number before
    // the list itself is there. The count covers screenshots and leaves out the add card, so the
    // row "a,b,+" reports 2.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], (KeyAndScreenshotCount{"K1", c.screenshots}));
    // The same list is sent again on purpose. It must still yield a second snapshot, and that one
    // is marked as animated. The size of 2 also proves that no snapshot went out before the first
    // list.
    s.store->list("K1").onNext(list);
    ASSERT_EQ(animated.size(), 2u);
    EXPECT_FALSE(animated[0]) << "the first list shows without animation";
    EXPECT_TRUE(animated[1]);
  }
}

// Runs one adapter through a whole session, and the steps build on each other. The errors vector
// grows by one at each refused step, so its index tells which step is meant: 0 the failed save, 1
// the unreadable file, 2 the screenshot without a photo.
TEST(KeyScreenshotsAdapterTest, FollowsTheLatestKeyAndAddsRemovesAndOpens) {
  PageServices s;
  auto a = s.adapter();
  a->setWorkflow(ViewWorkflow::createEntity);
  std::vector<LoadingMessage> loading;
  std::vector<std::exception_ptr> errors;
  rx::DisposeBag bag;
  a->loadingRelay.asObservable().subscribe([&](LoadingMessage m) { loading.push_back(m); }).disposed(bag);
  a->errorAlerts.asObservable().subscribe([&](std::exception_ptr e) { errors.push_back(e); }).disposed(bag);
  a->load();

  // Nothing is added before a key shows.
  a->didReceiveImage(solid(4, 4, 200, 0, 0));
  EXPECT_TRUE(s.store->saved.empty());

  a->replayableLastSelectedKeyId.onNext("K1");
  // K2 is chosen before either list has arrived. The adapter must let go of K1's stream here, or
  // the list sent for K1 next would fill the page under the wrong key.
  a->replayableLastSelectedKeyId.onNext("K2");
  s.store->list("K1").onNext({shot("late", "K1")});
  EXPECT_TRUE(a->formTranslationKeyId().empty()) << "a late list of the first key is dropped";
  s.store->list("K2").onNext({shot("x", "K2", solid(3, 3, 0, 0, 255))});
  EXPECT_EQ(a->formTranslationKeyId(), "K2");
  EXPECT_EQ(kinds(*a), "x,+");

  a->didReceiveImage(solid(8, 6, 0, 200, 0));
  ASSERT_EQ(s.store->saved.size(), 1u);
  // This refers into the store's vector, so it holds just until saved grows. The later steps save
  // nothing, since failSaves is set before the next image.
  const auto& added = s.store->saved[0];
  // S1 also shows that the image turned away before a key was chosen had not used up an id.
  EXPECT_EQ(added.id, "S1");
  EXPECT_EQ(added.projectId, "P1");
  EXPECT_EQ(added.keyId, "K2");
  EXPECT_EQ(added.relativePath, "projects/P1/keys/K2/screenshots/S1.jpg");
  EXPECT_EQ(added.createdBy, "U1");
  EXPECT_EQ(added.creationDate, platform::docdb::Timestamp(1000, 0));
  ASSERT_TRUE(added.screenshotForCurrentSession);
  EXPECT_EQ(added.screenshotForCurrentSession->width, 8);
  // The exact list matters: one save gives one start and one success, and the image refused at the
  // beginning showed no progress at all.
  EXPECT_EQ(loading, (std::vector<LoadingMessage>{LoadingMessage::loading, LoadingMessage::hideWithSuccess}));

  // Stays on for the rest of the test. A save attempted in the next step would therefore end as a
  // failed save, so the parsing error checked there proves that the file was turned down before
  // any save.
  s.store->failSaves = true;
  a->didReceiveImage(solid(2, 2, 1, 2, 3));
  EXPECT_EQ(loading.back(), LoadingMessage::hideWithFailure);
  ASSERT_EQ(errors.size(), 1u);

  // A picked file that is no image is refused with the parsing error, nothing saved.
  const auto junk = test::makeTempDir("screenshots-junk") / "broken.png";
  // The name and the stated kind both say PNG while the content is plain text, so the refusal has
  // to come from decoding.
  test::writeFile(junk, "not a png");
  a->addScreenshotFromUrlRelay.accept({junk, ImportableImageUti::png});
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(caseOf(errors[1]), TavrineError::Case::imageParsingError);

  std::vector<ScreenshotViewModel> toConfirm;
  a->deleteScreenshotAlert.asObservable().subscribe([&](const ScreenshotViewModel& v) { toConfirm.push_back(v); }).disposed(bag);
  // The request does no more than publish the record for a question to the user. The deletion runs
  // when deleteScreenshot is called, which the page does from the confirmation's action.
  a->didRequestToRemove(shot("x", "K2"));
  ASSERT_EQ(toConfirm.size(), 1u);
  EXPECT_TRUE(s.store->deleted.empty()) << "removal waits for the confirmation";
  a->deleteScreenshot(toConfirm[0]);
  ASSERT_EQ(s.store->deleted.size(), 1u);

  // The selection carries the key's id rather than the screenshot's, so "K2" is expected here and
  // not "x". The second argument stands for the tile the viewer would come from; null is accepted.
  a->didSelectScreenshot(shot("x", "K2", solid(5, 5, 9, 9, 9)), nullptr);
  ASSERT_TRUE(a->screenshotSelection.value());
  EXPECT_EQ(a->screenshotSelection.value()->id, "K2") << "the viewer is titled with the key";
  // This record has a path but no image for the session, so there is nothing to show and the
  // adapter reports an error instead.
  a->didSelectScreenshot(shot("gone", "K2"), nullptr);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(caseOf(errors[2]), TavrineError::Case::couldNotRetrieveScreenshot);
}

// The window receives the photo as bytes in the activity's userInfo, so the test decodes those
// bytes instead of comparing the image it passed in.
TEST(ScreenshotViewerTest, ThePhotoTravelsWithItsIdAndImage) {
  ActiveScreenshotInfo info{"K7", nullptr, std::make_shared<const RgbaImage>(solid(6, 4, 10, 20, 30, true))};
  const auto activity = viewScreenshotActivity(info);
  EXPECT_EQ(activity.activityType, "viewScreenshot");
  const auto* data = std::get_if<std::vector<std::uint8_t>>(&activity.userInfo.at(kScreenshotInfoKey));
  ASSERT_TRUE(data);
  const auto photo = PhotoWrapper::decode(*data);
  ASSERT_TRUE(photo && photo->image);
  EXPECT_EQ(photo->id, "K7");
  EXPECT_EQ(photo->image->width, 6);
  // Byte 3 is the alpha of the first pixel. JPEG has no alpha channel, so a trip through it could
  // not bring back the 128 that solid() wrote.
  EXPECT_EQ(photo->image->pixels[3], 128) << "an image with alpha goes as PNG, alpha kept";
  // The decoded photo has an image and the one beside it has none, yet they count as equal. Don't
  // use this comparison to check pixels.
  EXPECT_EQ(*photo, (PhotoWrapper{"K7", nullptr})) << "photos are equal by id";

  // A photo without an image can still be encoded, and it decodes to an object whose image is
  // null. That differs from bytes that can't be read, where decode gives no object at all.
  const auto noImage = PhotoWrapper{"K8", nullptr}.encode();
  ASSERT_TRUE(noImage);
  const auto bare = PhotoWrapper::decode(*noImage);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->image);
  EXPECT_FALSE(PhotoWrapper::decode({1, 2, 3}));
}

TEST(ScreenshotViewerTest, AWindowOpensOnlyForAUsablePayload) {
  // A QPointer turns null when its object is deleted, so a window that goes away on closing can
  // still be asked about. A plain pointer would dangle.
  QPointer<AuxiliaryWindow> window = openScreenshotWindow(viewScreenshotActivity(
      {"greeting.title", nullptr, std::make_shared<const RgbaImage>(solid(300, 200, 30, 120, 200))}));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "greeting.title");
  EXPECT_EQ(window->minimumSize(), QSize(788, 591));
  auto* photo = window->findChild<PhotoView*>();
  ASSERT_TRUE(photo);
  // A scale above the limit is cut to the maximum rather than refused. It is set back to 1 so that
  // the saved picture shows the photo unmagnified.
  photo->setZoomScale(40);
  EXPECT_EQ(photo->zoomScale(), PhotoView::maximumZoomScale);
  photo->setZoomScale(1);
  test::saveScreenshot(*window, "screenshot-window.png");
  window->close();

  // Three ways for a payload to fail: the key is missing, it holds text instead of bytes, or it
  // holds bytes that don't decode. None may leave a window on screen.
  for (const UserActivity& broken : {UserActivity{"viewScreenshot", {}},
                                     UserActivity{"viewScreenshot", {{kScreenshotInfoKey, std::string("text")}}},
                                     UserActivity{"viewScreenshot", {{kScreenshotInfoKey, std::vector<std::uint8_t>{9}}}}}) {
    QPointer<AuxiliaryWindow> closing = openScreenshotWindow(broken);
    // The window may be hidden or deleted already when this is asked, and either counts as closed.
    // isNull() is tested first because the pointer can't be used once the window is gone.
    EXPECT_TRUE(test::waitUntil([&] { return closing.isNull() || !closing->isVisible(); }));
  }
}

// Puts the real page and the real adapter on the fake services. Both work through the main
// scheduler, so a test emits a list and then waits until the collection view shows it. Scenes that
// would open are gathered in opened, and no window is made unless a test asks for one.
struct ScreenshotsPageTest : ::testing::Test {
  PageServices services;
  std::shared_ptr<KeyScreenshotsAdapter> adapter;
  std::shared_ptr<KeyScreenshotsViewController> page;
  std::vector<UserActivity> opened;
  std::vector<KeyAndScreenshotCount> counts;

  void SetUp() override {
    // Comes before the two uses of MainScheduler::instance() below, so that the adapter and the
    // page are built with the Qt scheduler in place.
    installQtMainScheduler();
    adapter = services.adapter(rx::MainScheduler::instance());
    page = std::make_shared<KeyScreenshotsViewController>(rx::MainScheduler::instance(), adapter,
                                                          std::make_shared<ImageFileTypeIdentifierImpl>());
    page->workflow = ViewWorkflow::createEntity;
    page->applyWorkflowToAdapters();
    page->openScreenshotScene = [this](const UserActivity& a) { opened.push_back(a); };
    // configureBindings looks at this observer once and subscribes a copy of it, so it has to be
    // set before the view loads. Set later, it would hear nothing.
    page->numberOfScreenshotsObserver = [this](const KeyAndScreenshotCount& c) { counts.push_back(c); };
    page->loadViewIfNeeded();
    page->view()->resize(640, 560);
    page->view()->show();
    adapter->replayableLastSelectedKeyId.onNext("K1");
  }
  // The responder belongs to the whole process and the tests' lambdas refer to their local
  // variables, so it is cleared before the next test can reach it. Dismissing the page tears the
  // adapter down, and the short wait lets queued work and deferred deletions run before the next
  // test starts.
  void TearDown() override {
    ui::FilePicker::setResponder({});
    page->viewWillDismiss();
    page.reset();
    QTest::qWait(20);
  }
  // Section 1 holds the screenshots and also the add card, so one screenshot gives 2. Section 0 is
  // the header and section 2 the drop area.
  int tiles() const { return page->mainCollectionView->numberOfItems(1); }
};

TEST_F(ScreenshotsPageTest, PickingAnImageAddsATileThatOpensInItsOwnWindow) {
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40))});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 2; })) << "one tile and the add card";
  ASSERT_TRUE(test::waitUntil([&] { return !counts.empty(); }));
  EXPECT_EQ(counts.back().numberOfScreenshots, 1);

  // The add card asks for a file; a picked image is uploaded and then listed.
  const auto dir = test::makeTempDir("screenshots-page");
  QImage picked(160, 90, QImage::Format_RGB32);
  picked.fill(QColor(40, 140, 90));
  ASSERT_TRUE(picked.save(QString::fromStdString((dir / "login.png").string())));
  std::vector<ui::FilePickerRequest> asked;
  // Answers in place of the file dialog and notes each request, so the size of asked shows that
  // one click opened one picker.
  ui::FilePicker::setResponder([&](const ui::FilePickerRequest& r) {
    asked.push_back(r);
    return std::vector<std::string>{(dir / "login.png").string()};
  });
  auto* card = dynamic_cast<MiniAddAnotherCell*>(page->mainCollectionView->cellForItem({1, 1}));
  ASSERT_TRUE(card);
  // The click goes to the container inside the card. From there it runs through the adapter's
  // add-another relay to the page's picker, and the chosen path goes back to the adapter, which
  // decodes and saves it.
  QTest::mouseClick(card->buttonContainer, Qt::LeftButton, {}, card->buttonContainer->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return services.store->saved.size() == 1; }));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(services.store->saved[0].screenshotForCurrentSession->width, 160);
  // The new screenshot comes second in the list: it takes place {1, 1}, where the card was, and
  // the card moves on to {1, 2}. That is why the same path is looked up again below and now gives
  // a tile.
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40)), services.store->saved[0]});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 3; }));
  QTest::qWait(50);
  test::saveScreenshot(*page->view(), "key-screenshots.png");

  auto* tile = page->mainCollectionView->cellForItem({1, 1});
  ASSERT_TRUE(tile);
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
  const auto* data = std::get_if<std::vector<std::uint8_t>>(&opened[0].userInfo.at(kScreenshotInfoKey));
  ASSERT_TRUE(data);
  const auto photo = PhotoWrapper::decode(*data);
  ASSERT_TRUE(photo && photo->image);
  // The width tells the photos apart: 160 is the picked one, 120 would be the tile that was there
  // before.
  EXPECT_EQ(photo->image->width, 160);

  // A file named outside the image kinds is refused before anything is read.
  ui::FilePicker::setResponder([&](const ui::FilePickerRequest&) { return std::vector<std::string>{(dir / "notes.txt").string()}; });
  // notes.txt is never written to disk, so the alert can't rest on its contents. saved staying at
  // 1 shows that nothing went on to the adapter's upload.
  page->presentImagePicker();
  auto* alert = presentedAlert(*page);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message().value_or(""), platform::strings::localized("unsupported_image_file"));
  alert->dismiss(false);
  EXPECT_EQ(services.store->saved.size(), 1u);
}

TEST_F(ScreenshotsPageTest, ADroppedImageIsAddedAndARemovalIsConfirmedFirst) {
  services.store->list("K1").onNext({});
  // With an empty list the tiles section holds the create card, and the drop area stands in a
  // section of its own.
  ASSERT_TRUE(test::waitUntil([&] { return page->mainCollectionView->numberOfItems(2) == 1; }));
  auto* area = dynamic_cast<DragAndDropCell*>(page->mainCollectionView->cellForItem({2, 0}));
  ASSERT_TRUE(area && area->imageDropInteraction());
  const auto dir = test::makeTempDir("screenshots-drop");
  QImage dropped(64, 48, QImage::Format_RGB32);
  dropped.fill(Qt::darkCyan);
  ASSERT_TRUE(dropped.save(QString::fromStdString((dir / "drop.png").string())));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "drop.png").string()))});
  // Hands the mime data over directly, since no real drag can be made here. The image then has to
  // be rendered, so the test waits for that first and for the save afterwards.
  area->imageDropInteraction()->performDrop(mime, {10, 10});
  ASSERT_TRUE(area->imageDropInteraction()->waitForRendering());
  ASSERT_TRUE(test::waitUntil([&] { return services.store->saved.size() == 1; }));
  EXPECT_EQ(services.store->saved[0].screenshotForCurrentSession->width, 64);
  test::saveScreenshot(*page->view(), "key-screenshots-empty.png");

  // Starts at the adapter and skips the tile's menu: the question must come up whichever way the
  // removal was asked for.
  adapter->didRequestToRemove(services.store->saved[0]);
  auto* confirm = presentedAlert(*page);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->message().value_or(""), platform::strings::localizedFormat("confirm_delete_entity_description",
                                                                   {platform::strings::localized("title_screenshot")}));
  confirm->dismiss(false);
  EXPECT_TRUE(services.store->deleted.empty()) << "closing the confirmation removes nothing";
}

// As a keyboard user met it: a screenshot just added was no stop of its own (an unnamed
// picture between "More information" and "Add another"). Now the arrows frame each tile,
// heard by its place; Return and Space open it, the menu key and Delete remove it.
TEST_F(ScreenshotsPageTest, EachScreenshotIsANamedRowThatOpensAndGoesByKeys) {
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40))});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 2; }));
  // Keyboard focus exists just in the active window, so without this the key presses below might
  // find no focus widget.
  page->view()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page->view()));
  ui::CollectionView& list = *page->mainCollectionView;

  // Add another by keys: the file dialog's image comes in before the card, which keeps the keyboard.
  const auto dir = test::makeTempDir("screenshots-keys");
  QImage picked(90, 60, QImage::Format_RGB32);
  picked.fill(QColor(90, 40, 140));
  ASSERT_TRUE(picked.save(QString::fromStdString((dir / "menu.png").string())));
  ui::FilePicker::setResponder([&](const ui::FilePickerRequest&) { return std::vector<std::string>{(dir / "menu.png").string()}; });
  auto* card = dynamic_cast<MiniAddAnotherCell*>(list.cellForItem({1, 1}));
  ASSERT_TRUE(card);
  card->buttonContainer->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return services.store->saved.size() == 1; }));
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40)), services.store->saved[0]});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 3; }));

  // Tab walks from the header's button through the list to the add card; the list is heard on its first tile.
  auto* info = dynamic_cast<HeaderCCell*>(list.cellForItem({0, 0}));
  ASSERT_TRUE(info);
  QWidget* infoButton = nullptr;
  // There is no break, so the last visible child that takes the Tab key is kept.
  for (auto* w : info->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus && w->isVisible()) infoButton = w;
  ASSERT_TRUE(infoButton);
  infoButton->setFocus(Qt::TabFocusReason);
  test::AccessibleEventLog log;
  QStringList stops;
  // Checks that the first tile is among the three stops and leaves their order open. The log
  // starts after the button took focus, so that event is not in it.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(10);
    stops << test::spokenFocus();
  }
  // The spoken form is the role's number, a space and the name, so a tile that lost its list item
  // role fails here even if its name is right.
  const QString tile1 = QStringLiteral("%1 Screenshot 1").arg(int(QAccessible::ListItem));
  const QString tile2 = QStringLiteral("%1 Screenshot 2").arg(int(QAccessible::ListItem));
  EXPECT_TRUE(stops.contains(tile1)) << stops.join(" | ").toStdString();

  // The arrows frame the tiles, each told as the focus with its name.
  list.setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  // The log is cleared before the key, so the answer belongs to this key press and not to an
  // earlier one. The short wait lets the accessibility event come through.
  const auto arrow = [&](Qt::Key key) {
    log.clear();
    QTest::keyClick(&list, key);
    QTest::qWait(10);
    return log.lastFocusSpoken();
  };
  ASSERT_EQ(test::spokenFocus(), tile1);
  EXPECT_EQ(arrow(Qt::Key_Right), tile2);
  EXPECT_EQ(test::spokenFocus(), tile2);
  EXPECT_EQ(arrow(Qt::Key_Left), tile1);
  // Right, Left, Right leaves the frame on the second tile, the one just added. The Return, Space,
  // menu and Delete steps below all act on it.
  EXPECT_EQ(arrow(Qt::Key_Right), tile2);
  ASSERT_TRUE(log.lastFocus());
  EXPECT_TRUE(log.lastFocus()->state.focused);
  // Joined into one text and compared with an empty one, so that a failure prints the controls
  // that have no name.
  EXPECT_EQ(test::unnamedControls(page->view()).join("; ").toStdString(), "");

  // Return and Space open the framed tile: the one just added.
  QTest::keyClick(&list, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
  QTest::keyClick(&list, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 2; }));
  const auto* data = std::get_if<std::vector<std::uint8_t>>(&opened[1].userInfo.at(kScreenshotInfoKey));
  ASSERT_TRUE(data);
  const auto photo = PhotoWrapper::decode(*data);
  ASSERT_TRUE(photo && photo->image);
  EXPECT_EQ(photo->image->width, 90);
  // The window it opens holds the keyboard on the named picture; Escape closes it.
  {
    QPointer<AuxiliaryWindow> shown = openScreenshotWindow(opened[1]);
    ASSERT_TRUE(shown);
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    // section(' ', 1) drops the role number in front and keeps the name.
    EXPECT_EQ(test::spokenFocus().section(' ', 1).toStdString(), platform::strings::localized("title_screenshot"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    page->view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page->view()));
    EXPECT_EQ(QApplication::focusWidget(), &list) << "the keyboard is back on the tile";
  }

  // The menu key offers what the right click offers, over the framed tile.
  QStringList offered;
  // Must be set before the event is sent: showMenu stays inside QMenu::exec until the menu closes,
  // and this timer, running in the menu's own loop, reads the entries and closes it. Without it
  // the test would hang there.
  QTimer::singleShot(50, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (auto* action : menu->actions()) offered << action->text();
      menu->close();
    }
  });
  // The menu key as the window passes it on: a context menu event from the keyboard.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&list, &menuKey);
  QTest::qWait(100);
  EXPECT_EQ(offered.join(",").toStdString(),
            platform::strings::localized("common_inspect") + "," + platform::strings::localized("title_remove"));

  // Delete asks first, then removes the framed tile; the keyboard stays on the list, on
  // what now stands in the tile's place (here the add card), told as the focus.
  QTest::keyClick(&list, Qt::Key_Delete);
  auto* confirm = presentedAlert(*page);
  ASSERT_TRUE(confirm);
  // tapAction runs the button by its title, and the assertion fails if the alert offers no such
  // button.
  ASSERT_TRUE(confirm->tapAction(platform::strings::localized("common_delete")));
  ASSERT_TRUE(test::waitUntil([&] { return services.store->deleted.size() == 1; }));
  EXPECT_EQ(services.store->deleted[0].id, services.store->saved[0].id);
  // Cleared after the question has closed, so the focus read below was told because of the removal
  // and not by the alert. The list sent next stands in for the store, which doesn't drop the
  // record itself.
  log.clear();
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40))});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 2; }));
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &list; })) << "the keyboard is back on the list";
  QTest::qWait(20);
  const QString addCard = QStringLiteral("%1 %2").arg(int(QAccessible::ListItem)).arg(QString::fromStdString(platform::strings::localized("common_add_another")));
  EXPECT_EQ(test::spokenFocus(), addCard);
  EXPECT_EQ(log.lastFocusSpoken(), addCard);
  EXPECT_EQ(arrow(Qt::Key_Left), tile1);
  test::saveScreenshot(*page->view(), "key-screenshots-keys.png");

  // A tile that stays is renamed for its new place when one before it goes.
  services.store->list("K1").onNext({shot("a", "K1", solid(120, 80, 220, 120, 40)), shot("b", "K1", solid(60, 60, 10, 10, 200))});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 3; }));
  // b moves from place 2 to place 1 without being a new item, so its cell may be kept and not
  // configured again. The new name then depends on the page numbering the visible tiles after each
  // snapshot.
  services.store->list("K1").onNext({shot("b", "K1", solid(60, 60, 10, 10, 200))});
  ASSERT_TRUE(test::waitUntil([&] { return tiles() == 2; }));
  EXPECT_EQ(list.cellForItem({1, 0})->accessibleName().toStdString(), "Screenshot 1");
}

}  // namespace key_screenshots_tests
}  // namespace tavrine
