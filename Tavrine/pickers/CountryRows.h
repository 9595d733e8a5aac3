#pragma once
// The rows of country lists: flag, name (plain or with search matches), an
// optional separator and a check mark; a tap toggles the mark and reports the
// choice, or only reports the wish to change the list. The table and collection
// forms behave alike. Also the note row of pickers. GUI thread.

#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "Tavrine/pickers/PickerTable.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QLabel;

namespace tavrine {

// The flag of an alpha-2 code at 21 x 15 points, rounded: the module's own
// images first, then the flag package; a null image when neither has one.
QImage countryFlagImage(const std::string& alpha2Code);

// The widgets of a flag row, laid out in `cell`: flag, title, an optional
// trailing label, a hidden check mark, and a hidden separator under the line.
// The cell takes focus and draws no selection of its own.
struct FlagRowParts {
  QWidget* contentView;
  ImageView* flag;
  QLabel* title;
  QLabel* trailing;  // null unless asked for
  ImageView* checkmark;
  QWidget* separator;
};
FlagRowParts buildFlagRow(BaseTableViewCell& cell, int verticalMargin, bool withTrailingLabel);

// Shows `flag`, or the missing-flag image when it is null.
void showFlagOrPlaceholder(ImageView& view, const QImage& flag);

class CountryRow : public BaseTableViewCell, public SelectableCell, public PickerRow {
  Q_OBJECT
 public:
  explicit CountryRow(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<ImageView> selectedStatus;
  QPointer<ImageView> countryFlag;
  QPointer<QLabel> countryName;
  QPointer<QWidget> cellSeparator;
  std::optional<CountrySelectionViewModel> countrySelectionInfo;
  std::weak_ptr<SingleCountrySelectionDelegate> delegate;

  void configure(const CountrySelectionViewModel& model, std::weak_ptr<SingleCountrySelectionDelegate> delegate);
  void markAsSelected();
  void markAsNotSelected();
  void selectCell() override { markAsSelected(); }
  void deselectCell() override { markAsNotSelected(); }
  void prepareForReuse() override;
  void activate() override;

  Q_INVOKABLE void didTapOnThisCountry();
  Q_INVOKABLE void didTapOnAnyCountry();

 protected:
  // The focused row is drawn highlighted, so the keyboard's place is visible.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void awakeFromNib() override;
  enum class Tap { none, choose, modify } tap_ = Tap::none;
};

class CountryTCell : public CountryRow {
  Q_OBJECT
 public:
  using CountryRow::CountryRow;
};

class CountryCRow : public CountryRow {
  Q_OBJECT
 public:
  using CountryRow::CountryRow;
};

// A note under a list: the footer model's callout, centred, wrapped.
class FooterTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  explicit FooterTCell(QWidget* parent = nullptr);
  QPointer<QLabel> footerNote;
};

}  // namespace tavrine
