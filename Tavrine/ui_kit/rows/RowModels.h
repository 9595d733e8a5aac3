/*
 * Defines the plain values that describe form and list rows, and the delegate interfaces through
 * which rows report what the user did. An adapter fills a model and configures a cell with it; the
 * cell answers through the matching delegate, often handing back an identifier, purpose or whole
 * model so the receiver knows which row spoke. Models compare by value, and the std::hash
 * specializations at the end follow the same fields as the comparisons. A field added to a hashed
 * model therefore belongs in its hash too, and in ReadOnlyViewModel also in the handwritten
 * comparison.
 */
#pragma once
// The value types of the shared form and list rows and the interfaces through which
// their cells report to the adapter that configured them. Qt-free: adapters put these
// values into snapshots; cells are configured from them on the GUI thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/TextFieldPurpose.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

// A forward declaration is enough, since the models hold the formatter through a shared_ptr and
// the delegates pass cells as raw pointers. This keeps the full definitions out of the header.
class AttributedTextFormatter;
class BaseCollectionViewCell;

// ---- text entry

enum class KeyboardType { standard, emailAddress, numberPad, decimalPad, url, phonePad };
enum class ReturnKeyType { standard, done, next, go, search };
enum class AutocapitalizationType { none, words, sentences, allCharacters };
// Three values rather than a bool, so that leaving the choice to the platform differs from
// switching the feature off. TextEntryViewModel starts with "no" for both uses.
enum class TriState { platformDefault, no, yes };  // autocorrection and spell checking

// Describes one text field in full: its content, its messages and its keyboard behaviour. It does
// no validation; the error text is whatever the adapter put there.
struct TextEntryViewModel {
  std::string text;
  std::string placeholder;
  std::optional<std::string> textEntryContext;
  // Comes back in the FormTextEntryDelegate calls, which lets one delegate serve several fields.
  // Fields sharing a delegate need different numbers, as the default 0 would make them look alike.
  std::int64_t identifier = 0;
  std::string errorText;
  KeyboardType keyboardType = KeyboardType::standard;
  ReturnKeyType returnKeyType = ReturnKeyType::done;
  std::optional<std::string> textContentType;  // an auto-fill hint such as "emailAddress"
  bool isSecureText = false;
  AutocapitalizationType autocapitalizationType = AutocapitalizationType::none;
  TriState autocorrectionType = TriState::no;
  TriState spellCheckingType = TriState::no;
  bool userInteractionEnabled = true;
  std::int64_t maxNumberOfChars = 0;  // below 1: no limit
  bool operator==(const TextEntryViewModel&) const = default;
};

// Only text changes must be handled. The begin and end calls have empty bodies, so a delegate
// overrides them when it needs them.
class FormTextEntryDelegate {
 public:
  virtual ~FormTextEntryDelegate() = default;
  virtual void didChangeText(const std::string& text, std::int64_t identifier) = 0;
  virtual void didBeginEditingText(const std::string& /*text*/, std::int64_t /*identifier*/) {}
  virtual void didEndEditingText(const std::string& /*text*/, std::int64_t /*identifier*/) {}
};

// The call says whether the height changed along with the text, so a receiver can limit a new
// layout pass to those edits. It carries no identifier, so a delegate shared by two text areas
// could not tell them apart.
class TextAreaDelegate {
 public:
  virtual ~TextAreaDelegate() = default;
  virtual void didChangeText(const std::string& text, bool heightChanged) = 0;
};

// ---- names and ids

// The longest name a record's name field takes, in characters.
inline constexpr int kMaxEntityNameLength = 100;

struct EntityNameViewModel {
  std::string name;
  std::string namePlaceholder;
  // Returned with each didChangeName call, so a delegate that serves several name rows can tell
  // which field was edited.
  TextFieldPurpose purpose = TextFieldPurpose::name;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const EntityNameViewModel&) const = default;
};

class EntityNameDelegate {
 public:
  virtual ~EntityNameDelegate() = default;
  virtual void didChangeName(const std::string& text, TextFieldPurpose purpose) = 0;
  // Has an empty body, so delegates whose rows offer no further information can leave it out.
  virtual void didRequestAdditionalInfo(TextFieldPurpose /*purpose*/) {}
};

