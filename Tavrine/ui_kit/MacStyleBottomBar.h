#pragma once
// The strip at the foot of a screen with primary, cancel and delete buttons and an
// info button at the trailing end.

#include <QPointer>
#include <QWidget>

class QPushButton;
class QToolButton;

namespace tavrine {

class MacStyleBottomBar : public QWidget {
  Q_OBJECT
 public:
  explicit MacStyleBottomBar(QWidget* parent = nullptr);
  QPointer<QPushButton> primaryButton, cancelButton, deleteButton;
  QPointer<QToolButton> leadingInfoButton, trailingInfoButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavrine
