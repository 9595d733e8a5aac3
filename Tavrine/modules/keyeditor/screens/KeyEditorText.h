#pragma once
// What the key editor's text cells share: a text view that grows with its
// text instead of scrolling, the editor's attributed texts drawn into it with
// their marks and links, the reading direction of a language or a text, and
// the editor's named colours with their fallbacks. GUI thread only.

#include <QColor>
#include <QTextEdit>
#include <string>

#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

class GrowingTextView : public QTextEdit {
  Q_OBJECT
 public:
  explicit GrowingTextView(QWidget* parent = nullptr);
  // The height the text takes at the view's current width, at least minimumTextHeight.
  int fittedHeight() const;
  int minimumTextHeight = 0;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void focusEntered();
  void focusLeft();
  // A click on a link of the text; the view does not follow links itself.
  void linkClicked(const QString& href, const QRect& linkRect);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

// A plain panel with rounded corners in one colour (the background of a value row).
class RoundedRowView : public QWidget {
  Q_OBJECT
 public:
  explicit RoundedRowView(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Replaces the view's text with `text`, keeping the caret and selection where
// they were (clamped to the new length); emits no textChanged.
void setAttributedText(QTextEdit& view, const AttributedText& text);

// Whether a language is written right to left (from the locale's script).
bool isRightToLeftLocale(const std::string& localeId);

// A colour of the catalogue, else `fallback`.
QColor editorColor(const char* name, const QColor& fallback);
// The pale row background of values and descriptions (system palette based).
QColor valueRowBackground();

}  // namespace tavrine
