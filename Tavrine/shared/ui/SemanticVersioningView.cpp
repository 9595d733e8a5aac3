/*
 * Builds three line edits in a row above a smaller, wrapping foot note, and reports to the
 * delegate on each edit. Every field's signal leads to didProvideVersionInfo, which sends all
 * three texts, whichever one changed.
 */
#include "Tavrine/shared/ui/SemanticVersioningView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrine {

SemanticVersioningView::SemanticVersioningView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* fields = new QHBoxLayout;
  const char* names[] = {"majorTextField", "minorTextField", "patchTextField"};
  // Same order as the names: the loop pairs them by index.
  QPointer<QLineEdit>* outlets[] = {&majorTextField, &minorTextField, &patchTextField};
  for (int i = 0; i < 3; ++i) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(names[i]));
    // textEdited comes from the user's edits and not from setText, so a cell filling the fields
    // triggers no report.
    QObject::connect(field, &QLineEdit::textEdited, this, [this] { didProvideVersionInfo(); });
    fields->addWidget(field);
    *outlets[i] = field;
  }
  column->addLayout(fields);
  footNote = new QLabel;
  footNote->setObjectName(QStringLiteral("footNote"));
  footNote->setWordWrap(true);
  QFont small = footNote->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  footNote->setFont(small);
  column->addWidget(footNote);
}

void SemanticVersioningView::didProvideVersionInfo() {
  if (!delegate) return;
  delegate->didProvideSemanticVersion(majorTextField->text().toStdString(), minorTextField->text().toStdString(),
                                      patchTextField->text().toStdString());
}

}  // namespace tavrine
