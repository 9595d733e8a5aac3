#pragma once
// Cells of the project form that ui_kit does not have: the country card of
// the countries section and the required-attribute row. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/modules/project/ProjectFormRows.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"

class QLineEdit;
class QToolButton;

namespace tavrine {

class ImageView;
class TavrineLabel;

// A country chosen for the project: flag and name; removed through its
// context menu (or its remove button) while linked entities may be edited.
class CountryCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit CountryCCell(QWidget* parent = nullptr);

  QPointer<ImageView> countryFlag;
  QPointer<TavrineLabel> countryName;
  QPointer<QToolButton> removeButton;
  std::optional<TavrineCountry> viewModel;
  UiState uiState;
  std::weak_ptr<EntityInteractionDelegate2> delegate2;

  void configure(const TavrineCountry& country, const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
  void prepareForReuse() override;
  bool offersRemoveCommand() const;
  Q_INVOKABLE void didRequestToRemoveEntity();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// One required custom attribute: its key in a field, and a remove button.
class RequiredAttributesCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit RequiredAttributesCell(QWidget* parent = nullptr);

  QPointer<QLineEdit> keyField;
  QPointer<QToolButton> removeButton;
  std::optional<CustomAttributesViewModel> viewModel;
  std::weak_ptr<RequiredAttributesDelegate> delegate;

  void configure(const CustomAttributesViewModel& model, std::weak_ptr<RequiredAttributesDelegate> delegate);
  void prepareForReuse() override;
  Q_INVOKABLE void didTapRemove();
};

}  // namespace tavrine
