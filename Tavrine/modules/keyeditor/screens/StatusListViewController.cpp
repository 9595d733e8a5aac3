/*
 * Shows the translation statuses as a list with a clear button below it, and hands the chosen one
 * on as an EntityPayload. Row choices and the clear button go to the StatusListAdapter, whose two
 * streams come back on the main scheduler: one marks or unmarks rows, the other delivers the
 * choice and closes the screen. The snapshot is built once, during setup, from the adapter's list,
 * so that list has to be filled before the view is set up. The list handlers hold the adapter
 * weakly and the stream handlers hold the screen weakly, so an event that comes late does nothing.
 */
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"
#include "Tavrine/modules/keyeditor/adapters/StatusListAdapter.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {


}  // namespace

int StatusTableCell::rowHeight() {
  // Worked out at the first call and kept for the life of the process, so a later change of scale
  // does not alter the row height.
  static const int height = scaledPoints(40);
  return height;
}

void StatusTableCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  translationStatusImage = new QLabel(this);
  translationStatusImage->setFixedSize(18, 18);
  translationStatusTitle = new QLabel(this);
  translationStatusTitle->setObjectName("statusName");
  selectedStatus = new QLabel(QStringLiteral("\u2713"), this);
  selectedStatus->setObjectName("selectedStatus");
  selectedStatus->hide();
  row->addWidget(translationStatusImage);
  // The stretch gives the title all spare width, which keeps the check mark at the right edge.
  row->addWidget(translationStatusTitle, 1);
  row->addWidget(selectedStatus);
}

void StatusTableCell::configure(const StatefulTranslationStatus& model) {
  viewModel = model;
  // The dot is drawn at 18 to fill the label's fixed 18 by 18. The palette's base colour is read
  // here, so a palette change shows at the next configure.
  translationStatusImage->setPixmap(statusDot(model.translationStatus.statusColor, 18, QApplication::palette().color(QPalette::Base)));
  translationStatusTitle->setText(QString::fromStdString(model.translationStatus.name));
  // A reused row may still carry the mark of the status it showed before, so the mark is set again
  // from the row's present selection.
  setMarked(isSelected());
}

// Needs buildLayout to have run, since that creates the label.
void StatusTableCell::setMarked(bool marked) { selectedStatus->setVisible(marked); }

StatusListViewController::StatusListViewController(rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<StatusListAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "StatusListViewController"), statusListAdapter(std::move(adapter)) {}

StatusListViewController::~StatusListViewController() = default;

void StatusListViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName("statusPicker");
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(0);
  mainView = new ui::CollectionView(root);
  mainView->setObjectName("statusList");
  mainView->setAccessibleName(QString::fromStdString(localized("title_statuses")));
  mainView->setFrameShape(QFrame::NoFrame);
  layout->addWidget(mainView, 1);
  // The desktop has no toolbar here: the value's status is removed from the picker itself.
  auto* clear = new QPushButton(QString::fromStdString(localized("common_clear")), root);
  clear->setObjectName("clearStatus");
  clear->setFlat(true);
  layout->addWidget(clear);
  // With root as the context object the connection ends when root is destroyed.
  connect(clear, &QPushButton::clicked, root, [this] { didSelectClear(this); });
  setView(root);
}

void StatusListViewController::setupViews() { configureTable(); }

