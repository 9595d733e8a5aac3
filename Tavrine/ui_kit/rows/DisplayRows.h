#pragma once
// Rows that show values without editing them: the labelled read-only value with a
// detail chevron or a copy button, its flexible-height twin, the display-only line
// with an info button, and the plain one-label table cell. GUI thread.

#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class ReadOnlyCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> formKey;
  QPointer<InteractableLabel> formValue;
  QPointer<TavrineButton> chevronIndicator;
  QPointer<TavrineButton> copyButton;
  std::weak_ptr<ReadOnlyInteractionDelegate> delegate;
  std::optional<ReadOnlyViewModel> viewModel;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const ReadOnlyViewModel& model, std::weak_ptr<ReadOnlyInteractionDelegate> delegate);
  int labelWidth() const;
  // A row tap only while the chevron shows.
  bool isTappable() const { return tappable_; }
  Q_INVOKABLE void didTapOnReadOnlyCell();
  Q_INVOKABLE void didClickToCopyInfo();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void clear();
  bool tappable_ = false;
};

class FlexibleReadOnlyCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> formKey;
  QPointer<TavrineLabel> formValue;
  QPointer<QLabel> chevronIndicator;
  std::weak_ptr<ReadOnlyInteractionDelegate> delegate;
  std::optional<ReadOnlyViewModel> viewModel;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  Q_INVOKABLE void didTapOnReadOnlyCell();

 private:
  void clear();
};

class DisplayOnlyCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> textViewTitle;
  QPointer<TavrineButton> infoButton;
  QPointer<QWidget> cellSeperator;
  std::weak_ptr<DisplayInfoDelegate> delegate;
  std::optional<DisplayOnlyViewModel> viewModel;
  int imageInset = 0;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const DisplayOnlyViewModel& model, std::weak_ptr<DisplayInfoDelegate> delegate);
  Q_INVOKABLE void didTapOnInfoButton();
};

class TavrineTextLabelCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> label;
  void buildLayout();
};

}  // namespace tavrine
