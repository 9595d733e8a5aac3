/*
 * Keeps an editable copy of a template's export options and describes it as a list of form groups.
 * configure() loads the values and works out what the format offers; groups() builds the form from
 * both, and didSelectOption() and didChangeText() write the user's edits back. Choices travel as
 * indexes, so groups() and didSelectOption() must use the same lists in the same order. Plural
 * handling also decides which placeholder patterns are allowed, so the groups have to be read
 * again after it changes. makeExportOptions() gathers the values into the result.
 */
#include "Tavrine/modules/export/adapters/ExportOptionsAdapter.h"

#include <algorithm>

#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/import/model/SupportedPluralHandling.h"
#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

template <class T>
bool contains(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Choices keep the order of options, so a choice's index is also the index of its value. With
// options UTF-8, UTF-16 BE and UTF-16 LE and UTF-16 BE selected, selectedChoice becomes 1. A
// selected value that is not in the list leaves it at -1: no choice is marked, and the stored
// value is not changed.
template <class T, class Name>
ExportOptionGroup radio(ExportOptionsSection section, const char* titleKey, const std::vector<T>& options, T selected,
                        Name name) {
  ExportOptionGroup g;
  g.section = section;
  g.kind = ExportOptionGroup::Kind::radio;
  g.title = platform::strings::localized(titleKey);
  for (std::size_t i = 0; i < options.size(); ++i) {
    g.choices.push_back(name(options[i]));
    if (options[i] == selected) g.selectedChoice = int(i);
  }
  return g;
}

// The identifier is what didChangeText() later receives to find the edited field. A maxChars of 0
// means no limit.
ExportOptionGroup textGroup(ExportOptionsSection section, const char* titleKey, int identifier, std::string text,
                            int maxChars) {
  ExportOptionGroup g;
  g.section = section;
  g.kind = ExportOptionGroup::Kind::text;
  g.title = platform::strings::localized(titleKey);
  g.textIdentifier = identifier;
  g.text = std::move(text);
  g.maxNumberOfChars = maxChars;
  return g;
}

}  // namespace

std::string optionName(SupportedFileEncoding encoding) {
  switch (encoding) {
    case SupportedFileEncoding::utf8: return "UTF-8";
    case SupportedFileEncoding::utf16BE: return "UTF-16 BE";
    case SupportedFileEncoding::utf16LE: return "UTF-16 LE";
    // Leaves the switch for the localized text below. With no default label, a compiler can warn
    // when a new encoding is not handled here.
    case SupportedFileEncoding::notApplicable: break;
  }
  return platform::strings::localized("not_applicable");
}

std::string optionName(SupportedFileVersion version) {
  if (version == SupportedFileVersion::notApplicable) return platform::strings::localized("not_applicable");
  return std::string(toRaw(version));
}

std::string optionName(SupportedPluralHandling handling) {
  switch (handling) {
    case SupportedPluralHandling::iosStrings: return "iOS Strings";
    case SupportedPluralHandling::iosStringsDict: return "iOS Strings Dictionary";
    case SupportedPluralHandling::xcodeStringCatalog: return "String Catalog";
    case SupportedPluralHandling::android: return "Android strings.xml";
    case SupportedPluralHandling::json: return "JSON";
    case SupportedPluralHandling::icu: return "ICU";
    case SupportedPluralHandling::po: return "PO (Portable Object)";
    case SupportedPluralHandling::none: break;
  }
  return exportOnceTitle(platform::strings::localized("common_none"));
}

// Covers the same cases as optionName() for plural handling, so a new handling needs an entry in
// both.
std::string pluralHandlingDescription(SupportedPluralHandling handling) {
  switch (handling) {
    case SupportedPluralHandling::iosStrings: return platform::strings::localized("plural_handling_apple_strings");
    case SupportedPluralHandling::iosStringsDict:
      return platform::strings::localized("plural_handling_apple_strings_dictionary");
    case SupportedPluralHandling::xcodeStringCatalog:
      return platform::strings::localized("plural_handling_xcode_string_catalog");
    case SupportedPluralHandling::android: return platform::strings::localized("plural_handling_android");
    case SupportedPluralHandling::json: return platform::strings::localized("plural_handling_json");
    case SupportedPluralHandling::icu: return platform::strings::localized("plural_handling_icu");
    case SupportedPluralHandling::po: return platform::strings::localized("plural_handling_po");
    case SupportedPluralHandling::none: break;
  }
  return platform::strings::localized("plural_handling_none");
}

ExportOptionsAdapter::ExportOptionsAdapter(ProjectViewModel project) : project_(std::move(project)) {}