// The cell kind, provider, layout and handlers are all set before the snapshot is applied, so the
// rows it brings in find them in place.
void StatusListViewController::configureTable() {
  ui::CollectionView& list = *mainView;
  list.registerCell("StatusTableCell", [] { return loadCellFromNib<StatusTableCell>(); });
  std::weak_ptr<StatusListAdapter> weak = statusListAdapter;
  // A row shows the status at its place in the adapter's list.
  list.setCellProvider(makeCellProvider(weak, [](const std::shared_ptr<StatusListAdapter>& a, ui::CollectionViewCell& cell,
                                                 const ui::AnyHashable& item, const CellPlace& place) {
    configureBoundCell(cell, item, cellBinding<StatusTableCell>([&](StatusTableCell& row) {
                         // A place past the end leaves the row unfilled: with two statuses, items
                         // 0 and 1 are configured and item 2 is skipped.
                         if (place.path.item < a->numberOfRows())
                           row.configure(a->availableTranslationStatus[static_cast<std::size_t>(place.path.item)]);
                       }));
  }));
  list.setLayoutProvider([](int, const ui::AnyHashable&) { return ui::SectionLayout::list(StatusTableCell::rowHeight()); });
  list.allowsSelection = true;
  list.allowsMultipleSelection = false;
  // A choice closes the picker: the arrows only move to a status, Return or Space chooses it.
  list.arrowsOnlyMove = true;
  list.didSelectItem = [weak](ui::IndexPath path) {
    if (auto a = weak.lock()) a->didSelectRow(path.item);
  };
  list.didDeselectItem = [weak](ui::IndexPath path) {
    if (auto a = weak.lock()) a->didDeselectRow(path.item);
  };
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  snapshot->appendSections({ui::AnyHashable(0)});
  std::vector<ui::AnyHashable> rows;
  // Rows are identified by status id but filled by position, so this order has to match the
  // adapter's list or a row would show another status than its id names.
  for (const auto& status : statusListAdapter->availableTranslationStatus) rows.emplace_back(status.id);
  snapshot->appendItems(rows, ui::AnyHashable(0));
  list.applySnapshot(snapshot);
}

void StatusListViewController::configureBindings() {
  // Not the base screen's bindings: this screen has none of its adapters.
  std::weak_ptr<StatusListViewController> weak = std::static_pointer_cast<StatusListViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  statusListAdapter->statusSelectionCompleteRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const StatusViewModel& status) {
        // The choice shows for a moment before the picker goes.
        QTimer::singleShot(200, qApp, [weak, status] {
          // The timer belongs to the application and not to the screen, so it can fire after the
          // picker has gone. The status was copied into the callback for the same reason.
          auto self = weak.lock();
          if (!self) return;
          // Delivery comes before closing, so the observer is called while the picker still
          // exists.
          self->deliverChosenStatus(status);
          self->closeView(self.get());
        });
      })
      .disposed(disposeBag);
  // The selection made before this screen subscribed is replayed here, which is how the current
  // status gets its mark when the picker opens.
  statusListAdapter->statusSelectionSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const CellSelection& selection) {
        auto self = weak.lock();
        if (!self || !self->mainView) return;
        // The list has a single section, 0, so just the item number is taken from the adapter's
        // path.
        const ui::IndexPath path{0, selection.indexPath.item};
        if (selection.selected) self->mainView->selectItem(path, false);
        else self->mainView->deselectItem(path);
        // A row may have no cell at the moment, and the cast then gives null. Such a row gets its
        // mark from configure once it is shown.
        if (auto* cell = dynamic_cast<StatusTableCell*>(self->mainView->cellForItem(path))) cell->setMarked(selection.selected);
      })
      .disposed(disposeBag);
}

// Goes the same way as a row choice: the adapter emits an empty status, which is delivered and
// closes the picker.
void StatusListViewController::didSelectClear(QObject*) { statusListAdapter->chooseNoStatus(); }

// Wraps one status as the payload's only item. After a clear that status has an empty id, which
// the receiver has to read as no status.
void StatusListViewController::deliverChosenStatus(const StatusViewModel& status) {
  EntityPayload payload;
  payload.data = {ui::AnyHashable(status)};
  payload.entityType = EntityType::translationStatus;
  payload.filteringMethod = FilteringMethod::none;
  payload.requester = statusRequester;
  payload.wizardStep = WizardStep::notAStep;
  payload.navigationIntent = NavigationIntent::notApplicable;
  payload.transactionMode = TransactionMode::createOrUpdate;
  payload.isEphemeralEntity = false;
  // With no observer set the choice is dropped, and the picker still closes.
  if (translationStatusSelectionObserver) translationStatusSelectionObserver(payload);
}

}  // namespace tavrine
