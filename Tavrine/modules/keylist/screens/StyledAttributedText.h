#pragma once
// An attributed text of the key models as rich text for a label: search
// marks, placeholder colours and term colours as backgrounds, links as
// links. Named colours resolve through the asset catalogue with their
// fallbacks. GUI thread only.

#include <QLabel>
#include <QString>
#include <QTextDocument>

#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

QString attributedTextHtml(const AttributedText& text);

// Rich text that ends in "…" where it does not fit: one line, or up to
// `setMaximumLines` wrapped lines; a plain QLabel cuts rich text off, or makes
// its layout as wide as the whole text. text() stays the whole text. Wrapped,
// it keeps the label's own word-wrapped size, at most that many lines tall.
class ElidingRichLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setMaximumLines(int lines);
  QSize minimumSizeHint() const override;
  // Whether the text is cut at the label's present width.
  bool isElided() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void layOut() const;
  mutable QTextDocument shown_;
  mutable QString laidOutText_;
  mutable int laidOutWidth_ = -1;
  mutable QFont laidOutFont_;
  mutable bool elided_ = false;
  int maximumLines_ = 1;
};

}  // namespace tavrine