// The version parts stay strings, which keeps an empty part distinct from "0" and leaves the text
// as typed. For aggregate initialization all placeholders come first: {"Major", "Minor", "Patch",
// "2", "1", ""} means major 2, minor 1 and no patch.
struct SemanticNameViewModel {
  std::string majorPlaceholder, minorPlaceholder, patchPlaceholder;
  std::string majorValue, minorValue, patchValue;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const SemanticNameViewModel&) const = default;
};

class SemanticNameDelegate {
 public:
  virtual ~SemanticNameDelegate() = default;
  // All three parts arrive together, so the receiver need not merge a changed part with the other
  // two.
  virtual void didProvideVersion(const std::string& major, const std::string& minor, const std::string& patch) = 0;
};

struct EntityIdViewModel {
  std::string id;
  std::string placeholder;
  bool operator==(const EntityIdViewModel&) const = default;
};

// ---- read-only and display-only rows

// The label is stored with ":" appended. Equality and hash leave the highlighter out
// and compare the formatter by presence only.
struct ReadOnlyViewModel {
  // Three arguments are enough for a plain row. The closing flags run detail indicator, wide
  // label, copy button, which is not the order of the fields below; all are bool, so a mix-up
  // would compile.
  ReadOnlyViewModel(std::string id, const std::string& label, std::string formValue,
                    std::optional<std::string> richFormattedText = std::nullopt,
                    std::shared_ptr<const AttributedTextFormatter> textFormatter = nullptr,
                    std::shared_ptr<const TextHighlighter> textHighlighter = nullptr, bool showDetailIndicator = false,
                    bool requiresWideLabel = false, bool showCopyButton = false);
  std::string id;
  std::string label;
  std::string formValue;
  std::optional<std::string> richFormattedText;
  bool showDetailIndicator = false;
  bool showCopyButton = false;
  std::shared_ptr<const AttributedTextFormatter> textFormatter;
  std::shared_ptr<const TextHighlighter> textHighlighter;
  bool requiresWideLabel = false;
  // Two rows that differ only in which formatter they hold compare equal as long as both have one,
  // so replacing a formatter or highlighter alone does not count as a change. A formatter against
  // none does.
  bool operator==(const ReadOnlyViewModel& o) const {
    return id == o.id && label == o.label && formValue == o.formValue && richFormattedText == o.richFormattedText &&
           showDetailIndicator == o.showDetailIndicator && showCopyButton == o.showCopyButton &&
           (textFormatter != nullptr) == (o.textFormatter != nullptr) && requiresWideLabel == o.requiresWideLabel;
  }
};

class ReadOnlyInteractionDelegate {
 public:
  virtual ~ReadOnlyInteractionDelegate() = default;
  virtual void didTapReadOnlyRow(const std::string& id) = 0;
};

// ---- dropdowns

enum class DropdownIntent { selectDate, selectLanguage, selectMemberEmail, selectCountry };

// The placeholder comes before the value here, unlike in TextEntryViewModel and
// EntityNameViewModel. Both are strings, so the compiler will not notice swapped arguments.
struct DropdownViewModel {
  std::string placeholder;
  std::string value;
  DropdownIntent dropdownIntent = DropdownIntent::selectDate;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool clearButtonEnabled = true;
  bool operator==(const DropdownViewModel&) const = default;
};

// A tap names its intent but clearing does not, so a delegate shared by several dropdowns cannot
// learn from the clear call which one was emptied.
class DropdownMenuDelegate {
 public:
  virtual ~DropdownMenuDelegate() = default;
  virtual void didTapOnDropdown(DropdownIntent intent) = 0;
  virtual void didClearDropdown() = 0;
};

// ---- choices

struct TwoChoiceViewModel {
  // A missing identifier becomes EmptyViewModel "choice-0" or "choice-1".
  TwoChoiceViewModel(std::string title, std::string choice0Text, std::string choice1Text,
                     std::optional<platform::ui::AnyHashable> choice0Identifier,
                     std::optional<platform::ui::AnyHashable> choice1Identifier, int selectedChoiceIndex,
                     bool macOsMultiSelectReminderApplicable = false,
                     UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled);
  std::string title;
  std::string choice0Text;
  std::string choice1Text;
  // Not optional, unlike the constructor argument: the fallback guarantees that both choices have
  // an identifier to report. Two models built without identifiers therefore agree in these fields.
  platform::ui::AnyHashable choice0Identifier;
  platform::ui::AnyHashable choice1Identifier;
  // 0 stands for choice0Text and 1 for choice1Text. The constructor stores the number as given,
  // without a range check.
  int selectedChoiceIndex = 0;
  bool macOsMultiSelectReminderApplicable = false;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const TwoChoiceViewModel&) const = default;
};

