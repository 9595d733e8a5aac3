#pragma once
// A label whose text holds links (<a href>): each link is a Tab stop of its own,
// shown as the label's selection while it has the keyboard, opened by Return (and
// by a click), and told to a screen reader as a link named by its text (the whole
// sentence is the link's description). Qt's own label stops on it by Tab without
// selecting a link, tells only "label", and cannot be left by Backtab when the
// text starts with a link. However the label gets the keyboard (Tab, a click beside
// or on a link, a screen reader), one link has it, told as the focus, so Return always
// opens something. A label without a link is no Tab stop. GUI thread.

#include <QString>
#include <vector>

#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

class LinkLabel : public TavrineLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(QWidget* parent = nullptr);
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

  // QLabel's, keeping the links' Tab stops in step with the text. The keyboard's
  // way through the links is the label's own: LinksAccessibleByKeyboard is dropped.
  void setText(const QString& text);
  void setTextFormat(Qt::TextFormat format);
  void setTextInteractionFlags(Qt::TextInteractionFlags flags);

  struct Link {
    int start = 0;   // in the label's plain text
    int length = 0;
    QString href;
    QString text;
  };
  std::vector<Link> links() const;
  // The link that has the keyboard (-1 when none).
  int currentLink() const { return current_; }
  // Opens the link that has the keyboard, as a click on it does; false when none.
  bool activateCurrentLink();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void makeCurrent(int index);
  void followText();
  int linkOf(const QString& href) const;
  int current_ = -1;
  // The link under the pointer (Qt tells it as the pointer moves), and the one a click opened.
  QString hovered_;
  QString clicked_;
};

}  // namespace tavrine
