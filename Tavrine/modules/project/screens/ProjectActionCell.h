#pragma once
// The card of a project action: its icon, its title and, under the title, what
// the action is for. GUI thread only.

#include <QPointer>

#include "Tavrine/ui_kit/BaseCells.h"

class QLabel;
class QPaintEvent;

namespace tavrine {

class ProjectActionCell : public ActionCell {
  Q_OBJECT
 public:
  // Hidden while it has no text.
  QPointer<QLabel> actionBody;
  void buildLayout();
  void prepareForReuse() override;
  void configure(const std::string& title, const std::string& body, const std::optional<std::string>& icon);
  // The height a card `width` wide needs to show its title and its whole description `body`.
  static int heightFor(const std::string& body, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavrine
