/*
 * Turns the reading options of one file into form rows, and the user's choices back into options.
 * setImportFile copies the file's options into form_; formReady must follow it, as it looks up
 * what the file's format allows and publishes the first rows. Choices then arrive as a section and
 * an index, which is resolved against the same list that groups() offered. buildImportFile finally
 * joins form_ with the original file.
 */
#include "Tavrine/modules/import/adapters/ImportOptionsAdapter.h"

#include <algorithm>

#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/import/model/SupportedFileVersionNames.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using S = ImportOptionsSection;
using K = ImportOptionsGroup::Kind;
using H = SupportedPluralHandling;
using P = SupportedPlaceholderPattern;

// The order matters: didSelectOption falls back to the first pattern when the chosen one does not
// fit, and calls front() without a check, so no list may be empty.
std::vector<SupportedPlaceholderPattern> placeholderPatternsFitting(SupportedPluralHandling handling) {
  switch (handling) {
    case H::iosStrings:
    case H::iosStringsDict:
    case H::xcodeStringCatalog: return {P::iosStyle};
    case H::android: return {P::androidStyle};
    case H::icu: return {P::icuStyle};
    case H::po: return {P::printfStyle, P::noPattern};
    case H::json:
    case H::none: break;
  }
  return {P::printfStyle, P::tavrineStyle, P::noPattern};
}