class MultiChoiceDelegate {
 public:
  virtual ~MultiChoiceDelegate() = default;
  // Carries both the position and the identifier, so a receiver can act on its own key instead of
  // relying on the order of the choices.
  virtual void didSelectChoice(int index, const platform::ui::AnyHashable& identifier) = 0;
  virtual void didTapOnInfo(int /*index*/, const platform::ui::AnyHashable& /*identifier*/) {}
};

// One segment: an image (by asset or symbol name) is shown instead of the title.
struct SegmentedControlConfig {
  // Set by whoever builds the segment; nothing here ties it to the position in buttonGroup, so the
  // two have to be kept in step by the builder.
  int segmentIndex = 0;
  // A missing title makes title() fall back to the localized text, while an empty string counts as
  // present and is returned as it is.
  std::optional<std::string> backingTitle;
  std::optional<std::string> image;
  std::optional<std::string> footerDescription;
  // May stay empty: unlike TwoChoiceViewModel, a segment gets no default identifier.
  std::optional<platform::ui::AnyHashable> buttonIdentifier;
  // The title, or the localized "not_available".
  std::string title() const;
  bool operator==(const SegmentedControlConfig&) const = default;
};

struct SegmentedChoiceViewModel {
  std::optional<std::string> title;
  std::optional<std::string> infoButtonDescription;
  std::vector<SegmentedControlConfig> buttonGroup;
  // Not checked against buttonGroup. With an empty group even the default 0 refers to no segment.
  int selectedChoiceIndex = 0;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const SegmentedChoiceViewModel&) const = default;
};

class ButtonGroupDelegate {
 public:
  virtual ~ButtonGroupDelegate() = default;
  // The whole segment is passed along, so the receiver can read its title or identifier without
  // looking it up by index.
  virtual void didSelectSegment(int index, const SegmentedControlConfig& config) = 0;
  virtual void didTapOnInfoDescription(const std::string& text) = 0;
};

// Payloads are found again by title through payloadForTitle, so titles within one list should
// differ; of two equal ones the second is never found.
struct ActionSheetPayload {
  std::string title;
  std::optional<std::string> image;
};
// The first payload with the chosen title.
const ActionSheetPayload* payloadForTitle(const std::vector<ActionSheetPayload>& payloads, const std::string& title);

// ---- small delegates of single cells

class LabelCellDelegate {
 public:
  virtual ~LabelCellDelegate() = default;
  virtual void didDismissLabel() = 0;
};

// Lists show a row as selected or not without configuring it again.
class SelectableCell {
 public:
  virtual ~SelectableCell() = default;
  virtual void selectCell() = 0;
  virtual void deselectCell() = 0;
};

// The cancel variant of the delete row in wizards.
struct WizardCancelViewModel {
  std::string cancelButtonText;
  std::string cancelWarningText;
  bool shouldShowCellSeparator = false;
  bool operator==(const WizardCancelViewModel&) const = default;
};

// ---- switch rows

struct SwitchViewModel {
  // Part of the model that comes back with each SwitchDelegate call, so one delegate can tell its
  // switches apart.
  std::string id;
  std::string switchDescription;
  bool isTurnedOn = false;
  std::string switchFootnote;  // empty: no info button
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const SwitchViewModel&) const = default;
};

class SwitchDelegate {
 public:
  virtual ~SwitchDelegate() = default;
  // The new state, with the view model the row was filled with (it holds the old one).
  virtual void didToggleSwitch(bool isOn, const SwitchViewModel& viewModel) = 0;
  virtual void didRequestLearnMore(const SwitchViewModel& viewModel) = 0;
};

// ---- empty results

enum class EmptyResultAction : int { addNewKey = 0, addNewLocalizableAsset = 1 };
// Reads the numbers written out in the enum above, so a changed or added value has to be handled
// in both places.
std::optional<EmptyResultAction> emptyResultActionFromRaw(int raw);
// The localized "title_add_new_key" or "title_add_new_asset".
std::string name(EmptyResultAction action);

