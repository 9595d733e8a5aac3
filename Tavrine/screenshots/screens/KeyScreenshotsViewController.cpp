/*
 * Shows one key's screenshots as tiles with an add card, a drop area and a header, and turns what
 * the user does into calls on the adapter, which keeps the list and does the saving and deleting.
 * Snapshots come from the adapter through configureBindings into the collection view, whose
 * provider fills the cells. Clicks and keys go the other way: from a tile's handlers or from
 * Receivers to the adapter, which answers on its relays with a photo to open, a file to pick or a
 * removal to confirm. The bindings must be in place before the adapter loads, and after
 * viewWillDismiss no further snapshot is applied.
 */
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstring>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ImportableImageFile.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A QImage built on outside pixels neither copies nor owns them, so copy() is needed for the
// result to outlive the record's image. The row length is given as width * 4 because the buffer
// has no padding between rows. An empty image gives a null QImage.
QImage displayImage(const platform::images::RgbaImage& image) {
  if (image.isEmpty()) return {};
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

// Copies row by row because QImage decides its own row length, while RgbaImage is packed: a 64 x
// 48 picture becomes 48 rows of 256 bytes, 12288 in all. The alpha flag is read from the source,
// since the converted format has an alpha channel whatever came in.
platform::images::RgbaImage rgbaOf(const QImage& source) {
  const QImage converted = source.convertToFormat(QImage::Format_RGBA8888);
  platform::images::RgbaImage out;
  out.width = converted.width();
  out.height = converted.height();
  out.hasAlphaChannel = source.hasAlphaChannel();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width * 4, converted.constScanLine(y),
                static_cast<std::size_t>(out.width) * 4);
  return out;
}

}  // namespace

// ---- the tile

void ScreenshotCell::buildLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  cardBackground = new QFrame(this);
  cardBackground->setObjectName("cardBackground");
  static_cast<QFrame*>(cardBackground.data())->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(cardBackground);
  inner->setContentsMargins(4, 4, 4, 4);
  screenshot = new QLabel(cardBackground);
  screenshot->setObjectName("screenshot");
  screenshot->setAlignment(Qt::AlignCenter);
  inner->addWidget(screenshot);
  layout->addWidget(cardBackground);
  setCursor(Qt::PointingHandCursor);
}

// May run again on a cell that showed another screenshot, so it sets everything that depends on
// the record. position counts from 1.
void ScreenshotCell::configure(const ScreenshotViewModel& model, bool removable, int position) {
  viewModel = model;
  canRemove = removable;
  setPosition(position);
  // The 20 is what the margins in buildLayout take from the tile's width: 6 + 6 outside and 4 + 4
  // inside. If 180 points scale to 180 pixels the picture gets a square of 160, and a 120 x 80
  // photo is drawn 160 x 106 with its shape kept.
  const int side = scaledPoints(180) - 20;
  const auto image = screenshotImage(model);
  // Without an image an empty pixmap is set, so that a reused cell doesn't go on showing the last
  // photo.
  screenshot->setPixmap(image ? QPixmap::fromImage(displayImage(*image).scaled(side, side, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation))
                              : QPixmap());
  setToolTip(qs(localized("common_inspect")));
}

// Kept apart from configure because a tile's place can change while its record stays the same; the
// page calls this after each snapshot.
void ScreenshotCell::setPosition(int position) {
  // The record keeps no file name: the tile is named by its place, as it stands.
  const QString name = qs(localized("title_screenshot")) + QLatin1Char(' ') + QString::number(position);
  setAccessibleName(name);
  screenshot->setAccessibleName(name);
}

// The one way to open a tile, shared by the click, the menu and the keyboard. It does nothing
// until the cell has both a record and a handler.
void ScreenshotCell::requestViewing() {
  if (viewModel && onView) onView(*viewModel, this);
}

// canRemove is tested here as well as in the menu, because the Delete key comes straight to this
// method and would get past a check made in the menu alone.
void ScreenshotCell::requestRemoval() {
  if (viewModel && canRemove && onRemove) onRemove(*viewModel);
}

