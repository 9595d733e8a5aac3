/*
 * Shows the picker adapter's state as widgets and sends the user's clicks back to it. A click
 * calls the adapter's chooseMethod(), toggle() or clear(); when the adapter fires its reload
 * relay, render() redraws everything from the adapter, which holds the choice. The widgets made in
 * loadView() must exist before setupViews() connects them and render() fills them. While render()
 * writes to the widgets, rendering_ keeps those changes from being read as clicks.
 */
#include "Tavrine/filters/screens/CriterionRecordPickerViewController.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

CriterionRecordPickerViewController::CriterionRecordPickerViewController(
    std::shared_ptr<CriterionRecordPickerAdapter> adapter, rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "CriterionRecordPickerViewController"),
      pickerAdapter(std::move(adapter)) {
  nonSpecializedAdapter = pickerAdapter;
}

void CriterionRecordPickerViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), scaledPoints(10));
  methodButtons = new QButtonGroup(root);
  methodButtons->setExclusive(true);
  auto* methods = new QVBoxLayout;
  for (std::size_t i = 0; i < pickerAdapter->methods.size(); ++i) {
    auto* button = new QRadioButton(QString::fromStdString(pickerAdapter->methodTitle(pickerAdapter->methods[i])), root);
    // The button's id is its index in the adapter's methods, which setupViews() and render() use
    // to get back to the method: id 1 is methods[1].
    methodButtons->addButton(button, static_cast<int>(i));
    methods->addWidget(button);
  }
  column->addLayout(methods);
  recordList = new QListWidget(root);
  recordList->setObjectName("criterionRecords");
  // The choice is shown by check boxes, so row highlighting is off and cannot be mistaken for it.
  recordList->setSelectionMode(QAbstractItemView::NoSelection);
  column->addWidget(recordList, 1);
  emptyNotice = new QLabel(QString::fromStdString(localized("title_no_selection")), root);
  emptyNotice->setForegroundRole(QPalette::PlaceholderText);
  emptyNotice->hide();
  column->addWidget(emptyNotice);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  clearButton = new QPushButton(QString::fromStdString(localized("common_clear")), root);
  buttons->addWidget(clearButton);
  column->addLayout(buttons);
  setView(root);
}

void CriterionRecordPickerViewController::setupViews() {
  std::weak_ptr<CriterionRecordPickerAdapter> weak = pickerAdapter;
  // idClicked follows a user's click and not setChecked(), so render() can set the buttons without
  // choosing a method again.
  QObject::connect(methodButtons, &QButtonGroup::idClicked, recordList, [weak](int id) {
    auto a = weak.lock();
    if (a && id >= 0 && id < static_cast<int>(a->methods.size())) a->chooseMethod(a->methods[static_cast<std::size_t>(id)]);
  });
  // A click anywhere on a row ticks it, as a space or the box itself does.
  QObject::connect(recordList, &QListWidget::itemChanged, recordList, [this](QListWidgetItem* item) {
    // itemChanged also fires for the flags, data and ticks that render() writes; without this test
    // a redraw would toggle records.
    if (rendering_ || !item) return;
    toggledByBox_ = item;
    pickerAdapter->toggle(item->data(Qt::UserRole).toString().toStdString());
  });
  // For a click on the box, Qt reports itemChanged before itemClicked, so the mark tells that the
  // tick is already done. A click on the name finds no mark, and setCheckState() below then runs
  // the handler above, which calls toggle() once.
  QObject::connect(recordList, &QListWidget::itemClicked, recordList, [this](QListWidgetItem* item) {
    const bool byBox = toggledByBox_ == item;
    toggledByBox_ = nullptr;
    if (rendering_ || !item || byBox || !(item->flags() & Qt::ItemIsEnabled)) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // setCheckState() has just set the mark again through itemChanged; left in place, it would
    // make the next click on this row be ignored.
    toggledByBox_ = nullptr;
  });
  QObject::connect(clearButton, &QPushButton::clicked, recordList, [this] { didSelectClear(nullptr); });
  // Draws the state the adapter already has, such as a preselected method, without waiting for its
  // first reload.
  render();
}

void CriterionRecordPickerViewController::render() {
  rendering_ = true;
  const auto& a = *pickerAdapter;
  for (std::size_t i = 0; i < a.methods.size(); ++i)
    if (auto* b = methodButtons->button(static_cast<int>(i))) {
      b->setChecked(a.methods[i] == a.method);
    }
  // An exclusive group refuses to uncheck its checked button, so the loop above cannot clear it
  // when the method is none. Exclusivity is lifted for that one change.
  if (a.method == FilteringMethod::none && methodButtons->checkedButton()) {
    methodButtons->setExclusive(false);
    methodButtons->checkedButton()->setChecked(false);
    methodButtons->setExclusive(true);
  }
  // Ids are compared in order, and only when the counts match, which keeps the index into records
  // in range. Rows a, b against records a, c differ at the second id and are rebuilt.
  bool sameRecords = recordList->count() == static_cast<int>(a.records.size());
  for (int i = 0; sameRecords && i < recordList->count(); ++i)
    sameRecords = recordList->item(i)->data(Qt::UserRole).toString().toStdString() == a.records[static_cast<std::size_t>(i)].id;
  // The same records are updated in place, so the keyboard's place in the list stays.
  if (!sameRecords) {
    recordList->clear();
    for (const auto& r : a.records) {
      auto* item = new QListWidgetItem(QString::fromStdString(r.name), recordList);
      item->setData(Qt::UserRole, QString::fromStdString(r.id));
    }
  }
  // Rows and records now match one to one, so row i is record i. setFlags() replaces the whole
  // set: without ItemIsEnabled a row is greyed and cannot be ticked, though its tick still shows.
  for (int i = 0; i < recordList->count(); ++i) {
    auto* item = recordList->item(i);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable;
    if (a.recordsEnabled()) flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(a.isSelected(a.records[static_cast<std::size_t>(i)].id) ? Qt::Checked : Qt::Unchecked);
  }
  emptyNotice->setVisible(a.records.empty());
  rendering_ = false;
}

void CriterionRecordPickerViewController::configureBindings() {
  BaseViewController::configureBindings();
  const auto main = rx::MainScheduler::instance();
  // The subscriptions live in this controller's own bag, so a strong pointer in their callbacks
  // would keep the controller alive through itself.
  auto weak = std::weak_ptr<CriterionRecordPickerViewController>(
      std::static_pointer_cast<CriterionRecordPickerViewController>(weakSelf().lock()));
  pickerAdapter->reloadRelay.asObservable().observeOn(main).subscribe([weak](bool) {
    if (auto self = weak.lock()) self->render();
  }).disposed(disposeBag);
  pickerAdapter->selectionRelay.asObservable().subscribe([weak](const EntityPayload& payload) {
    if (auto self = weak.lock(); self && self->selectionObserver) self->selectionObserver(payload);
  }).disposed(disposeBag);
  // Comes after both subscriptions because a publish relay replays nothing: a reload sent during
  // bind() would otherwise be missed.
  pickerAdapter->bind();
}

void CriterionRecordPickerViewController::didSelectClear(QObject*) { pickerAdapter->clear(); }

void CriterionRecordPickerViewController::viewWillDismiss() {
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  // Replacing the bag ends the subscriptions held in the old one, after the observer has been
  // told.
  pickerAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
