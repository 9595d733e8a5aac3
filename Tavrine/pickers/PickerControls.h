#pragma once
// Small views the pickers and several screens share: the radio row of option lists,
// the key editor's page switch and the plain table screen. GUI thread.

#include <QPointer>
#include <memory>
#include <vector>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/PickerTable.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"

namespace tavrine {

// The radio row of the import and export option lists: the named-option and entity
// fills of the shared radio row.
class RadioButtonCCell2 : public RadioButtonCCell {
  Q_OBJECT
 public:
  using RadioButtonCCell::RadioButtonCCell;
};

class TavrineSegmentedControl : public QWidget {
  Q_OBJECT
 public:
  static TavrineSegmentedControl* loadFromNib();
  QPointer<SegmentedControl> segmentedControl;
  std::weak_ptr<UpdateKeyPageDelegate> delegate;

  // One image segment per page at the page's index; the first is selected.
  void configure(const std::vector<UpdateKeyPage>& pages);
  // The segment's image, else its title (or "not available").
  void configureSegment(const SegmentedControlConfig& config);
  Q_INVOKABLE void didChangeSegment();
  static const char* iconName(UpdateKeyPage page);

 private:
  explicit TavrineSegmentedControl(QWidget* parent = nullptr);
};

// A screen that is one table.
class GenericTableVC : public platform::ui::ViewController {
  Q_OBJECT
 public:
  QPointer<PickerTable> mainView;

 protected:
  void loadView() override;
};

}  // namespace tavrine
