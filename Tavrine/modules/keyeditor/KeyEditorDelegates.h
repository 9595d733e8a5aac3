#pragma once
// What the key editor's cells report to their adapter. Qt-free: the view a
// report points at (a status mark, a link) stays with the screen, which shows
// the adapter's answer there. Cells hold their delegate weakly and call it on
// the main thread.

#include <optional>
#include <string>

#include "Tavrine/modules/keyeditor/KeyEditorRows.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

// A link rectangle in the coordinates of the view that reported it.
struct ViewRect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

class TranslationValueChangedDelegate {
 public:
  virtual ~TranslationValueChangedDelegate() = default;
  // Every change of the text; `needsLayout` when the text view's height changed.
  virtual void didChangeTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                    const UiState& state, const std::optional<std::string>& newText,
                                    bool needsLayout) = 0;
  virtual void didTapTermLink(const std::string& keyId, const TranslationValueViewModel& value, const UiState& state,
                              const std::string& termId, ViewRect rect) = 0;
  virtual void didRequestToCompleteTaskJob(const std::string& keyId, const TranslationValueViewModel& value,
                                           const UiState& state, const std::string& currentText) = 0;
  virtual void didTapLockedTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                       const UiState& state) = 0;
  virtual void didBeginEditingTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                          const UiState& state) = 0;
  virtual void didFinishEditingTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                           const UiState& state) = 0;
  // Another member's text of the value, saved while the user was in it: shown
  // beside the value, with who saved it when, until the user takes it or keeps their own.
  struct ColleagueChange {
    std::string text;
    std::string by, at;  // the member's name and the time; "" while not known
    friend bool operator==(const ColleagueChange&, const ColleagueChange&) = default;
  };
  virtual std::optional<ColleagueChange> colleagueChange(const std::string& /*keyId*/, const std::string& /*valueId*/) const {
    return std::nullopt;
  }
  virtual void resolveColleagueChange(const std::string& /*keyId*/, const std::string& /*valueId*/, bool /*take*/) {}
};

class TranslationStatusChangedDelegate {
 public:
  virtual ~TranslationStatusChangedDelegate() = default;
  virtual void didRequestToChangeTranslationStatus(const std::string& keyId, const TranslationValueViewModel& value) = 0;
};

class TranslationDescriptionChangedDelegate {
 public:
  virtual ~TranslationDescriptionChangedDelegate() = default;
  virtual void didChangeDescription(const TranslationDescriptionViewModel& viewModel, const std::string& newText,
                                    bool needsLayout) = 0;
  virtual void didFinishEditingDescription(const TranslationDescriptionViewModel& viewModel) = 0;
};

// The five requests of an asset row.
class LocalizableContentReceivingDelegate {
 public:
  virtual ~LocalizableContentReceivingDelegate() = default;
  virtual void didRequestToBrowseForFile(const std::string& localeId) = 0;
  // A dropped or picked file for the row of `localeId`; `reload` redraws its section.
  virtual void didReceiveFile(const DroppedFileHandle& file, const std::string& localeId, bool reload) = 0;
  virtual void didRequestToDownloadFile(const DroppedFileHandle& file) = 0;
  virtual void didRequestToOpenFile(const LocalizableContentViewModel& content) = 0;
  virtual void didRequestToRemoveFile(const std::string& localeId, const std::optional<DroppedFileHandle>& file,
                                      const std::optional<LocalizableContentViewModel>& content) = 0;
};

class CustomAttributesDelegate {
 public:
  virtual ~CustomAttributesDelegate() = default;
  virtual void didChangeCustomAttribute(const CustomAttributesViewModel& row) = 0;
  virtual void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& row) = 0;
  virtual void didRequestRequiredAttributeTooltip() = 0;
};

class CharacterLimitDelegate {
 public:
  virtual ~CharacterLimitDelegate() = default;
  // The field's text when editing ended ("" when none).
  virtual void didChangeCharacterLimit(const std::string& text) = 0;
  virtual void didChangeAbbreviation(bool canAbbreviate) = 0;
  // A tap while the row is locked, with the row's status.
  virtual void didClickWhileBlocked(UserInteractionStatus status) = 0;
};

class PluralSettingDelegate {
 public:
  virtual ~PluralSettingDelegate() = default;
  virtual void didChangePluralSetting(bool isOn) = 0;
  virtual void didClickWhileBlocked(UserInteractionStatus status) = 0;
};

class AutoTranslateDelegate {
 public:
  virtual ~AutoTranslateDelegate() = default;
  virtual void didSelectMachineTranslationProvider(MachineTranslationProvider provider) = 0;
  virtual void didClickOnTranslate() = 0;
  virtual void didClickOnAutoTranslateInfo() = 0;
};

}  // namespace tavrine
