#pragma once
// The bases of every cell of the program, and the rows built on them here: the action
// row, the header row with info and action buttons, and the prompt row. A cell built by
// its layout function ("from its nib") reports runningInMac.

#include <QPointer>
#include <QString>
#include <string>

#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "platform/ui/CollectionViewCell.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tavrine {

// What a screen reader calls an info button: what it informs about, so a row of them reads apart.
QString infoButtonName(std::string subject);
// What a screen reader calls a row's remove button: "Remove" and what the row shows, so rows read apart.
QString removeButtonName(const std::string& subject);

class BaseCollectionViewCell : public platform::ui::CollectionViewCell {
  Q_OBJECT
 public:
  using CollectionViewCell::CollectionViewCell;
  bool runningInMac = false;
  // Called once the cell's layout has been built.
  virtual void awakeFromNib() { runningInMac = true; }
  // Presses the cell's tap target, as a click on it does.
  bool pressByKeyboard() override;
};

// Table rows share the collection cell machinery.
class BaseTableViewCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  using BaseCollectionViewCell::BaseCollectionViewCell;
};

// A cell class built from its layout function, as loading it from its nib would
// (a cell that builds its layout in its constructor has no such function).
template <typename Cell>
Cell* loadCellFromNib() {
  auto* cell = new Cell;
  if constexpr (requires { cell->buildLayout(); }) cell->buildLayout();
  cell->awakeFromNib();
  return cell;
}

class ActionCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> actionIcon, actionTitle;
  QPointer<QWidget> rippleContainer;
  void buildLayout();
  void prepareForReuse() override;
};

class HeaderTCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> headerTitle;
  QPointer<QToolButton> infoButton;
  QPointer<QWidget> cellSeperator;
  QPointer<QPushButton> headerButton;
  std::weak_ptr<HeaderInfoDelegate> delegate;
  std::optional<HeaderWithTitleViewModel> viewModel;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const HeaderWithTitleViewModel& model, std::weak_ptr<HeaderInfoDelegate> delegate);
  Q_INVOKABLE void didTapOnInfoButton(QObject* sender = nullptr);
  Q_INVOKABLE void didTapOnHeaderButton(QObject* sender = nullptr);
};

}  // namespace tavrine