// The row a list shows instead of its items when there are none.
struct EmptyResultViewModel {
  std::string resultText;
  std::optional<std::string> iconName;
  // Decides whether the row has a button: without an action EmptyResultCCell hides it and ignores
  // taps.
  std::optional<EmptyResultAction> emptyResultAction;
  bool operator==(const EmptyResultViewModel&) const = default;
};

// The placeholder record of forms and lists that edit no record of their own.
struct DummyViewModel {
  using BackingDbModel = DummyDbModel;
  std::string id;
  // Starts at the clock's epoch; makeEmpty replaces it with the current time.
  std::chrono::system_clock::time_point creationDate{};
  std::chrono::system_clock::time_point modifiedDate{};
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;
  // Empty id, both dates now.
  static DummyViewModel makeEmpty();
  // Looks at the id alone, so a record with dates or authors but no id still counts as empty.
  bool isEmpty() const { return id.empty(); }
  DummyDbModel toDbModel() const;
  // A placeholder cannot be deleted: throws "DummyViewModel cannot be deleted".
  [[noreturn]] DummyViewModel markedDeleted(const std::string& userId) const;
  // Includes both dates, so two placeholders made by makeEmpty at different moments are normally
  // unequal although both are empty.
  bool operator==(const DummyViewModel&) const = default;
};

// What a form asks of its screen when the user saves or leaves it.
enum class SaveAndClose { saveOnly, saveAndClose, closeWithoutSave };

// One record offered in a single-choice list.
struct SelectableEntityViewModel {
  // Identifies the record within its kind; entityType names the kind, and didSelectEntity passes a
  // type beside the model as well.
  std::string id;
  std::string displayName;
  bool isSelected = false;
  EntityType entityType = EntityType::notAnEntity;
  bool shouldShowCellSeparator = false;
  bool allowsSelection = true;
  bool operator==(const SelectableEntityViewModel&) const = default;
};

// A picked record, its kind and the cell that reported it.
class EntitySelectionDelegate {
 public:
  virtual ~EntitySelectionDelegate() = default;
  // The cell is a raw pointer, so the receiver gains no ownership and should not keep it beyond
  // the call without tracking its lifetime.
  virtual void didSelectEntity(const SelectableEntityViewModel& entity, EntityType type,
                               BaseCollectionViewCell* cell) = 0;
};

// A service every translation order includes.
struct IncludedOptionViewModel {
  std::string localizedName;
  bool operator==(const IncludedOptionViewModel&) const = default;
};


}  // namespace tavrine

