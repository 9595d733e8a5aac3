#pragma once
// The free-form entry of the milestone name cells, twin of SemanticVersioningView:
// one field for a code name and a foot note. The cells set the field's placeholder,
// text and editability, the foot note and the delegate; every edit hands the whole
// text on (an empty field as the empty text) and Return ends editing.

#include <QPointer>
#include <QWidget>

#include "Tavrine/shared/ui/SemanticVersioningView.h"

class QLabel;
class QLineEdit;

namespace tavrine {

class CodeNameVersioningView : public QWidget {
  Q_OBJECT
 public:
  explicit CodeNameVersioningView(QWidget* parent = nullptr);

  QPointer<QLineEdit> freeformText;
  QPointer<QLabel> footNote;
  VersionNameDelegate* delegate = nullptr;  // not owned; the cell outlives it

  void didProvideVersionInfo();
};

}  // namespace tavrine
