#pragma once
// The error card laid over a screen whose loading failed, with an optional action
// (a list screen offers "retry" when its query fails). Qt's own label and button.
// GUI thread.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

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
  QPointer<QLabel> errorTextLabel;
  QPointer<QPushButton> errorActionButton;
  std::weak_ptr<ErrorResultDelegate> delegate;
  // No image name keeps the current image; no action title hides the button.
  void configure(const std::string& text, const std::optional<std::string>& imageName,
                 const std::optional<std::string>& actionTitle);
  Q_INVOKABLE void didClickOnActionButton();
};

}  // namespace tavrine
