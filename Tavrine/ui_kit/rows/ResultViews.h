#pragma once
// Telling the user a screen has nothing to show: the row a list shows instead of its items
// (the error card laid over a screen whose loading failed is ErrorResultView).
// GUI thread.

#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/ErrorResultView.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class EmptyResultActionDelegate {
 public:
  virtual ~EmptyResultActionDelegate() = default;
  virtual void didSelectEmptyResultAction(EmptyResultAction action) = 0;
};

class EmptyResultCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> resultImage;
  QPointer<TavrineLabel> resultText;
  QPointer<TavrineButton> actionButton;
  std::optional<EmptyResultAction> action;
  std::weak_ptr<EmptyResultActionDelegate> delegate;
  void buildLayout();
  void configure(const EmptyResultViewModel& model, std::weak_ptr<EmptyResultActionDelegate> delegate = {});
  Q_INVOKABLE void didTapOnAction();
};

}  // namespace tavrine