// The specializations stand outside the namespace and after the models, since they need the
// complete types. Equal models must give equal hashes, which holds here because the hash reads the
// same fields as the defaulted comparison. Enums go in as their int values.
template <>
struct std::hash<tavrine::TextEntryViewModel> {
  std::size_t operator()(const tavrine::TextEntryViewModel& v) const noexcept {
    return tavrine::hashOf(v.text, v.placeholder, v.textEntryContext, v.identifier, v.errorText,
                           static_cast<int>(v.keyboardType), static_cast<int>(v.returnKeyType), v.textContentType,
                           v.isSecureText, static_cast<int>(v.autocapitalizationType),
                           static_cast<int>(v.autocorrectionType), static_cast<int>(v.spellCheckingType),
                           v.userInteractionEnabled, v.maxNumberOfChars);
  }
};
template <>
struct std::hash<tavrine::EntityNameViewModel> {
  std::size_t operator()(const tavrine::EntityNameViewModel& v) const noexcept {
    return tavrine::hashOf(v.name, v.namePlaceholder, static_cast<int>(v.purpose),
                           static_cast<int>(v.userInteractionStatus));
  }
};
template <>
struct std::hash<tavrine::SemanticNameViewModel> {
  std::size_t operator()(const tavrine::SemanticNameViewModel& v) const noexcept {
    return tavrine::hashOf(v.majorPlaceholder, v.minorPlaceholder, v.patchPlaceholder, v.majorValue, v.minorValue,
                           v.patchValue, static_cast<int>(v.userInteractionStatus));
  }
};
template <>
struct std::hash<tavrine::EntityIdViewModel> {
  std::size_t operator()(const tavrine::EntityIdViewModel& v) const noexcept { return tavrine::hashOf(v.id, v.placeholder); }
};
template <>
struct std::hash<tavrine::ReadOnlyViewModel> {
  // Follows the handwritten comparison: the formatter counts by presence and the highlighter not
  // at all. Hashing the formatter pointer would give two equal rows different hashes and break
  // lookups in unordered containers.
  std::size_t operator()(const tavrine::ReadOnlyViewModel& v) const noexcept {
    return tavrine::hashOf(v.id, v.label, v.formValue, v.richFormattedText, v.textFormatter != nullptr,
                           v.showDetailIndicator, v.requiresWideLabel, v.showCopyButton);
  }
};
template <>
struct std::hash<tavrine::DropdownViewModel> {
  std::size_t operator()(const tavrine::DropdownViewModel& v) const noexcept {
    return tavrine::hashOf(v.placeholder, v.value, static_cast<int>(v.dropdownIntent),
                           static_cast<int>(v.userInteractionStatus), v.clearButtonEnabled);
  }
};
template <>
struct std::hash<tavrine::TwoChoiceViewModel> {
  std::size_t operator()(const tavrine::TwoChoiceViewModel& v) const noexcept {
    // The identifiers take part through their own hashes, so models with the same texts but
    // different identifiers remain distinct.
    return tavrine::hashOf(v.title, v.choice0Text, v.choice1Text, v.choice0Identifier, v.choice1Identifier,
                           v.selectedChoiceIndex, v.macOsMultiSelectReminderApplicable,
                           static_cast<int>(v.userInteractionStatus));
  }
};
// Has to come before the hash of SegmentedChoiceViewModel, which hashes a vector of these
// segments.
template <>
struct std::hash<tavrine::SegmentedControlConfig> {
  std::size_t operator()(const tavrine::SegmentedControlConfig& v) const noexcept {
    return tavrine::hashOf(v.segmentIndex, v.backingTitle, v.image, v.footerDescription, v.buttonIdentifier);
  }
};
template <>
struct std::hash<tavrine::SegmentedChoiceViewModel> {
  std::size_t operator()(const tavrine::SegmentedChoiceViewModel& v) const noexcept {
    return tavrine::hashOf(v.title, v.infoButtonDescription, v.buttonGroup, v.selectedChoiceIndex,
                           static_cast<int>(v.userInteractionStatus));
  }
};
template <>
struct std::hash<tavrine::SwitchViewModel> {
  std::size_t operator()(const tavrine::SwitchViewModel& v) const noexcept {
    return tavrine::hashOf(v.id, v.switchDescription, v.isTurnedOn, v.switchFootnote,
                           static_cast<int>(v.userInteractionStatus));
  }
};
template <>
struct std::hash<tavrine::EmptyResultViewModel> {
  std::size_t operator()(const tavrine::EmptyResultViewModel& v) const noexcept {
    // Kept optional rather than reduced to a number, because addNewKey is 0 and a plain int
    // default of 0 would mix it up with having no action.
    std::optional<int> action;
    if (v.emptyResultAction) action = static_cast<int>(*v.emptyResultAction);
    return tavrine::hashOf(v.resultText, v.iconName, action);
  }
};
template <>
struct std::hash<tavrine::DummyViewModel> {
  std::size_t operator()(const tavrine::DummyViewModel& v) const noexcept {
    // The dates enter as tick counts since the epoch, plain integers at the clock's full
    // resolution, which matches the exact comparison of the time points.
    return tavrine::hashOf(v.id, v.creationDate.time_since_epoch().count(), v.modifiedDate.time_since_epoch().count(),
                           v.createdBy, v.modifiedBy, v.isDeleted);
  }
};
template <>
struct std::hash<tavrine::SelectableEntityViewModel> {
  std::size_t operator()(const tavrine::SelectableEntityViewModel& v) const noexcept {
    return tavrine::hashOf(v.id, v.displayName, v.isSelected, static_cast<int>(v.entityType),
                           v.shouldShowCellSeparator, v.allowsSelection);
  }
};
template <>
struct std::hash<tavrine::IncludedOptionViewModel> {
  // With a single field there is nothing to combine, so the string's own hash serves directly.
  std::size_t operator()(const tavrine::IncludedOptionViewModel& v) const noexcept {
    return std::hash<std::string>()(v.localizedName);
  }
};
template <>
struct std::hash<tavrine::WizardCancelViewModel> {
  std::size_t operator()(const tavrine::WizardCancelViewModel& v) const noexcept {
    return tavrine::hashOf(v.cancelButtonText, v.cancelWarningText, v.shouldShowCellSeparator);
  }
};