// A press that is dragged off the tile and let go outside doesn't open it. Other buttons are left
// out, so a right click brings up the menu without opening the photo.
void ScreenshotCell::mouseReleaseEvent(QMouseEvent* event) {
  BaseCollectionViewCell::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) requestViewing();
}

void ScreenshotCell::contextMenuEvent(QContextMenuEvent* event) { showMenu(event->globalPos()); }

// exec doesn't return until the menu closes, so the menu can live on the stack. A chosen entry
// runs its handler before this method ends.
void ScreenshotCell::showMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.setObjectName("standard edit or delete menu");
  menu.addAction(qs(localized("common_inspect")), this, [this] { requestViewing(); });
  if (canRemove) menu.addAction(qs(localized("title_remove")), this, [this] { requestRemoval(); });
  menu.exec(globalPos);
}

// ---- the page

// The drop area, the add card and the header answer through these.
class KeyScreenshotsViewController::Receivers : public ImageFileReceivingDelegate,
                                                 public AddAnotherDelegate,
                                                 public HeaderInfoDelegate {
 public:
  // Holds the adapter weakly, so a cell that still has this delegate can't keep the adapter alive.
  // Once the adapter is gone the calls do nothing.
  explicit Receivers(std::weak_ptr<KeyScreenshotsAdapter> adapter) : adapter_(std::move(adapter)) {}
  void didReceiveImageFile(const QImage& image) override {
    // A null QImage stops here; otherwise the adapter would be asked to save a picture of 0 x 0.
    if (auto a = adapter_.lock(); a && !image.isNull()) a->didReceiveImage(rgbaOf(image));
  }
  void didRequestToAddAnother(EntityType type, const std::optional<ui::IndexPath>&, QWidget*) override {
    if (auto a = adapter_.lock()) a->didRequestToAddAnother(type);
  }
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override {
    if (auto a = adapter_.lock()) a->didTapInfoButton(header);
  }
  void didTapOnSectionButton(int) override {}

 private:
  std::weak_ptr<KeyScreenshotsAdapter> adapter_;
};

namespace {

// A tile numbered by its place, editable while the key is; the add card, the drop
// area and the header answer through the screen's receivers.
template <class Receivers>
void bindScreenshotsCell(const std::shared_ptr<KeyScreenshotsAdapter>& me, ui::CollectionViewCell& cell,
                         const ui::AnyHashable& item, ui::IndexPath path, const std::shared_ptr<Receivers>& receivers) {
  // The handlers stored in a tile live on after this call, so they take the weak pointer. The
  // lambdas given to cellBinding use me and path by reference and are meant for this call alone.
  std::weak_ptr<KeyScreenshotsAdapter> weak = me;
  // Serves both cards: the model for the first screenshot and the one for a further screenshot are
  // each turned into an AddEntityViewModel for the same cell.
  auto addCard = [&](MiniAddAnotherCell& c, const auto& m) {
    c.configure(AddEntityViewModel(m), delegateOf<AddAnotherDelegate>(receivers));
  };
  configureBoundCell(
      cell, item,
      cellBinding<ScreenshotCell, ScreenshotViewModel>([&](ScreenshotCell& c, const ScreenshotViewModel& shot) {
        // Items count from 0 and names from 1, so the tile at item 0 is heard as "Screenshot 1".
        // Whether it can be removed is read when the cell is filled.
        c.configure(shot, me->keyInteractionStatus() == UserInteractionStatus::interactionEnabled, path.item + 1);
        // The adapter gets the tile as an opaque pointer to a QPointer. It needs no Qt type for
        // that, and the QPointer turns null if the tile is deleted in the meantime.
        c.onView = [weak](const ScreenshotViewModel& s, ScreenshotCell* tile) {
          if (auto a = weak.lock())
            a->didSelectScreenshot(s, std::shared_ptr<const void>(std::make_shared<QPointer<ScreenshotCell>>(tile)));
        };
        c.onRemove = [weak](const ScreenshotViewModel& s) {
          if (auto a = weak.lock()) a->didRequestToRemove(s);
        };
      }),
      cellBinding<MiniAddAnotherCell, AddAnotherViewModel>(addCard),
      cellBinding<MiniAddAnotherCell, CreateNewViewModel>(addCard),
      cellBinding<DragAndDropCell, DragAndDropViewModel>([&](DragAndDropCell& c, const DragAndDropViewModel& m) {
        c.configure(m, delegateOf<ImageFileReceivingDelegate>(receivers));
      }),
      cellBinding<HeaderCCell, HeaderWithTitleViewModel>([&](HeaderCCell& c, const HeaderWithTitleViewModel& m) {
        c.configure(m, delegateOf<HeaderInfoDelegate>(receivers));
      }));
}

}  // namespace

