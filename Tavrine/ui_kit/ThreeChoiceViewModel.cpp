/*
 * Fills the row's values once, giving each choice an identifier even when the caller has none, and
 * folds those values into one hash that agrees with the defaulted equality.
 */
#include "Tavrine/ui_kit/ThreeChoiceViewModel.h"

#include "Tavrine/ui_kit/RowViewModels.h"

namespace tavrine {

// The fallback identifiers differ between the three choices but not between rows: two rows built
// without identifiers both get "choice-0" for their first choice.
ThreeChoiceViewModel::ThreeChoiceViewModel(std::string title_, std::array<std::string, 3> texts,
                                           std::array<std::optional<platform::ui::AnyHashable>, 3> ids, int selected,
                                           bool reminder, UserInteractionStatus status,
                                           std::optional<std::string> info)
    : title(std::move(title_)),
      infoButtonText(std::move(info)),
      choice0Text(std::move(texts[0])),
      choice1Text(std::move(texts[1])),
      choice2Text(std::move(texts[2])),
      choice0Identifier(ids[0] ? *ids[0] : platform::ui::AnyHashable(EmptyViewModel{"choice-0"})),
      choice1Identifier(ids[1] ? *ids[1] : platform::ui::AnyHashable(EmptyViewModel{"choice-1"})),
      choice2Identifier(ids[2] ? *ids[2] : platform::ui::AnyHashable(EmptyViewModel{"choice-2"})),
      selectedChoiceIndex(selected),
      macOsMultiSelectReminderApplicable(reminder),
      userInteractionStatus(status) {}

std::size_t ThreeChoiceViewModel::hash() const {
  std::hash<std::string> s;
  std::size_t h = s(title);
  // Presence is mixed in before the text: a missing info text adds 0 and nothing more, a present
  // one adds 1 and then its own hash.
  h = h * 31 + (infoButtonText ? 1 : 0);
  if (infoButtonText) h = h * 31 + s(*infoButtonText);
  for (const auto* t : {&choice0Text, &choice1Text, &choice2Text}) h = h * 31 + s(*t);
  // Multiplying by 31 at each step makes position count, so swapping two choices normally changes
  // the result.
  for (const auto* i : {&choice0Identifier, &choice1Identifier, &choice2Identifier}) h = h * 31 + i->hash();
  h = h * 31 + static_cast<std::size_t>(selectedChoiceIndex);
  h = h * 31 + macOsMultiSelectReminderApplicable;
  return h * 31 + static_cast<std::size_t>(userInteractionStatus);
}

}  // namespace tavrine
