#pragma once
// Rows whose value is picked elsewhere (a date, a language, a member, a country): a
// floating placeholder over the value, a chevron while nothing is chosen and a clear
// button once something is. A tap asks the delegate to open the picker; the text is
// never typed into. GUI thread.

#include <QLabel>
#include <QPointer>
#include <memory>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

// The clear button's tappable area: taps count only while a tap is attached.
class TappableView : public TavrineView {
  Q_OBJECT
 public:
  using TavrineView::TavrineView;
  bool hasTap() const { return tap_; }
  void setTap(bool on) { tap_ = on; }

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool tap_ = false;
};

class DropdownCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<FloatingLabelTextField> dropdownText;
  QPointer<QLabel> clearImage;
  QPointer<TappableView> clearButton;
  QPointer<QLabel> dropDownImage;
  std::weak_ptr<DropdownMenuDelegate> delegate;
  DropdownIntent dropdownIntent = DropdownIntent::selectLanguage;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const DropdownViewModel& model, std::weak_ptr<DropdownMenuDelegate> delegate = {});
  void setDropdownText(const QString& text);
  Q_INVOKABLE void didTapOnDropDownMenu();
  Q_INVOKABLE void didTapOnClear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The view that shows the value.
  virtual void showValue(const QString& text);
  virtual void setValueInteraction(bool enabled);
  QWidget* valueArea_ = nullptr;  // where a press opens the picker
};

class DropdownTCell : public DropdownCCell {
  Q_OBJECT
 public:
  DropdownTCell() { dropdownIntent = DropdownIntent::selectDate; }
  FloatingLabelTextField* dropdownTextField() const { return dropdownText; }
};

class DropdownWithTitleCell : public DropdownCCell {
  Q_OBJECT
 public:
  DropdownWithTitleCell() { dropdownIntent = DropdownIntent::selectDate; }
  QPointer<TavrineLabel> dropdownTitle;
  QPointer<TavrineLabel> dropdownLabel;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;

 protected:
  void showValue(const QString& text) override;
  void setValueInteraction(bool enabled) override;
};

}  // namespace tavrine