// receivers_ is built from the member keyScreenshotsAdapter, because the parameter has been moved
// from by then. Members are set up in the order the class declares them, so the adapter has to be
// declared before receivers_.
KeyScreenshotsViewController::KeyScreenshotsViewController(rx::SchedulerPtr genericScheduler,
                                                           std::shared_ptr<KeyScreenshotsAdapter> adapter,
                                                           std::shared_ptr<const ImageFileTypeIdentifier> types)
    : BaseViewController(std::move(genericScheduler), "GenericCollectionVC"),
      keyScreenshotsAdapter(std::move(adapter)),
      imageFileTypeIdentifier(std::move(types)),
      receivers_(std::make_shared<Receivers>(keyScreenshotsAdapter)) {
  nonSpecializedAdapter = keyScreenshotsAdapter;
}

KeyScreenshotsViewController::~KeyScreenshotsViewController() = default;

void KeyScreenshotsViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName("keyScreenshots");
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainCollectionView = new ui::CollectionView(root);
  mainCollectionView->setObjectName("screenshotsCollection");
  mainCollectionView->setAccessibleName(QString::fromStdString(localized("title_screenshots")));
  mainCollectionView->setFrameShape(QFrame::NoFrame);
  layout->addWidget(mainCollectionView);
  setView(root);
}

void KeyScreenshotsViewController::setupViews() { configureCollectionView(); }

