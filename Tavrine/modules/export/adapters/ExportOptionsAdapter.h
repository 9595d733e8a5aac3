#pragma once
// The export-options step of the template wizard: the ten options of a
// template as the user edits them, shown only where the template's format
// offers them (and, from the encoding on, indentation aside, only in text
// projects). Always valid; `makeExportOptions` is its result. A value the
// format does not offer stays as it was given. Qt-free; the screen renders
// `groups()` and reports choices and texts back. Used on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/export/model/ExportOptionAvailability.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/forms/FormSections.h"

namespace tavrine {

// One group of the form as the screen shows it: a title and radio choices,
// one checkmark, or one text field (told apart by its identifier).
struct ExportOptionGroup {
  enum class Kind { radio, checkmark, text };
  ExportOptionsSection section = ExportOptionsSection::versionOptions;
  Kind kind = Kind::radio;
  std::string title;
  std::string description;
  std::optional<std::string> descriptionLink;  // a help article, offered as "learn more"
  std::string infoText;                        // behind the title's info button; empty: no button
  std::vector<std::string> choices;
  int selectedChoice = -1;
  int textIdentifier = 0;
  std::string text;
  int maxNumberOfChars = 0;  // 0: no limit
};

class ExportOptionsAdapter {
 public:
  static constexpr int kTableNameIdentifier = 17;
  static constexpr int kDelimiterIdentifier = 902;
  static constexpr int kEscapeCharacterIdentifier = 2588;

  explicit ExportOptionsAdapter(ProjectViewModel project);

  void configure(SupportedExportFile format, const ExportFileSpecsViewModel& options, TransactionMode mode);
  std::vector<ExportOptionGroup> groups() const;
  // A radio choice of a group, by its index among the group's choices; the checkmark toggles.
  void didSelectOption(ExportOptionsSection section, int choice);
  void didChangeText(int identifier, const std::string& text);
  ExportFileSpecsViewModel makeExportOptions() const;
  // Done (goForward) carries the options; back carries nothing.
  EntityPayload makePayload(NavigationIntent intent, WizardStep step) const;

  const ExportOptionAvailability& availableExportFileOptions() const { return available_; }
  TransactionMode transactionMode() const { return mode_; }

 private:
  bool editableText() const { return project_.keyType == ProjectKeyType::editableText; }

  const ProjectViewModel project_;
  SupportedExportFile originalExportFile_ = SupportedExportFile::unsupported;
  ExportOptionAvailability available_;
  TransactionMode mode_ = TransactionMode::create;
  HeaderRowOption formHeaderRowOption_ = HeaderRowOption::notApplicable();
  DelimiterOption formDelimiterOption_;
  IndentationOption formIndentationOption_ = IndentationOption::notApplicable;
  TableNameOption formDefaultTableNameOption_;
  OptionalEscapeCharacter formOptionalEscapeCharacter_;
  SupportedFileEncoding formFileEncoding_ = SupportedFileEncoding::utf8;
  SupportedPlaceholderPattern formPlaceholderPattern_ = SupportedPlaceholderPattern::tavrineStyle;
  SupportedPluralHandling formpluralHandling_ = SupportedPluralHandling::none;
  SupportedFileVersion formFileVersion_ = SupportedFileVersion::notApplicable;
  NewLine formNewLine_ = NewLine::unixStyle;
};

// Display names of the option values.
std::string optionName(SupportedFileEncoding encoding);
std::string optionName(SupportedFileVersion version);
std::string optionName(SupportedPluralHandling handling);
std::string pluralHandlingDescription(SupportedPluralHandling handling);
// The placeholder patterns a plural handling allows, in order; never empty.
std::vector<SupportedPlaceholderPattern> placeholderPatterns(SupportedPluralHandling handling);

}  // namespace tavrine