namespace {

std::string pluralName(H h) {
  switch (h) {
    case H::iosStrings: return "Strings";
    case H::iosStringsDict: return "Strings dictionary";
    case H::xcodeStringCatalog: return "String catalog";
    case H::android: return "Android";
    case H::json: return "JSON";
    case H::icu: return "ICU";
    case H::po: return "PO";
    case H::none: break;
  }
  return localized("not_applicable");
}

std::string pluralDescriptionKey(H h) {
  switch (h) {
    case H::iosStrings: return "plural_handling_apple_strings";
    case H::iosStringsDict: return "plural_handling_apple_strings_dictionary";
    case H::xcodeStringCatalog: return "plural_handling_xcode_string_catalog";
    case H::android: return "plural_handling_android";
    case H::json: return "plural_handling_json";
    case H::icu: return "plural_handling_icu";
    case H::po: return "plural_handling_po";
    case H::none: break;
  }
  return "plural_handling_none";
}

std::string encodingName(SupportedFileEncoding e) {
  switch (e) {
    case SupportedFileEncoding::utf8: return "UTF-8";
    case SupportedFileEncoding::utf16BE: return "UTF-16 - Big Endian";
    case SupportedFileEncoding::utf16LE: return "UTF-16 - Little Endian";
    case SupportedFileEncoding::notApplicable: break;
  }
  return localized("not_applicable");
}

// The names keep the order of the values, so an index the screen sends back points at the same
// value. With UTF-8 and UTF-16 big endian as values and the latter current, selected is 1; it
// stays -1 when the current value is not on offer.
template <class T, class Name>
ImportOptionsGroup choices(S section, const std::vector<T>& values, T current, Name nameOf) {
  ImportOptionsGroup g;
  g.section = section;
  g.kind = K::choices;
  for (std::size_t i = 0; i < values.size(); ++i) {
    g.choices.push_back(std::string(nameOf(values[i])));
    if (values[i] == current) g.selected = static_cast<int>(i);
  }
  return g;
}

// The kind is left at its default, which is header.
ImportOptionsGroup header(S section, const char* key, std::optional<std::string> info = std::nullopt) {
  ImportOptionsGroup g;
  g.section = section;
  g.title = localized(key);
  g.info = std::move(info);
  return g;
}

ImportOptionsGroup text(S section, std::string value, int maxChars) {
  ImportOptionsGroup g;
  g.section = section;
  g.kind = K::text;
  g.text = std::move(value);
  g.maxNumberOfChars = maxChars;
  return g;
}

ImportOptionsGroup describe(S section, std::string description, std::optional<std::string> link = std::nullopt) {
  ImportOptionsGroup g;
  g.section = section;
  g.kind = K::description;
  g.title = std::move(description);
  g.link = std::move(link);
  return g;
}

template <class T>
bool contains(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Gives nothing for an index outside the list. The sign is tested before the cast, since -1 as a
// size_t would be a huge position.
template <class T>
std::optional<T> at(const std::vector<T>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return std::nullopt;
  return list[static_cast<std::size_t>(index)];
}

}  // namespace

ImportOptionsAdapter::ImportOptionsAdapter(std::shared_ptr<const ImportFileSpecsCalculator> calculator)
    : calculator_(std::move(calculator)) {
  // Holds only until setImportFile replaces the whole form.
  form_.placeHolderPattern = P::tavrineStyle;
}

// Publishes nothing and leaves available_ as it was, so the rows match the new file only after
// formReady.
void ImportOptionsAdapter::setImportFile(const ImportFileViewModel& file) {
  original_ = file;
  form_ = file.fileSpecs;
}

void ImportOptionsAdapter::formReady() {
  const auto format = original_.supportedImportFile;
  available_ = calculator_->specs(format);
  // Android XML and unsupported files get no save button, though their rows are still published.
  shouldShowSaveButton.accept(format != SupportedImportFile::androidXmlStrings && format != SupportedImportFile::unsupported);
  helpButtonUrlRelay.accept(helpArticleUrl(format));
  // Comes last because groups() reads available_.
  publish();
}

// Builds all rows anew on each call: available_ decides whether an optional section appears, form_
// mostly what it shows. The encoding, plural and placeholder sections appear for every format.
std::vector<ImportOptionsGroup> ImportOptionsAdapter::groups() const {
  const auto& a = available_;
  std::vector<ImportOptionsGroup> out;
  // A notApplicable entry in the list means the format lacks the option, and the title is then
  // left out with the choices.
  if (!contains(a.fileVersionOptions, SupportedFileVersion::notApplicable)) {
    out.push_back(header(S::fileVersionTitle, "title_version"));
    out.push_back(choices(S::fileVersion, a.fileVersionOptions, form_.fileVersion,
                          [](SupportedFileVersion v) { return name(v); }));
  }
  if (!a.tableNameOption.isNotApplicable()) {
    out.push_back(header(S::tableNameTitle, "title_table_name", localized("table_name_while_importing_description")));
    // The title depends on the format, the entry below it on the file's own option, so a title can
    // stand alone.
    if (!form_.tableNameOption.isNotApplicable()) out.push_back(text(S::tableName, form_.tableNameOption.text(), 0));
  }
  // A negative raw value stands for a format without this option; 0 already counts as having it.
  if (a.headerRowOption.rawValue() >= 0) {
    out.push_back(header(S::headerRowTitle, "title_header_row"));
    ImportOptionsGroup check;
    check.section = S::headerRow;
    check.kind = K::check;
    check.title = localized("contains_header_row");
    // A positive count of any size shows as checked: 0 gives 0, while 1 and 3 both give 1.
    check.selected = form_.headerRowOption.rawValue() > 0 ? 1 : 0;
    out.push_back(check);
  }
  if (!a.delimiterOption.isNotApplicable()) {
    out.push_back(header(S::delimiterTitle, "title_delimiter"));
    if (!form_.delimiterOption.isNotApplicable()) out.push_back(text(S::delimiter, form_.delimiterOption.text(), 1));
  }
  if (!a.fieldEnclosedByOption.isNotApplicable()) {
    out.push_back(header(S::optionalEscapeCharacterTitle, "title_optional_escape_character"));
    // The format's character, as the form shows it; Save keeps the file's own unless edited.
    out.push_back(text(S::optionalEscapeCharacter, a.fieldEnclosedByOption.text(), 1));
  }
  if (!contains(a.unrealTextCollapseMode, UnrealTextCollapseMode::notApplicable)) {
    out.push_back(header(S::unrealCollapseModeTitle, "title_unreal_collapse_mode"));
    out.push_back(choices(S::unrealCollapseMode, a.unrealTextCollapseMode, form_.unrealTextCollapseMode,
                          [](UnrealTextCollapseMode m) { return name(m); }));
    const auto d = description(form_.unrealTextCollapseMode);
    // A description made only of spaces, tabs and line feeds gets no row.
    if (d.find_first_not_of(" \t\n") != std::string::npos) out.push_back(describe(S::unrealCollapseModeDescription, d));
  }
  out.push_back(header(S::fileEncodingTitle, "title_file_encoding"));
  out.push_back(choices(S::fileEncoding, a.fileEncodingOptions, form_.fileEncoding, encodingName));
  out.push_back(header(S::pluralHandlingTitle, "title_plural_handling"));
  out.push_back(choices(S::pluralHandling, a.pluralHandlingOptions, form_.pluralHandling, pluralName));
  out.push_back(describe(S::pluralHandlingDescription, localized(pluralDescriptionKey(form_.pluralHandling))));
  out.push_back(header(S::placeholderPatternTitle, "title_placeholder_pattern"));
  // The list comes from the chosen plural style, not from available_, so it changes with that
  // choice. didSelectOption has to call the same function, or an index would pick another pattern
  // than the one shown.
  out.push_back(choices(S::placeholderPattern, placeholderPatternsFitting(form_.pluralHandling),
                        form_.placeHolderPattern, [](P p) { return name(p); }));
  out.push_back(describe(S::placeholderPatternDescription, description(form_.placeHolderPattern),
                         documentationUrl(form_.placeHolderPattern)));
  if (!contains(a.newLineOptions, NewLine::doesntMatter)) {
    out.push_back(header(S::newLineTitle, "title_new_line"));
    out.push_back(choices(S::newLine, a.newLineOptions, form_.newLine, [](NewLine n) { return name(n); }));
  }
  return out;
}

// An index out of range leaves the option as it is, but the rows are still published. Titles,
// descriptions and text entries end in the default case and publish nothing.
void ImportOptionsAdapter::didSelectOption(ImportOptionsSection section, int index) {
  const auto& a = available_;
  switch (section) {
    case S::fileVersion:
      if (auto v = at(a.fileVersionOptions, index)) form_.fileVersion = *v;
      break;
    case S::headerRow:
      // One tap toggles between no header row and one.
      if (form_.headerRowOption.rawValue() < 0) return;
      // The index plays no part here: 0 becomes 1, and any positive count becomes 0.
      form_.headerRowOption = HeaderRowOption::canHaveHeaderRow(form_.headerRowOption.rawValue() == 0 ? 1 : 0);
      break;
    case S::unrealCollapseMode:
      if (auto m = at(a.unrealTextCollapseMode, index)) form_.unrealTextCollapseMode = *m;
      break;
    case S::fileEncoding:
      if (auto e = at(a.fileEncodingOptions, index)) form_.fileEncoding = *e;
      break;
    case S::pluralHandling:
      if (auto h = at(a.pluralHandlingOptions, index)) {
        form_.pluralHandling = *h;
        const auto fitting = placeholderPatternsFitting(*h);
        // Keeps the pattern on offer for the new plural style. From Android to PO, androidStyle is
        // not in the PO list and becomes printfStyle, while noPattern would be kept.
        if (!contains(fitting, form_.placeHolderPattern)) form_.placeHolderPattern = fitting.front();
      }
      break;
    case S::placeholderPattern:
      if (auto p = at(placeholderPatternsFitting(form_.pluralHandling), index)) form_.placeHolderPattern = *p;
      break;
    case S::newLine:
      if (auto n = at(a.newLineOptions, index)) form_.newLine = *n;
      break;
    default: return;
  }
  publish();
}

// Changes form_ without publishing, so the rows are not rebuilt at every keystroke; groupsRelay
// keeps its earlier rows until the next publish.
void ImportOptionsAdapter::didChangeText(ImportOptionsSection section, const std::string& value) {
  // Stored as typed, the empty text included.
  switch (section) {
    case S::tableName: form_.tableNameOption = TableNameOption::carrying(value); break;
    case S::delimiter: form_.delimiterOption = DelimiterOption::carrying(value); break;
    case S::optionalEscapeCharacter: form_.optionalEscapeCharacter = OptionalEscapeCharacter::carrying(value); break;
    default: break;
  }
}

// Only the options are replaced; the rest comes from the file as it was set. original_ stays
// untouched, so this can be called again after further edits.
ImportFileViewModel ImportOptionsAdapter::buildImportFile() const {
  auto file = original_;
  file.fileSpecs = form_;
  return file;
}

}  // namespace tavrine
