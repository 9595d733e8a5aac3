#pragma once
// Choices between a few options: the two-choice radio controls of list headers and
// forms, the segmented choice rows, the all-or-none selector of multi-select lists and
// the multi-select reminder row. GUI thread.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/AllOrNoneActionDelegate.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/FilteringMethodDelegate.h"
#include "Tavrine/ui_kit/ThreeChoiceViewModel.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QBoxLayout;

namespace tavrine {

// One option of a radio control: a tappable area with a radio image and a title.
struct RadioOptionParts {
  QPointer<TavrineView> area;
  QPointer<TavrineLabel> label;
  QPointer<ImageView> radio;
};

// Two filtering methods of a filter criterion side by side, with a clear button.
class TwoChoiceRadioButton : public QWidget {
  Q_OBJECT
 public:
  explicit TwoChoiceRadioButton(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<TavrineView> option1;
  QPointer<TavrineLabel> option1Label;
  QPointer<ImageView> option1RadioButton;
  QPointer<TavrineView> option2;
  QPointer<TavrineLabel> option2Label;
  QPointer<ImageView> option2RadioButton;
  QPointer<TavrineLabel> multiSelectionReminder;
  QPointer<TavrineButton2> clearButton;
  FilteringMethod option1FilteringMethod = FilteringMethod::equals;
  FilteringMethod option2FilteringMethod = FilteringMethod::doesNotEqual;
  int selectedIndex = -1;
  std::weak_ptr<FilteringMethodDelegate> delegate;

  // The titles are the methods' localized titles, which the screen's filters know.
  virtual void setFilteringMethods(FilteringMethod first, const std::string& firstTitle, FilteringMethod second,
                                   const std::string& secondTitle);
  virtual void clearSelection();
  virtual void selectFirstOption();
  virtual void selectSecondOption();
  // Shows a method chosen earlier, reporting nothing.
  void showFilteringMethod(FilteringMethod method);
  Q_INVOKABLE void didSelectOption1();
  Q_INVOKABLE void didSelectOption2();
  Q_INVOKABLE void didClearSelections();
};

// Two options of a TwoChoiceViewModel, reporting to a MultiChoiceDelegate.
class TwoChoiceRadioButton2 : public QWidget {
  Q_OBJECT
 public:
  explicit TwoChoiceRadioButton2(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<TavrineView> option1;
  QPointer<TavrineLabel> option1Label;
  QPointer<ImageView> option1RadioButton;
  QPointer<TavrineView> option2;
  QPointer<TavrineLabel> option2Label;
  QPointer<ImageView> option2RadioButton;
  int selectedIndex = 0;
  std::weak_ptr<MultiChoiceDelegate> delegate;
  std::optional<TwoChoiceViewModel> viewModel;

  // Labels and selection from the model; the model is stored.
  void setViewModel(const TwoChoiceViewModel& model);
  virtual void selectFirstOption();
  virtual void selectSecondOption();
  Q_INVOKABLE void didSelectOption1();
  Q_INVOKABLE void didSelectOption2();
};

class TwoChoiceRadioButtonCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineView> option0;
  QPointer<TavrineLabel> option0Label;
  QPointer<ImageView> option0RadioButton;
  QPointer<TavrineView> option1;
  QPointer<TavrineLabel> option1Label;
  QPointer<ImageView> option1RadioButton;
  QPointer<TavrineLabel> multiSelectionReminder;
  std::weak_ptr<MultiChoiceDelegate> delegate;
  std::optional<platform::ui::AnyHashable> choice0Identifier;
  std::optional<platform::ui::AnyHashable> choice1Identifier;
  int selectedIndex = -1;
  int reminderLeadingSpace() const;

  void buildLayout();
  void awakeFromNib() override;
  void configure(const TwoChoiceViewModel& model, std::weak_ptr<MultiChoiceDelegate> delegate);
  virtual void selectFirstChoice();
  virtual void selectSecondChoice();
  virtual void clearSelection();
  // Shows the option whose identifier is the method; changes nothing for identifiers
  // that are not both methods. Reports nothing.
  virtual void selectChoice(FilteringMethod method);
  Q_INVOKABLE void didSelectOption0();
  Q_INVOKABLE void didSelectOption1();

