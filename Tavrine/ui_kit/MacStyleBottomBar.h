#pragma once
// The strip at the foot of a screen with primary, cancel and delete buttons and an
// info button at the trailing end.

#include <QPointer>
#include <QWidget>
#include <string>

class QPushButton;
class QToolButton;

namespace tavrine {

class MacStyleBottomBar : public QWidget {
  Q_OBJECT
 public:
  explicit MacStyleBottomBar(QWidget* parent = nullptr);
  QPointer<QPushButton> primaryButton, cancelButton, deleteButton, options1Button;
  QPointer<QToolButton> leadingInfoButton, trailingInfoButton;
  QPointer<QWidget> separatorLine;
  QPointer<QWidget> leadingButtonsContainer, trailingButtonsContainer;
  double separatorHeight = 0.5;  // points; drawn as one pixel
  // The width reported as intrinsic: 7700 until laid out, then the bar's own.
  double preferredMaxLayoutWidth = 7700;
  // Screens that hide the separator set this false with it.
  bool showsSeparator = true;
  QSize intrinsicContentSize() const;
  // The info (or help) button heard by what it is about, with the sentence it shows as its
  // description: "More information about <subject>".
  static void describeInfo(QToolButton* button, const std::string& subject, const std::string& sentence = {});

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tavrine