// The values are copied as given, without checking them against the format. The availability is
// computed once here and kept, so groups() and didSelectOption() work from the same lists until
// the next call.
void ExportOptionsAdapter::configure(SupportedExportFile format, const ExportFileSpecsViewModel& o, TransactionMode mode) {
  originalExportFile_ = format;
  formHeaderRowOption_ = o.headerRowOption;
  formDelimiterOption_ = o.delimiterOption;
  formIndentationOption_ = o.indentationOption;
  formDefaultTableNameOption_ = o.defaultTableNameOption;
  formOptionalEscapeCharacter_ = o.optionalEscapeCharacter;
  formFileEncoding_ = o.fileEncoding;
  formPlaceholderPattern_ = o.placeHolderPattern;
  formpluralHandling_ = o.pluralHandling;
  formFileVersion_ = o.fileVersion;
  formNewLine_ = o.newLine;
  mode_ = mode;
  available_ = ExportOptionAvailabilityCalculatorImpl().availability(format);
}

std::vector<ExportOptionGroup> ExportOptionsAdapter::groups() const {
  using S = ExportOptionsSection;
  std::vector<ExportOptionGroup> out;
  const auto& a = available_;
  // The marker value inside the list, not an empty list, says that the format has no versions to
  // choose from. Indentation and new line below are tested in the same way with their own markers.
  if (!contains(a.fileVersionOptions, SupportedFileVersion::notApplicable)) {
    out.push_back(radio(S::versionOptions, "title_version", a.fileVersionOptions, formFileVersion_,
                        [](SupportedFileVersion v) { return optionName(v); }));
  }
  // Both sides must apply: the format has to offer a table name, and the stored option has to
  // carry one, because the field shows the stored text.
  if (!a.defaultTableNameOption.isNotApplicable() && !formDefaultTableNameOption_.isNotApplicable()) {
    auto g = textGroup(S::tableName, "title_default_table_name", kTableNameIdentifier,
                       formDefaultTableNameOption_.text(), 0);
    g.infoText = platform::strings::localized("default_table_name_description");
    out.push_back(std::move(g));
  }
  // A negative raw value means the format has no header row option at all; 0 and above mean the
  // checkmark is offered.
  if (a.headerRowOption.rawValue() >= 0) {
    ExportOptionGroup g;
    g.section = S::headerRow;
    g.kind = ExportOptionGroup::Kind::checkmark;
    g.title = platform::strings::localized("title_header_row");
    g.choices = {platform::strings::localized("contains_header_row")};
    // The single choice has index 0, so a raw value of 1 gives 0 and a tick, while 0 or a negative
    // value gives -1 and no tick.
    g.selectedChoice = formHeaderRowOption_.rawValue() > 0 ? 0 : -1;
    out.push_back(std::move(g));
  }
  // The fields show the format's usual characters; the result keeps the stored ones until the user types.
  if (!a.delimiterOption.isNotApplicable()) {
    out.push_back(textGroup(S::delimiter, "title_delimiter", kDelimiterIdentifier, a.delimiterOption.text(), 1));
  }
  if (!a.fieldEnclosedByOption.isNotApplicable()) {
    out.push_back(textGroup(S::optionalEscapeCharacter, "title_optional_escape_character", kEscapeCharacterIdentifier,
                            a.fieldEnclosedByOption.text(), 1));
  }
  if (editableText()) {
    out.push_back(radio(S::fileEncoding, "title_file_encoding", a.fileEncodingOptions, formFileEncoding_,
                        [](SupportedFileEncoding e) { return optionName(e); }));
  }
  if (!contains(a.indentationOptions, IndentationOption::notApplicable)) {
    out.push_back(radio(S::indentationOptions, "indentation", a.indentationOptions, formIndentationOption_,
                        [](IndentationOption i) { return name(i); }));
  }
  if (editableText()) {
    auto plural = radio(S::pluralHandling, "title_plural_handling", a.pluralHandlingOptions, formpluralHandling_,
                        [](SupportedPluralHandling p) { return optionName(p); });
    // The description and link belong to the current handling, not to the whole list, so they
    // change with the selection.
    plural.description = pluralHandlingDescription(formpluralHandling_);
    plural.descriptionLink = documentationUrl(formpluralHandling_);
    out.push_back(std::move(plural));
    // The patterns come from the current plural handling and not from the format's availability.
    // didSelectOption() calls the same function, which keeps the indexes in step.
    auto pattern = radio(S::placeholderPattern, "title_placeholder_pattern", placeholderPatterns(formpluralHandling_),
                         formPlaceholderPattern_, [](SupportedPlaceholderPattern p) { return name(p); });
    pattern.description = description(formPlaceholderPattern_);
    pattern.descriptionLink = documentationUrl(formPlaceholderPattern_);
    out.push_back(std::move(pattern));
    if (!contains(a.newLineOptions, NewLine::doesntMatter)) {
      out.push_back(radio(S::newLine, "title_new_line", a.newLineOptions, formNewLine_, [](NewLine n) { return name(n); }));
    }
  }
  return out;
}

