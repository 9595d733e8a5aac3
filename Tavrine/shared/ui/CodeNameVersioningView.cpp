/*
 * Stacks a text field over a smaller, wrapping foot note and passes each user edit to the
 * delegate.
 */
#include "Tavrine/shared/ui/CodeNameVersioningView.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrine {

CodeNameVersioningView::CodeNameVersioningView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  freeformText = new QLineEdit;
  freeformText->setObjectName(QStringLiteral("freeformText"));
  QLineEdit* field = freeformText;
  // textEdited fires for the user's edits but not for setText, so a cell can fill the field
  // without hearing its own text back.
  QObject::connect(field, &QLineEdit::textEdited, this, [this] { didProvideVersionInfo(); });
  column->addWidget(field);
  footNote = new QLabel;
  footNote->setObjectName(QStringLiteral("footNote"));
  footNote->setWordWrap(true);
  QFont small = footNote->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  footNote->setFont(small);
  column->addWidget(footNote);
}

void CodeNameVersioningView::didProvideVersionInfo() {
  // Without a delegate, or once the field is destroyed and its QPointer is null, edits are
  // dropped.
  if (!delegate || !freeformText) return;
  delegate->didProvideCodeName(freeformText->text().toStdString());
}

}  // namespace tavrine