void KeyScreenshotsViewController::configureCollectionView() {
  ui::CollectionView& view = *mainCollectionView;
  view.registerCell("MiniAddAnotherCell", [] { return loadCellFromNib<MiniAddAnotherCell>(); });
  view.registerCell("ScreenshotCell", [] { return loadCellFromNib<ScreenshotCell>(); });
  view.registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  view.registerCell("DragAndDropCell", [] { return loadCellFromNib<DragAndDropCell>(); });
  // The layout depends on the section number alone, so the enum's values must match the order of
  // the sections in the adapter's snapshot.
  view.setLayoutProvider([](int section, const ui::AnyHashable&) {
    switch (static_cast<KeyScreenshotsSection>(section)) {
      case KeyScreenshotsSection::screenshotsTitle: {
        auto l = ui::SectionLayout::list(scaledPoints(45));
        l.contentInsets = {15, 15, 15, 15};
        return l;
      }
      case KeyScreenshotsSection::screenshots: {
        auto l = ui::SectionLayout::tiles(scaledPoints(180), scaledPoints(180), 0);
        l.contentInsets = {0, 15, 0, 15};
        return l;
      }
      // Leaves the switch for the layout below it, which a section number without a case would get
      // too.
      case KeyScreenshotsSection::dragAndDropArea: break;
    }
    auto l = ui::SectionLayout::list(scaledPoints(150));
    l.contentInsets = {0, 15, scaledPoints(150), 15};
    l.maxItemWidth = 600;
    return l;
  });
  // A tile opens from its own mouse release, so the view needs no selection for that.
  view.allowsSelection = false;
  // The view keeps the provider for as long as it lives. With strong pointers it would hold the
  // adapter and the receivers past the controller's end.
  std::weak_ptr<KeyScreenshotsAdapter> weakAdapter = keyScreenshotsAdapter;
  std::weak_ptr<Receivers> receivers = receivers_;
  view.setCellProvider(makeCellProvider(
      weakAdapter, [receivers](const std::shared_ptr<KeyScreenshotsAdapter>& me, ui::CollectionViewCell& cell,
                               const ui::AnyHashable& item, const CellPlace& place) {
        bindScreenshotsCell(me, cell, item, place.path, receivers.lock());
      },
      CellItem::drawn));
  // The arrows walk the tiles and the add card (the header and the drop area have
  // buttons of their own); Return, Space or a double click opens a tile, the add card picks a file.
  view.arrowsOnlyMove = true;
  // True means the arrows pass over the item: the sections of the header and the drop area are
  // skipped, while the tiles and the add card are not.
  view.keyboardSkips = [](ui::IndexPath path) {
    return path.section != static_cast<int>(KeyScreenshotsSection::screenshots);
  };
  // cellForItem may give null, and both branches allow for it. A cell that isn't a tile, here the
  // add card, is pressed as if its button had been used.
  view.didActivateItem = [this](ui::IndexPath path) {
    auto* cell = mainCollectionView->cellForItem(path);
    if (auto* tile = dynamic_cast<ScreenshotCell*>(cell)) tile->requestViewing();
    else if (cell) cell->pressByKeyboard();
  };
  // Paths that don't lead to a tile are passed over, so Delete on the add card does nothing. A
  // tile just asks for its removal; the deletion waits for the confirmation.
  view.deleteRequested = [this](const std::vector<ui::IndexPath>& paths) {
    for (const auto& path : paths)
      if (auto* tile = dynamic_cast<ScreenshotCell*>(mainCollectionView->cellForItem(path))) tile->requestRemoval();
  };
  view.contextMenuRequested = [this](ui::IndexPath path, QPoint at) {
    if (auto* tile = dynamic_cast<ScreenshotCell*>(mainCollectionView->cellForItem(path))) tile->showMenu(at);
  };
}

// The cast needs weakSelf() to point to a live object, so the controller must be owned by a
// shared_ptr when this runs. The bindings hold it weakly and end with disposeBag.
void KeyScreenshotsViewController::configureBindings() {
  std::weak_ptr<KeyScreenshotsViewController> weak =
      std::static_pointer_cast<KeyScreenshotsViewController>(weakSelf().lock());
  using Self = KeyScreenshotsViewController;
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *keyScreenshotsAdapter;
  // The relay can also hold no selection, which is skipped; otherwise clearing it would try to
  // open a photo that isn't there.
  on(adapter.screenshotSelection, [](Self& self, const std::optional<ActiveScreenshotInfo>& info) {
    if (info) self.openScreenshot(*info);
  });
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& error) { showErrorAlert(self, error); });
  on(adapter.infoAlert, [](Self& self, const InfoAlert& alert) { showInfoAlert(self, alert); });
  on(adapter.loadingRelay, [](Self& self, const LoadingMessage& message) { self.showLoadingMessage(message); });
  on(adapter.addAnotherEntityRelay, [](Self& self, EntityType type) {
    if (type == EntityType::screenshot) self.presentImagePicker();
  });
  // Read once, here. An observer set after this point is never subscribed, so the owner has to set
  // it before the bindings are made.
  if (numberOfScreenshotsObserver) {
    auto observer = numberOfScreenshotsObserver;
    adapter.numberOfScreenshotsRelay.asObservable()
        .observeOn(genericScheduler)
        .subscribe([observer](const KeyAndScreenshotCount& count) { observer(count); })
        .disposed(disposeBag);
  }
  on(adapter.deleteScreenshotAlert, [](Self& self, const ScreenshotViewModel& s) { self.confirmScreenshotDeletion(s); });
  on(adapter.snapshotRelay, [](Self& self, const std::pair<std::shared_ptr<const ui::DiffableSnapshot>, bool>& update) {
    // Snapshots already queued on the main thread can still arrive after the page was dismissed,
    // and they are dropped here.
    if (!self.mainCollectionView || self.dismissed_) return;
    self.mainCollectionView->applySnapshot(update.first);
    // A tile that stays keeps its cell: one before it added or removed moves its place.
    for (const auto& path : self.mainCollectionView->indexPathsForVisibleItems())
      if (auto* tile = dynamic_cast<ScreenshotCell*>(self.mainCollectionView->cellForItem(path)))
        tile->setPosition(path.item + 1);
  });
  on(connectedViewDismissedSubject, [](Self& self, const ScreenRef&) {
    if (auto* nav = self.navigationController()) {
      nav->setNavigationBarHidden(true, false);
      nav->setToolbarHidden(true, false);
    }
  });
  // Comes last so that whatever the adapter sends while loading finds its subscriber in place.
  adapter.load();
}

