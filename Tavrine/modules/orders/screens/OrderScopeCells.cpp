/*
 * Builds the rows of the scope sheet and fills them from view models. A constructor lays out the
 * labels once, configure writes a model into them, and prepareForReuse blanks them before the cell
 * serves another row. The excluded translation row takes over the included row's layout, key line
 * and phrase code, and shows a reason where the other shows a word count.
 */
#include "Tavrine/modules/orders/screens/OrderScopeCells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
TavrineLabel* label(QWidget* parent, bool bold = false) {
  auto* l = new TavrineLabel(parent);
  // Keys and phrases may hold markup of their own; as plain text it is shown letter by letter
  // instead of being rendered.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

OrderScopeItemCell::OrderScopeItemCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(scaledPoints(10), scaledPoints(6), scaledPoints(10), scaledPoints(6));
  excludedKeyName = label(this, true);
  exclusionReason = label(this);
  line->addWidget(excludedKeyName, 1);
  line->addWidget(exclusionReason, 2);
  drawsSelection = false;
}

void OrderScopeItemCell::configure(const OrderScopeItemViewModel& model) {
  excludedKeyName->setText(qs(model.excludedItemDescription.string));
  exclusionReason->setText(qs(model.reasonText.string));
  viewModel = model;
}

void OrderScopeItemCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  excludedKeyName->clear();
  exclusionReason->clear();
}

IncludedTranslationCell::IncludedTranslationCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(10), scaledPoints(4), scaledPoints(10), scaledPoints(4));
  column->setSpacing(scaledPoints(2));
  translationKey = label(this, true);
  // The key line starts folded to nothing; showKeyLine opens it for the rows that name their key.
  translationKey->setFixedHeight(0);
  column->addWidget(translationKey);
  auto* line = new QHBoxLayout;
  pluralLabel = label(this);
  pluralLabel->setForegroundRole(QPalette::PlaceholderText);
  translationText = new QLabel(this);
  translationText->setTextFormat(Qt::PlainText);
  translationText->setWordWrap(true);
  wordCount = label(this);
  wordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  exclusionReason = label(this);
  exclusionReason->hide();
  line->addWidget(pluralLabel);
  line->addWidget(translationText, 1);
  line->addWidget(wordCount);
  line->addWidget(exclusionReason, 1);
  column->addLayout(line);
  drawsSelection = false;
}

// The first form listed for the language carries the key name. If the list starts with "one", a
// key's "one" row gets the name and 30 scaled points, and its "other" row gets empty text and
// height 0. A key without plurals shows its name on its single row; a plural key whose language
// lists no forms shows none.
void IncludedTranslationCell::showKeyLine(const AttributedText& key, bool isPlural, PluralForm form,
                                          const KnownLanguage& language) {
  const auto forms = pluralForms(language);
  const bool first = !isPlural || (!forms.empty() && forms.front() == form);
  translationKeyHeight = first ? scaledPoints(30) : 0;
  translationKey->setText(first ? qs(key.string) : QString());
  translationKey->setFixedHeight(translationKeyHeight);
}

void IncludedTranslationCell::showCommon(PluralForm form, const AttributedText& basePhrase) {
  // The form's raw value completes the string's name, so a raw value of "few" looks up plural_few.
  pluralLabel->setText(qs(localized("plural_" + std::string(toRaw(form)))));
  translationText->setText(qs(basePhrase.string));
}

void IncludedTranslationCell::configure(const IncludedTranslationViewModel& model) {
  showKeyLine(model.key, model.isPlural, model.pluralForm, model.language);
  showCommon(model.pluralForm, model.basePhrase);
  wordCount->setText(qs(localizedFormat("number_of_words", {static_cast<int>(model.wordCount)})));
}

void IncludedTranslationCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  translationKey->clear();
  pluralLabel->clear();
  translationText->clear();
  wordCount->clear();
  translationKeyHeight = 0;
  translationKey->setFixedHeight(0);
}

// The base constructor shows the word count and hides the reason; this turns the two round.
ExcludedTranslationCell::ExcludedTranslationCell(QWidget* parent) : IncludedTranslationCell(parent) {
  wordCount->hide();
  exclusionReason->show();
}

// This overload hides the base class's configure, so the static type of the cell decides which
// model it accepts.
void ExcludedTranslationCell::configure(const ExcludedTranslationViewModel& model) {
  showKeyLine(model.key, model.isPlural, model.pluralForm, model.language);
  showCommon(model.pluralForm, model.basePhrase);
  exclusionReason->setText(qs(model.exclusionReason));
}

}  // namespace tavrine
