/*
 * Shows glossary terms as cards and edits one translation per row. The term card only fills the
 * parts of the shared card, while the translation row also listens to its text field: typing
 * passes through textDidChange(), which measures the text and reports it to the delegate with the
 * row it belongs to. A flag separates typing from text set by code, and the last measured height
 * is kept to tell whether an edit changed it.
 */
#include "Tavrine/translations/settings/screens/TermCells.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

TermCell::TermCell(QWidget* parent) : EntityCard(EntityType::term, parent) {
  cardImage->hide();
  translatabilityIndicator = new ImageView(cardBackground, scaledPoints(18));
  translatabilityIndicator->setImageName("icon_translatable");
  translatabilityIndicator->setToolTip(QStringLiteral("translatable"));
  multiPurposeButton->hide();
  titleRow->addWidget(translatabilityIndicator);
  cardSubtitle->setWordWrap(true);
}

void TermCell::configure(const TermViewModel& term, const UiState& state,
                         std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(term.name));
  cardSubtitle->setText(QString::fromStdString(term.description));
  cardSubtitle->show();
  translatabilityIndicator->setVisible(term.translatable);
  configureCard(platform::ui::AnyHashable(term), state, std::move(newDelegate));
  viewModel = term;
}

TermTranslationCell::TermTranslationCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(scaledPoints(4));
  languageLabel = new TavrineLabel(this);
  termTranslation = new QPlainTextEdit(this);
  // Tab moves on to the next field instead of typing a tab character into the translation.
  termTranslation->setTabChangesFocus(true);
  termTranslation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(languageLabel);
  column->addWidget(termTranslation, 1);
  connect(termTranslation, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });
  drawsSelection = false;
}

// A QPlainTextEdit's document gives its height in lines, not pixels, hence the factor: 3 lines at
// a line spacing of 17 make 51.
double TermTranslationCell::measuredHeight() const {
  return termTranslation->document()->size().height() * QFontMetrics(termTranslation->font()).lineSpacing();
}

QSize TermTranslationCell::sizeHint() const {
  // An empty or not yet laid out document still gets the room of one line.
  const int lines = std::max(1, static_cast<int>(termTranslation->document()->size().height()));
  const int text = lines * QFontMetrics(termTranslation->font()).lineSpacing() + scaledPoints(16);
  return {BaseCollectionViewCell::sizeHint().width(), languageLabel->sizeHint().height() + text + scaledPoints(4)};
}

void TermTranslationCell::configure(const StatefulTermTranslation& row,
                                    std::weak_ptr<TermTranslationChangedDelegate> newDelegate) {
  languageLabel->setText(QString::fromStdString(row.translation.language.localizedNameAndCountry));
  // Setting the text fires textChanged, which must not be reported as an edit. Equal text is not
  // set again, because setPlainText() would throw away the cursor position and the undo history of
  // a field being typed in.
  filling_ = true;
  if (termTranslation->toPlainText().toStdString() != row.translation.translation)
    termTranslation->setPlainText(QString::fromStdString(row.translation.translation));
  filling_ = false;
  termTranslation->setReadOnly(row.state.userInteractionStatus != UserInteractionStatus::interactionEnabled);
  // The height to compare the next edit with; measured after the text is in.
  textHeight = measuredHeight();
  viewModel = row;
  delegate = std::move(newDelegate);
}

void TermTranslationCell::textDidChange() {
  if (filling_ || !viewModel) return;
  const double height = measuredHeight();
  // True when the edit added or removed a line, wrapped lines included; typing within a line
  // leaves it false.
  const bool changed = height != textHeight;
  textHeight = height;
  if (auto d = delegate.lock()) d->termTranslationDidChange(*viewModel, termTranslation->toPlainText().toStdString(), changed);
}

void TermTranslationCell::prepareForReuse() {
  languageLabel->clear();
  // Clearing fires textChanged as well. viewModel still holds the old row here, so without the
  // flag the delegate would hear that its translation had been emptied.
  filling_ = true;
  termTranslation->clear();
  filling_ = false;
}

}  // namespace tavrine
