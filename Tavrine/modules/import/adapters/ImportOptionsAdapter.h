#pragma once
// The import options of one file: the ten reading options, offered as far
// as the file's format allows them. Save hands back a copy of the file with
// the chosen options; nothing is stored. State on the caller's thread (the
// screen's); the availability is computed once, at formReady().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/import/model/ImportOptionAvailability.h"
#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "platform/rx/BehaviorRelay.h"

namespace tavrine {

// The placeholder styles that fit a plural style; never empty.
std::vector<SupportedPlaceholderPattern> placeholderPatternsFitting(SupportedPluralHandling handling);

// One section of the form as the screen shows it.
struct ImportOptionsGroup {
  enum class Kind { header, choices, text, check, description };
  ImportOptionsSection section = ImportOptionsSection::fileVersionTitle;
  Kind kind = Kind::header;
  std::string title;                      // header title, check label or description
  std::optional<std::string> info;        // header info text
  std::vector<std::string> choices;       // choice names
  int selected = -1;                      // the chosen choice, or the check state (0/1)
  std::string text;                       // text entry
  int maxNumberOfChars = 0;               // 0: no limit
  std::optional<std::string> link;        // description's documentation link
};

class ImportOptionsAdapter : public BaseNonSpecializedAdapter {
 public:
  explicit ImportOptionsAdapter(std::shared_ptr<const ImportFileSpecsCalculator> fileSpecsCalculator);

  const platform::rx::BehaviorRelay<bool> shouldShowSaveButton{false};
  const platform::rx::BehaviorRelay<std::optional<std::string>> helpButtonUrlRelay{std::nullopt};
  // Every change of the form's rows.
  const platform::rx::BehaviorRelay<std::vector<ImportOptionsGroup>> groupsRelay{{}};

  void setImportFile(const ImportFileViewModel& file);
  void formReady();
  std::vector<ImportOptionsGroup> groups() const;
  void didSelectOption(ImportOptionsSection section, int index);
  void didChangeText(ImportOptionsSection section, const std::string& text);
  ImportFileViewModel buildImportFile() const;

  const ImportFileViewModel& originalImportFile() const { return original_; }
  const ImportFileSpecs& form() const { return form_; }
  const ImportFileSpecsAvailability& availableImportFileOptions() const { return available_; }

 private:
  void publish() { groupsRelay.accept(groups()); }

  std::shared_ptr<const ImportFileSpecsCalculator> calculator_;
  ImportFileViewModel original_ = ImportFileViewModel::empty();
  ImportFileSpecs form_;
  ImportFileSpecsAvailability available_ = ImportFileSpecsAvailability::empty();
};

}  // namespace tavrine
