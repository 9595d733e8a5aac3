#pragma once
// The kit's buttons: state-coloured buttons (background, border and title colour follow
// enabled and highlighted, with hover highlighting or a soft shadow), the button with a
// prebuilt style that can show its image only, and the pop-up menu button. GUI thread.

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <optional>

#include "Tavrine/ui_kit/controls/StyledLayer.h"

class QLabel;
class QMenu;

namespace tavrine {

// Shared by the two state-coloured buttons.
class StateColoredButton : public QPushButton {
  Q_OBJECT
 public:
  explicit StateColoredButton(QWidget* parent = nullptr);

  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  QColor disabledBorderColor() const { return disabledBorderColor_; }
  void setDisabledBorderColor(const QColor& color);
  QColor normalBackgroundColor() const { return normalBackground_; }
  void setNormalBackgroundColor(const QColor& color);
  QColor disableBackgroundColor() const { return disabledBackground_; }
  void setDisableBackgroundColor(const QColor& color);
  QColor highlightedBackgroundColor() const { return highlightedBackground_; }
  void setHighlightedBackgroundColor(const QColor& color);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // What a hover recogniser reports: began or changed highlights, ended or cancelled
  // stops highlighting.
  enum class HoverState { began, changed, ended, cancelled, other };
  void hovering(HoverState state);

  const StyledLayer& layer() const { return layer_; }
  QColor titleColor() const { return titleColor_; }
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void applyCommonStyle();
  StyledLayer layer_;

 private:
  double borderWidth_ = 0;
  QColor borderColor_, disabledBorderColor_;
  QColor normalBackground_, disabledBackground_, highlightedBackground_;
  QColor textColor_;
  QColor titleColor_;
  double cornerRadius_ = 3;
  bool highlighted_ = false;
};

class TavrineButton : public StateColoredButton {
  Q_OBJECT
 public:
  explicit TavrineButton(QWidget* parent = nullptr);
  explicit TavrineButton(const QString& title, QWidget* parent = nullptr);
  bool isHoverable() const { return hoverGesture_ != nullptr; }
  void setHoverable(bool hoverable);
  QObject* hoverGesture() const { return hoverGesture_; }
  void applyStyle();

 private:
  QPointer<QObject> hoverGesture_;
};

// The Mac rows' twin: no hover recogniser of its own, an optional shadow.
class TavrineButtonMac : public StateColoredButton {
  Q_OBJECT
 public:
  explicit TavrineButtonMac(QWidget* parent = nullptr);
  bool hasShadows = false;
  void updateShadow();
  void applyStyle();
  void awakeFromNib() { applyStyle(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

enum class PrebuiltButtonStyle : int { standard = 0, prominent, bordered, plain, help, destructive, link, toolbar };

class TavrineButton2 : public QPushButton {
  Q_OBJECT
 public:
  explicit TavrineButton2(QWidget* parent = nullptr, int prebuiltStyle = 0);
  explicit TavrineButton2(const QString& title, QWidget* parent = nullptr);
  bool imageOnly() const { return imageOnly_; }
  void setImageOnly(bool imageOnly);
  int prebuiltStyle() const { return static_cast<int>(style_); }
  // Out of 0 to 7 stores the default; the look changes only through applyPrebuiltStyle.
  void setPrebuiltStyle(int raw);
  // The help look for the help style ("?" in a small grey circle); others keep theirs.
  void applyPrebuiltStyle();

 private:
  bool imageOnly_ = false;
  PrebuiltButtonStyle style_ = PrebuiltButtonStyle::standard;
};

// A title-less pop-up button with an indicator, 28 points high; its owner gives it a menu.
class MultiSelectButton : public QWidget {
  Q_OBJECT
 public:
  explicit MultiSelectButton(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<QToolButton> buttonWithoutTitle;
  QPointer<QLabel> multiSelectIndicator;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  void setMenu(QMenu* menu);

 private:
  bool enabled_ = true;
};

}  // namespace tavrine
