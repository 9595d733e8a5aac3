#pragma once
// The banner of wizard screens that counts the keys the current scope selects: the
// notice, a spinner while the count is pending, a highlight while the pointer is
// over it, a ring while it has the focus, and a click (mouse, or Return and Space when
// it has focus) that asks its delegate to show the keys. A screen reader hears it as a
// button named by the notice. GUI thread.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QColor;

namespace tavrine {

class ActivityIndicator;
class KeysInScopeViewDelegate;
class TavrineLabel;

class KeysInScopeView : public QWidget {
  Q_OBJECT
 public:
  explicit KeysInScopeView(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<TavrineLabel> scopeNotice;
  QPointer<ActivityIndicator> loadingIndicator;
  std::optional<QColor> newBackgroundColor;
  std::weak_ptr<KeysInScopeViewDelegate> delegate;

  void setScopeNotice(const std::string& text, bool loading);
  void didTapScopeNotice();
  void didHoverOverScopeNotice(bool began);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavrine
