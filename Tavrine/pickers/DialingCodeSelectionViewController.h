#pragma once
// The dialing-code picker: a search field and the table of the device's region,
// its note and every region with its code. A tap hands the row to the opener
// (the last of several taps within 300 ms) and closes the picker. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/pickers/adapters/DialingCodeSelectionAdapter.h"
#include "Tavrine/pickers/PickerScreen.h"
#include "Tavrine/pickers/PickerTable.h"
#include "Tavrine/ui_kit/controls/Gestures.h"

class QLabel;

namespace tavrine {

class DialingCodeCell : public BaseTableViewCell, public PickerRow {
  Q_OBJECT
 public:
  explicit DialingCodeCell(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<ImageView> selectedStatus;
  QPointer<ImageView> countryFlag;
  QPointer<QLabel> countryName;
  QPointer<QLabel> countryDialingCode;
  QPointer<QWidget> cellSeparator;
  std::optional<DialingCodeSelectionViewModel> countryCodeSelectionInfo;
  std::weak_ptr<DialingCodeSelectionAdapter> delegate;

  void configure(const DialingCodeSelectionViewModel& row, std::weak_ptr<DialingCodeSelectionAdapter> delegate);
  void prepareForReuse() override;
  void activate() override { didTapOnThisCountry(); }
  Q_INVOKABLE void didTapOnThisCountry();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

class DialingCodeSelectionViewController : public BaseViewController {
  Q_OBJECT
 public:
  DialingCodeSelectionViewController(std::shared_ptr<DialingCodeSelectionAdapter> adapter,
                                     platform::rx::SchedulerPtr genericScheduler);

  PickerViews views;
  const std::shared_ptr<DialingCodeSelectionAdapter> countryCodeSelectionAdapter;
  std::function<void(const DialingCodeSelectionViewModel&)> countryCodeSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override {}

 protected:
  void loadView() override;
};

}  // namespace tavrine
