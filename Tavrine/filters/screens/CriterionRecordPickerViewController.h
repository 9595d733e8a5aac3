#pragma once
// A list criterion's editor beside the filter form: the methods as radio
// buttons, the project's records as a checklist, and Clear. Every change goes
// to `selectionObserver` at once. A thin renderer of
// CriterionRecordPickerAdapter; GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/filters/screens/CriterionRecordPicker.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavrine {

class CriterionRecordPickerViewController : public BaseViewController {
  Q_OBJECT
 public:
  CriterionRecordPickerViewController(std::shared_ptr<CriterionRecordPickerAdapter> adapter,
                                      platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<CriterionRecordPickerAdapter> pickerAdapter;
  std::function<void(const EntityPayload&)> selectionObserver;

  QPointer<QButtonGroup> methodButtons;
  QPointer<QListWidget> recordList;
  QPointer<QLabel> emptyNotice;
  QPointer<QPushButton> clearButton;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectClear(QObject* sender) override;

 protected:
  void loadView() override;

 private:
  void render();
  bool rendering_ = false;
  QListWidgetItem* toggledByBox_ = nullptr;
};

}  // namespace tavrine
