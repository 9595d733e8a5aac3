/*
 * Builds the views of a milestone card once and refills them each time the list reuses the card.
 * The constructor adds a date label, a badge and an empty spacer to the card's extra row;
 * configure() fills them from the milestone and shows either the badge or the spacer. The shared
 * card code handles state and delegate, and prepareForReuse() clears what the last milestone left
 * behind.
 */
#include "Tavrine/milestones/screens/MilestoneCell.h"

#include <QHBoxLayout>

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

MilestoneCell::MilestoneCell(QWidget* parent) : EntityCard(EntityType::milestone, parent) {
  cardImage->hide();
  releaseDateLabel = new TavrineLabel(cardBackground);
  // Without this Qt guesses from the text whether to render it as rich text.
  releaseDateLabel->setTextFormat(Qt::PlainText);
  releaseDateLabel->setForegroundRole(QPalette::PlaceholderText);
  extraRow->addWidget(releaseDateLabel);
  extraRow->addStretch(1);
  currentOrNextContainer = new TavrineView(cardBackground);
  currentOrNextContainer->setCornerRadius(4);
  auto* badge = new QHBoxLayout(currentOrNextContainer);
  badge->setContentsMargins(scaledPoints(6), scaledPoints(2), scaledPoints(6), scaledPoints(2));
  currentOrNextLabel = new TavrineLabel(currentOrNextContainer);
  currentOrNextLabel->setTextFormat(Qt::PlainText);
  badge->addWidget(currentOrNextLabel);
  currentOrNextContainer->hide();
  extraRow->addWidget(currentOrNextContainer);
  // Holds the badge's place, so that cards with and without one line up.
  noneContainer = new QWidget(cardBackground);
  noneContainer->setFixedHeight(scaledPoints(20));
  extraRow->addWidget(noneContainer);
}

void MilestoneCell::configure(const MilestoneViewModel& milestone, const UiState& state,
                              std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(milestone.displayName()));
  // The time stamp's seconds are read as a UTC day: 86399 is still 1 January 1970, 86400 is the
  // 2nd. Without a date the label is emptied, so a reused card shows no old day.
  releaseDateLabel->setText(
      milestone.estimatedReleaseDate
          ? QString::fromStdString(localizedUtcString(static_cast<Date>(milestone.estimatedReleaseDate->seconds()),
                                                      DateTemplate::ddMMMyyyy))
          : QString());
  const bool badged = milestone.releaseStatus != MilestoneDesignation::none;
  if (badged) {
    const bool current = milestone.releaseStatus == MilestoneDesignation::current;
    currentOrNextLabel->setText(QString::fromStdString(platform::strings::localized(current ? "common_current" : "common_next")));
    currentOrNextContainer->setBackgroundColor(kitColor(current ? "color_primary_blue" : "color_secondary_blue"));
    currentOrNextContainer->applyStyle();
    // Fixed text colours: the badge's blue is the same in light and dark mode.
    QPalette palette = currentOrNextLabel->palette();
    palette.setColor(QPalette::WindowText, current ? Qt::white : Qt::black);
    currentOrNextLabel->setPalette(palette);
  } else {
    currentOrNextLabel->clear();
  }
  // Set on each call and always opposite to each other, since a reused card may come from a
  // milestone of the other kind.
  currentOrNextContainer->setVisible(badged);
  noneContainer->setVisible(!badged);
  configureCard(platform::ui::AnyHashable(milestone), state, std::move(newDelegate));
  viewModel = milestone;
}

// The spacer is left as it is, because the next configure() sets both visibilities.
void MilestoneCell::prepareForReuse() {
  EntityCard::prepareForReuse();
  currentOrNextContainer->hide();
  currentOrNextLabel->clear();
  releaseDateLabel->clear();
}

}  // namespace tavrine
