/*
 * Builds the rows of an order's cost list: a header, a line for each kind of language entry, and
 * the total. The three configure overloads of LanguageCostCell fill the same widgets and replace
 * info_, the single callback that the info button runs, so a reused cell answers for the line it
 * was last given. prepareForReuse empties the texts and that callback between uses.
 */
#include "Tavrine/modules/orders/screens/OrderCostRows.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

using platform::strings::localized;

namespace {
// Qt labels guess the format by default and would render text that looks like markup; plain text
// shows it as written.
TavrineLabel* plainLabel(QWidget* parent) {
  auto* l = new TavrineLabel(parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}
}  // namespace

TotalCostCell::TotalCostCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  background = new TavrineView(this);
  background->setBackgroundColor(kitColor("color_pale_blue"));
  background->applyStyle();
  auto* line = new QHBoxLayout(background);
  line->setContentsMargins(scaledPoints(12), 0, scaledPoints(12), 0);
  totalCost = plainLabel(background);
  QFont bold = totalCost->font();
  bold.setBold(true);
  totalCost->setFont(bold);
  totalCost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(totalCost, 1);
  outer->addWidget(background);
  drawsSelection = false;
}

// As costBreakdown the row is a box of its own with four round corners; for another purpose the
// top stays square and just the bottom is rounded. The flags and the radius are set before
// applyStyle, which is called last.
void TotalCostCell::roundCorners(TotalCostPurpose purpose) {
  const bool whole = purpose == TotalCostPurpose::costBreakdown;
  background->roundTopLeftCorner = whole;
  background->roundTopRightCorner = whole;
  background->roundBottomLeftCorner = true;
  background->roundBottomRightCorner = true;
  background->setCornerRadius(8);
  background->applyStyle();
}

// Clears the text alone: the corners keep their last shape until roundCorners is called again.
void TotalCostCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  totalCost->clear();
}

LanguageCostCell::LanguageCostCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(scaledPoints(12), 0, scaledPoints(12), 0);
  line->setSpacing(scaledPoints(8));
  explanation = plainLabel(this);
  infoButton = new QToolButton(this);
  infoButton->setIcon(platform::ui::symbolIcon("info.circle", systemBlueColor()));
  infoButton->setIconSize(QSize(scaledPoints(18), scaledPoints(18)));
  infoButton->setAutoRaise(true);
  infoButton->setAccessibleName(infoButtonName({}));
  cost = plainLabel(this);
  cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(explanation, 1);
  line->addWidget(infoButton);
  line->addWidget(cost);
  // Connected once, here, and not in configure: a connection made at each reuse would add up, and
  // one click would then open several explanations. An empty info_ makes the click do nothing.
  connect(infoButton, &QToolButton::clicked, this, [this] {
    if (info_) info_();
  });
  drawsSelection = false;
}

void LanguageCostCell::configure(const LanguageCostViewModel& line, std::weak_ptr<LanguageCostDelegate> d) {
  explanation->setText(QString::fromStdString(line.translationLineItemExplanation));
  cost->setText(QString::fromStdString(line.translationCostText));
  describeInfo(line.language.localizedNameAndCountry, line.lineItemDescription);
  delegate = d;
  // The line is captured by value, so the click does not depend on the caller's object. The
  // delegate is held weakly: once it is gone, the click has no effect.
  info_ = [d, line] {
    if (auto del = d.lock()) del->didRequestLanguageCostInfo(line);
  };
}

// For a line without a price: the right column shows the number of words, and the button's
// description is composed here from the language name.
void LanguageCostCell::configure(const LanguageWithoutCostViewModel& line, std::weak_ptr<LanguageCostDelegate> d) {
  explanation->setText(QString::fromStdString(line.translationLineItemExplanation));
  cost->setText(QString::fromStdString(line.numberOfWordsText));
  describeInfo(line.language.localizedNameAndCountry,
               platform::strings::localizedFormat("translation_to_specified_language", {line.language.localizedNameAndCountry}));
  delegate = d;
  info_ = [d, line] {
    if (auto del = d.lock()) del->didRequestLanguageWithoutCostInfo(line);
  };
}

// For a language that adds no price of its own: the right column shows includedText. The
// explanation serves as the language name, and the sentence takes it twice.
void LanguageCostCell::configure(const SkippedLanguageCostViewModel& line, std::weak_ptr<LanguageCostDelegate> d) {
  explanation->setText(QString::fromStdString(line.translationLineItemExplanation));
  cost->setText(QString::fromStdString(line.includedText));
  const std::string& name = line.translationLineItemExplanation;
  describeInfo(name, platform::strings::localizedFormat("another_language_in_order_shares", {name, name}));
  delegate = d;
  info_ = [d, line] {
    if (auto del = d.lock()) del->didRequestSkippedLanguageInfo(line);
  };
}

// Heard by the language it informs about, with what it tells as its description: three lines'
// buttons are not three "More information".
void LanguageCostCell::describeInfo(const std::string& language, const std::string& sentence) {
  infoButton->setAccessibleName(infoButtonName(language));
  infoButton->setAccessibleDescription(QString::fromStdString(sentence));
}

void LanguageCostCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  explanation->clear();
  cost->clear();
  // Back to the name without a language, as in the constructor, so an assistive reader does not
  // hear the previous line's language.
  describeInfo({}, {});
  info_ = nullptr;
}

// Uses the same side margins of 12 and the same stretch as LanguageCostCell, so the titles line up
// with the outer edges of the columns below. The texts are set once here and do not vary by line.
OrderHeaderCell::OrderHeaderCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(scaledPoints(12), 0, scaledPoints(12), 0);
  languageTitle = plainLabel(this);
  costTitle = plainLabel(this);
  costTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (auto* l : {languageTitle.data(), costTitle.data()}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  languageTitle->setText(QString::fromStdString(localized("title_language")));
  costTitle->setText(QString::fromStdString(localized("title_cost")));
  line->addWidget(languageTitle, 1);
  line->addWidget(costTitle);
  drawsSelection = false;
}

}  // namespace tavrine
