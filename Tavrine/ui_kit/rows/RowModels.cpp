/*
 * Supplies the parts of the row models that need code: making and converting the placeholder
 * record, constructors that add a colon or default identifiers, and lookups that turn titles, raw
 * numbers and actions into values or localized text. A lookup by title or raw number can miss and
 * then returns null or nullopt.
 */
#include "Tavrine/ui_kit/rows/RowModels.h"

#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/strings/Strings.h"

#include <stdexcept>

namespace tavrine {

// One clock reading goes into both dates, so a new placeholder has exactly equal creation and
// modification times.
DummyViewModel DummyViewModel::makeEmpty() {
  DummyViewModel v;
  v.creationDate = v.modifiedDate = std::chrono::system_clock::now();
  return v;
}

// The modified date is passed before the creation date, the reverse of the field order in
// DummyViewModel. Both have the same type, so a swap would compile.
DummyDbModel DummyViewModel::toDbModel() const {
  return DummyDbModel{id, platform::docdb::Timestamp::fromTimePoint(modifiedDate),
                      platform::docdb::Timestamp::fromTimePoint(creationDate), createdBy, modifiedBy, isDeleted};
}

DummyViewModel DummyViewModel::markedDeleted(const std::string&) const {
  throw std::logic_error("DummyViewModel cannot be deleted");
}

// "Due" is stored as "Due:". Passing the label of an existing model in again would add a second
// colon.
ReadOnlyViewModel::ReadOnlyViewModel(std::string id, const std::string& label, std::string formValue,
                                     std::optional<std::string> richFormattedText,
                                     std::shared_ptr<const AttributedTextFormatter> textFormatter,
                                     std::shared_ptr<const TextHighlighter> textHighlighter, bool showDetailIndicator,
                                     bool requiresWideLabel, bool showCopyButton)
    : id(std::move(id)),
      label(label + ":"),
      formValue(std::move(formValue)),
      richFormattedText(std::move(richFormattedText)),
      showDetailIndicator(showDetailIndicator),
      showCopyButton(showCopyButton),
      textFormatter(std::move(textFormatter)),
      textHighlighter(std::move(textHighlighter)),
      requiresWideLabel(requiresWideLabel) {}

TwoChoiceViewModel::TwoChoiceViewModel(std::string title, std::string choice0Text, std::string choice1Text,
                                       std::optional<platform::ui::AnyHashable> choice0Identifier,
                                       std::optional<platform::ui::AnyHashable> choice1Identifier,
                                       int selectedChoiceIndex, bool macOsMultiSelectReminderApplicable,
                                       UserInteractionStatus userInteractionStatus)
    : title(std::move(title)),
      choice0Text(std::move(choice0Text)),
      choice1Text(std::move(choice1Text)),
      choice0Identifier(choice0Identifier.value_or(platform::ui::AnyHashable(EmptyViewModel{"choice-0"}))),
      choice1Identifier(choice1Identifier.value_or(platform::ui::AnyHashable(EmptyViewModel{"choice-1"}))),
      selectedChoiceIndex(selectedChoiceIndex),
      macOsMultiSelectReminderApplicable(macOsMultiSelectReminderApplicable),
      userInteractionStatus(userInteractionStatus) {}

std::string SegmentedControlConfig::title() const {
  return backingTitle ? *backingTitle : platform::strings::localized("not_available");
}

// The result points into the caller's vector, so it is valid only while that vector is alive and
// unchanged. Null means no title matched.
const ActionSheetPayload* payloadForTitle(const std::vector<ActionSheetPayload>& payloads, const std::string& title) {
  for (const auto& p : payloads)
    if (p.title == title) return &p;
  return nullptr;
}

// A number outside the enum, such as 2 or -1, gives nullopt instead of an invalid enumerator.
std::optional<EmptyResultAction> emptyResultActionFromRaw(int raw) {
  if (raw == 0) return EmptyResultAction::addNewKey;
  if (raw == 1) return EmptyResultAction::addNewLocalizableAsset;
  return std::nullopt;
}

// Whatever is not addNewKey gets the asset title, so a new enumerator needs its own branch here.
std::string name(EmptyResultAction action) {
  return platform::strings::localized(action == EmptyResultAction::addNewKey ? "title_add_new_key"
                                                                              : "title_add_new_asset");
}

}  // namespace tavrine