// The picker may answer after the page has closed, so its callback holds the controller weakly and
// drops the paths if it is gone.
void KeyScreenshotsViewController::presentImagePicker() {
  ui::FilePickerRequest request;
  request.title = localized("title_screenshots");
  request.allowedExtensions = {"png", "jpg", "jpeg", "jp2", "jpx", "svg", "pdf"};
  std::weak_ptr<KeyScreenshotsViewController> weak =
      std::static_pointer_cast<KeyScreenshotsViewController>(weakSelf().lock());
  ui::FilePicker::present(view(), request, [weak](const std::vector<std::string>& paths) {
    if (auto self = weak.lock()) self->handlePickedDocuments(paths);
  });
}

// An empty list means nothing was picked, and it ends here without an alert. Just the first path
// is used. An unsupported kind is refused before the adapter hears of the file, so no loading
// message appears for it.
void KeyScreenshotsViewController::handlePickedDocuments(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::filesystem::path file(paths.front());
  const ImportableImageUti kind = importableImageKind(file);
  if (kind == ImportableImageUti::unsupported) {
    showAlert(*this, localized("common_error"), localized("unsupported_image_file"), localized("common_ok"));
    return;
  }
  keyScreenshotsAdapter->addScreenshotFromUrlRelay.accept({file, kind});
}

void KeyScreenshotsViewController::openScreenshot(const ActiveScreenshotInfo& info) {
  const auto activity = viewScreenshotActivity(info);
  // A handler set by the owner replaces the router entirely; the tests use this to catch the
  // activity without opening a window.
  if (openScreenshotScene) openScreenshotScene(activity);
  else SceneRouter::requestSceneSessionActivation(activity);
  // The window shows the photo from here on; the page keeps no viewer open.
  keyScreenshotsAdapter->didDismissViewer();
}

// The record is copied into the action, because the reference may no longer hold when the user
// answers. The adapter is held weakly and is called from the delete action alone, so closing the
// question changes nothing.
void KeyScreenshotsViewController::confirmScreenshotDeletion(const ScreenshotViewModel& screenshot) {
  const std::string message =
      platform::strings::localizedFormat("confirm_delete_entity_description", {localized("title_screenshot")});
  std::weak_ptr<KeyScreenshotsAdapter> adapter = keyScreenshotsAdapter;
  showDeleteConfirmation(*this, message, [adapter, screenshot](const ui::AlertAction&) {
    if (auto a = adapter.lock()) a->deleteScreenshot(screenshot);
  });
}

// A second call returns at once, so the observer hears of the dismissal one time and the adapter
// is torn down once. The flag is set before the observer runs, which also stops a call that comes
// back in from there.
void KeyScreenshotsViewController::viewWillDismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  keyScreenshotsAdapter->tearDown();
}

// The split view's change can alter the width, and with it how many tiles fit in a row, so the
// layout is worked out anew. The null check covers a call that comes before the view is loaded.
void KeyScreenshotsViewController::didCollapseSplitView() {
  if (mainCollectionView) mainCollectionView->invalidateLayout();
}
void KeyScreenshotsViewController::didExpandSplitView() {
  if (mainCollectionView) mainCollectionView->invalidateLayout();
}

}  // namespace tavrine
