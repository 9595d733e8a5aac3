#pragma once
// Option rows of multi- and single-choice lists: the card with a check box, its view
// twin, the radio rows of generic options and of records to pick, and the line naming
// a service every order includes. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/shared/StatefulCapitalizationOption.h"
#include "Tavrine/shared/coded/OrderAddon.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/ui/SectionLayout.h"

namespace platform::ui {
class CollectionView;
}

namespace tavrine {

class OptionWCheckmarkCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  QPointer<ImageView> checkmark;
  QPointer<TavrineLabel> optionLabel;
  QPointer<TavrineButton> infoButton;
  QPointer<TavrineView> cardBackground;
  std::optional<SelectableOptionViewModel> viewModel1;
  std::optional<StatefulOrderAddon> viewModel4;
  std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate;
  bool isCellSelected = false;
  // One option of several that exclude each other: a radio mark, not a check box.
  bool singleChoice = false;
  // The width of the add-ons list's cards in a regular or compact window.
  static int preferredWidth(bool horizontallyRegular);

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  virtual void configure(const SelectableOptionViewModel& model,
                         std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate);
  // An order add-on: its title and check box from its state; the info button stays as it was.
  virtual void configure(const StatefulOrderAddon& addon, std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate);
  void selectCell() override;
  void deselectCell() override;
  // Toggles and reports once for each kind of option the cell holds.
  Q_INVOKABLE void didClickOnOption();
  Q_INVOKABLE void didClickOnLearnMore();
  // The card heard as a check box (a radio button for a single choice), ticked as shown.
  void showTickTold();

 public:
  // A card that cannot be changed is still a Tab stop, heard ticked or not; a press changes nothing.
  bool reachedWhenReadOnly = false;
};

// An order add-on as an option: its stored number as id, its title and description.
IdentifiableOptionWithName orderAddonOption(OrderAddon addon);

// The card of OptionWCheckmarkCell as a view of its own.
class OptionWCheckmarkView : public QWidget {
  Q_OBJECT
 public:
  explicit OptionWCheckmarkView(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<ImageView> checkmark;
  QPointer<TavrineLabel> optionLabel;
  QPointer<TavrineButton> infoButton;
  std::optional<SelectableOptionViewModel> viewModel;
  std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate;
  bool isSelected = false;
  // Name, check box and info button from the model; the model is stored.
  void setViewModel(const SelectableOptionViewModel& model);
  Q_INVOKABLE void didClickOnOption();
  Q_INVOKABLE void didClickOnLearnMore();
};

class RadioButtonCCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  QPointer<ImageView> radioButton;
  QPointer<TavrineLabel> optionLabel;
  QPointer<QWidget> cellSeperator;
  QPointer<TavrineView> clickableArea;
  std::weak_ptr<EntitySelectionDelegate> entitySelectionDelegate;
  std::weak_ptr<IdentifiableOptionWithNameDelegate> identifiableOptionWithNameDelegate;
  std::optional<SelectableEntityViewModel> singleSelectionEntityViewModel;
  // What a tap on a row filled by `configureTappable` does after selecting it.
  std::function<void()> tapAction;
  std::optional<StatefulCapitalizationOption> statefulCapitalizationOption;
  std::optional<SelectableOptionViewModel> selectableOptionViewModel;
  bool isRadioButtonSelected = false;

  void buildLayout();
  void prepareForReuse() override;
  virtual void configure(const SelectableOptionViewModel& model,
                         std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate);
  // A capitalisation choice: its title; a tap while interaction is allowed picks it.
  virtual void configure(const StatefulCapitalizationOption& option,
                         std::weak_ptr<IdentifiableOptionWithNameDelegate> delegate);
  // A row of a subsystem's own kind: its text, radio and separator; while `allowsSelection`,
  // a tap selects it and runs `onTap`.
  void configureTappable(const std::string& text, bool isSelected, bool showsSeparator, bool allowsSelection,
                         std::function<void()> onTap);
  // A record row, filled as the table twin fills it; a tap always marks it selected.
  virtual void configure(const SelectableEntityViewModel& model, std::weak_ptr<EntitySelectionDelegate> delegate);
  void selectCell() override;
  void deselectCell() override;
  Q_INVOKABLE void didSelectEnumAsDataSource();
  Q_INVOKABLE void didSelectEntity();
  Q_INVOKABLE void didTapRow();

 private:
  // The radio as seen and as heard, on the row and on its clickable part.
  void markChoice(bool selected);
};

// Tiles of a section grow to its widest option text (room for the radio beside it), and
// shrink to the view's width.
void widenTilesToText(platform::ui::SectionLayout& layout, const platform::ui::CollectionView& view, int count,
                      const std::function<std::string(int)>& textOfItem);
// Shows `sections` sections of `countOf(section)` rows each (items named "section/item"),
// drawing the rows of the `reload` sections again; with no section named, all rows are
// drawn again.
void applyRowCounts(platform::ui::CollectionView& view, int sections, const std::function<int(int)>& countOf,
                    const std::vector<int>& reload);

class RadioButtonTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<ImageView> radioButton;
  QPointer<TavrineLabel> optionLabel;
  QPointer<QWidget> cellSeperator;
  QPointer<QWidget> contentView;
  std::weak_ptr<EntitySelectionDelegate> delegate;
  std::optional<SelectableEntityViewModel> viewModel;
  bool isRadioButtonSelected = false;

  void buildLayout();
  void prepareForReuse() override;
  void configure(const SelectableEntityViewModel& model, std::weak_ptr<EntitySelectionDelegate> delegate);
  // Shows the mark (seen and heard) without reporting it.
  void showSelected(bool selected);
  // Toggles, then reports the record as a role.
  Q_INVOKABLE void didSelectEntity();
};

class IncludedOptionCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> optionTitle;
  void buildLayout();
  void awakeFromNib() override;
};

}  // namespace tavrine