void ExportOptionsAdapter::didSelectOption(ExportOptionsSection section, int choice) {
  using S = ExportOptionsSection;
  const auto& a = available_;
  // An index outside the list is ignored and the field keeps its value: for three entries, 0 to 2
  // are accepted, while -1 and 3 do nothing.
  auto pick = [choice](const auto& list, auto& field) {
    if (choice >= 0 && std::size_t(choice) < list.size()) field = list[std::size_t(choice)];
  };
  switch (section) {
    case S::versionOptions: pick(a.fileVersionOptions, formFileVersion_); break;
    case S::fileEncoding: pick(a.fileEncodingOptions, formFileEncoding_); break;
    case S::indentationOptions: pick(a.indentationOptions, formIndentationOption_); break;
    case S::pluralHandling: {
      // The handling has to be stored first, because the allowed patterns are looked up from it on
      // the next step.
      pick(a.pluralHandlingOptions, formpluralHandling_);
      // A pattern the new handling does not allow gives way to its first one.
      const auto allowed = placeholderPatterns(formpluralHandling_);
      // A pattern that is still allowed is kept, so changing the handling does not reset the
      // user's choice needlessly. front() relies on placeholderPatterns() never returning an empty
      // list.
      if (!contains(allowed, formPlaceholderPattern_)) formPlaceholderPattern_ = allowed.front();
      break;
    }
    // The list is a temporary that lives until the call ends, which is enough because pick copies
    // the chosen value into the field.
    case S::placeholderPattern: pick(placeholderPatterns(formpluralHandling_), formPlaceholderPattern_); break;
    case S::newLine: pick(a.newLineOptions, formNewLine_); break;
    case S::headerRow:
      // The choice index plays no part: a raw value above 0 becomes 0, and 0 or a negative value
      // becomes 1.
      formHeaderRowOption_ = HeaderRowOption::canHaveHeaderRow(formHeaderRowOption_.rawValue() > 0 ? 0 : 1);
      break;
    // The sections with text fields end up here unchanged; their edits arrive through
    // didChangeText().
    default: break;
  }
}

// Stores the text as it comes, without trimming it or applying the one-character limit, which
// groups() only passes on for the field to use. An unknown identifier changes nothing.
void ExportOptionsAdapter::didChangeText(int identifier, const std::string& text) {
  switch (identifier) {
    case kTableNameIdentifier: formDefaultTableNameOption_ = TableNameOption::carrying(text); break;
    case kDelimiterIdentifier: formDelimiterOption_ = DelimiterOption::carrying(text); break;
    case kEscapeCharacterIdentifier: formOptionalEscapeCharacter_ = OptionalEscapeCharacter::carrying(text); break;
    default: break;
  }
}

EntityPayload ExportOptionsAdapter::makePayload(NavigationIntent intent, WizardStep step) const {
  std::vector<platform::ui::AnyHashable> data;
  // When the intent is not goForward, the list stays empty, so edits are not handed on.
  if (intent == NavigationIntent::goForward) data.emplace_back(makeExportOptions());
  return stepPayload(step, intent, std::move(data), EntityType::exportOptions);
}

// The counterpart of configure(): without edits in between, the ten values come back as they were
// given, including those whose group is hidden for this format or project. A new option has to be
// added in both methods, or it would be lost on the way through this step.
ExportFileSpecsViewModel ExportOptionsAdapter::makeExportOptions() const {
  ExportFileSpecsViewModel o;
  o.headerRowOption = formHeaderRowOption_;
  o.delimiterOption = formDelimiterOption_;
  o.indentationOption = formIndentationOption_;
  o.defaultTableNameOption = formDefaultTableNameOption_;
  o.optionalEscapeCharacter = formOptionalEscapeCharacter_;
  o.fileEncoding = formFileEncoding_;
  o.placeHolderPattern = formPlaceholderPattern_;
  o.pluralHandling = formpluralHandling_;
  o.fileVersion = formFileVersion_;
  o.newLine = formNewLine_;
  return o;
}

}  // namespace tavrine
