#pragma once
// Telling the user a screen has nothing to show: the error card laid over a screen whose
// loading failed, with an optional action, and the row a list shows instead of its items.
// GUI thread.

#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class ErrorResultDelegate {
 public:
  virtual ~ErrorResultDelegate() = default;
  virtual void didTakeActionUponError() {}
};

class ErrorResultView : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorResultView(QWidget* parent = nullptr);
  QPointer<QLabel> errorImage;
  QPointer<TavrineLabel> errorTextLabel;
  QPointer<TavrineButton> errorActionButton;
  std::weak_ptr<ErrorResultDelegate> delegate;
  // No image name keeps the current image; no action title hides the button.
  void configure(const std::string& text, const std::optional<std::string>& imageName,
                 const std::optional<std::string>& actionTitle);
  Q_INVOKABLE void didClickOnActionButton();
};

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