 private:
  QPointer<QBoxLayout> reminderRow_;
};

// A titled segmented choice of two, three or any number of options.
class SegmentedControlCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QBoxLayout> mainContainer;
  QPointer<QWidget> segmentedControlContainer;
  QPointer<TavrineLabel> segmentedControlTitle;
  QPointer<TavrineButton> infoButton;
  QPointer<SegmentedControl> segmentedControl;
  std::weak_ptr<MultiChoiceDelegate> delegate;
  std::optional<TwoChoiceViewModel> viewModel1;
  std::optional<ThreeChoiceViewModel> viewModel2;
  std::optional<SegmentedChoiceViewModel> viewModel3;
  // Whether the row sits in a regular-width window (wider segments).
  bool horizontallyRegular = true;
  int segmentedControlMinWidth() const;

  void buildLayout();
  void awakeFromNib() override;
  virtual void configure(const TwoChoiceViewModel& model, ViewAlignment alignment,
                         std::weak_ptr<MultiChoiceDelegate> delegate);
  virtual void configure(const ThreeChoiceViewModel& model, ViewAlignment alignment,
                         std::weak_ptr<MultiChoiceDelegate> delegate);
  virtual void configure(const SegmentedChoiceViewModel& model, ViewAlignment alignment,
                         std::weak_ptr<MultiChoiceDelegate> delegate);
  virtual void updateMinimumWidth();
  Q_INVOKABLE void didChangeSegment();
  Q_INVOKABLE void didTapOnInfoButton();

 private:
  // The report for the selected segment, once per stored kind of model.
  void reportForStoredModels(void (MultiChoiceDelegate::*report)(int, const platform::ui::AnyHashable&), bool info);
  void setAlignment(ViewAlignment alignment);
  int minWidth_ = 0;
};

// A segment group that also shows the picked segment's footer text.
class SegmentedControlCCell2 : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> titleLabel;
  QPointer<TavrineButton> infoButton;
  QPointer<SegmentedControl> segmentedControl;
  QPointer<TavrineLabel> footerLabel;
  std::weak_ptr<ButtonGroupDelegate> delegate;
  std::optional<SegmentedChoiceViewModel> viewModel;

  void buildLayout();
  void awakeFromNib() override;
  // Title, info button, segments and selection from the model; the model is stored.
  void configure(const SegmentedChoiceViewModel& model, std::weak_ptr<ButtonGroupDelegate> delegate);
  Q_INVOKABLE void didChangeSegment();
  Q_INVOKABLE void didTapOnInfoButton();
};

class SegmentedControlTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<SegmentedControl> segmentedControl;
  std::weak_ptr<MultiChoiceDelegate> delegate;
  std::optional<TwoChoiceViewModel> viewModel;
  static int rowHeight();

  void buildLayout();
  void configure(const TwoChoiceViewModel& model, std::weak_ptr<MultiChoiceDelegate> delegate);
  Q_INVOKABLE void didChangeSegment();
};

// All or none as two segments, or one single button, with an instruction line.
class AllOrNoneCompoundButton2 : public QWidget {
  Q_OBJECT
 public:
  explicit AllOrNoneCompoundButton2(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<SegmentedControl> segmentedControl;
  QPointer<TavrineButton2> singleButton;
  QPointer<QWidget> buttonStack;
  QPointer<TavrineLabel> buttonStackInstructions;
  std::weak_ptr<AllOrNoneActionDelegate> delegate;
  double preferredMaxLayoutWidth = 10000;

  virtual void configure(const std::string& title, const std::optional<std::string>& secondTitle,
                         const std::optional<std::string>& instructions);
  virtual void setUpDefaultChoices();
  Q_INVOKABLE void segmentButtonValueChanged();
  Q_INVOKABLE void singleButtonClicked();
  // Its own last width, scaled, by 60 points scaled.
  QSize intrinsicContentSize() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class MultiSelectReminderCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> reminderLabel;
  void buildLayout();
  void awakeFromNib() override;
};

// The first character upper-cased and the rest lower-cased by the user's locale.
QString capitalized(const QString& text);

}  // namespace tavrine
