/*
 * Builds an XLIFF 1.2 or 2.0 document for one table and language pair as a pugixml tree, then
 * saves it to text. Each matching key becomes a unit under its file and optional group, which are
 * looked up by attribute and created on first use. Values with inline markup enter the tree as
 * numbered marks and are swapped for the real markup in the saved text, so the swap has to stay
 * behind the save.
 */
#include "Tavrine/export/generators/XliffFileGenerator.h"
#include "Tavrine/shared/BlankText.h"

#include <pugixml.hpp>
#include <sstream>

#include "Tavrine/export/generators/PluralEncoding.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

// Splits at every line break character; "\r\n" leaves an empty piece.
std::vector<std::string> noteLines(std::string_view text) {
  // Starts with one line, so an empty text still gives one empty piece.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t breakLength = 0;
    // Covers line feed, vertical tab, form feed and carriage return; the branches after it match
    // the UTF-8 bytes of U+0085, U+2028 and U+2029.
    if (c >= 0x0A && c <= 0x0D) {
      breakLength = 1;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      breakLength = 2;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      breakLength = 3;
    }
    if (breakLength) {
      lines.emplace_back();
      // The loop's own step skips the last byte of the break.
      i += breakLength - 1;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

bool hasValueIn(const TranslationKeyViewModel& key, const KnownLanguage& language) {
  return findValue(key, language.localeId) != nullptr;
}

// pugixml gives an empty string for a missing attribute, so an empty value also matches a child
// that lacks it. With no match the returned node is null and tests false.
pugi::xml_node childWithAttribute(pugi::xml_node parent, const char* element, const char* name,
                                  const std::string& value) {
  for (auto child : parent.children(element)) {
    if (value == child.attribute(name).value()) return child;
  }
  return {};
}

void setText(pugi::xml_node node, const std::string& text) {
  node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Stands for one value's markup while the document is laid out: the layout
// would indent inside mixed content and so change the text. U+FFFF is no
// XML character, so no text of the document holds it.
constexpr std::string_view kStandInMark = "\xEF\xBF\xBF";
// Index 3 gives the digit 3 between two marks; withMarkups reads the index back from there.
std::string markupStandIn(std::size_t index) {
  return std::string(kStandInMark) + std::to_string(index) + std::string(kStandInMark);
}

// Expects marks in pairs with an index into the list between them. Each round copies the text
// before the first mark, appends the indexed markup and cuts the input past the closing mark, so
// inserted markup is not scanned again.
std::string withMarkups(std::string_view text, const std::vector<std::string>& markups) {
  std::string out;
  out.reserve(text.size());
  for (auto at = text.find(kStandInMark); at != std::string_view::npos; at = text.find(kStandInMark)) {
    out.append(text.substr(0, at));
    text.remove_prefix(at + kStandInMark.size());
    const auto end = text.find(kStandInMark);
    out += markups.at(std::stoul(std::string(text.substr(0, end))));
    text.remove_prefix(end + kStandInMark.size());
  }
  out.append(text);
  return out;
}

}  // namespace

std::optional<std::string> XliffFileGeneratorImpl::exportText(const TranslationKeyViewModel& key,
                                                              const KnownLanguage& language,
                                                              const ExportFileSpecsViewModel& options) const {
  // Having no value is kept apart from having an empty one: the caller then leaves out the target,
  // but writes an empty source.
  if (!hasValueIn(key, language)) return std::nullopt;
  // Capitalization is applied here to singular texts only; plural keys are handed whole to
  // pluralCellText.
  std::string text = key.isPlural ? pluralCellText(*this, key, language, options)
                                  : capitalize(singularText(key, language), key.capitalizationPreference,
                                               language.locale);
  return convertPlaceholders(std::move(text), options);
}

void XliffFileGeneratorImpl::generateXliffDocument(const std::string& tableName,
                                                   const ExportFileSpecsViewModel& options,
                                                   const KnownLanguage& baseLanguage, const KnownLanguage& language,
                                                   const std::vector<TranslationKeyViewModel>& keys,
                                                   ExportProgress* progress,
                                                   std::vector<SerializedExportFile>& results) const {
  // Any version other than 2.0 is written as 1.2.
  const bool v12 = options.fileVersion != SupportedFileVersion::version2_0;
  const std::string fallback = fallbackTableName(options, "string_assets");
  const std::string sourceLanguage = languageTag(baseLanguage.localeId);
  const std::string targetLanguage = languageTag(language.localeId);
  pugi::xml_document document;
  auto declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  declaration.append_attribute("standalone") = "no";
  auto root = document.append_child("xliff");
  // Version 2.0 names the languages once on the root; 1.2 repeats them on each file element below.
  if (!v12) {
    root.append_attribute("srcLang") = sourceLanguage.c_str();
    root.append_attribute("trgLang") = targetLanguage.c_str();
  }
  root.append_attribute("version") = v12 ? "1.2" : "2.0";
  root.append_attribute("xmlns") =
      v12 ? "urn:oasis:names:tc:xliff:document:1.2" : "urn:oasis:names:tc:xliff:document:2.0";
  root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
  root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";

  std::vector<std::string> markups;
  // A value holding inline markup is written as that markup.
  const auto setValue = [&](pugi::xml_node node, const std::string& text, bool characterData) {
    // A text flagged as character data, or without '<', stays text, and so does one that does not
    // parse as value markup; pugixml escapes these on saving.
    if (characterData || text.find('<') == std::string::npos) return setText(node, text);
    pugi::xml_document fragment;
    if (!parseValueMarkup(text, fragment)) return setText(node, text);
    // The index is the list's size before the push, so the mark and the entry added next stay
    // paired.
    setText(node, markupStandIn(markups.size()));
    markups.push_back(inlineXml(fragment));
  };
  std::size_t matched = 0;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    ++matched;
    const std::string keyId = customAttribute(key, "key_id");
    const std::string fileName = customAttribute(key, "file_name");
    // A key named after its <file> (a name several files hold) is its unit's name there.
    const std::string unitName = xliffUnitNameOf(key.id, fileName);
    // A "key_id" attribute becomes the id and moves the unit name into the name attribute; without
    // one the unit name is the id and no name is written.
    const std::string id = keyId.empty() ? unitName : keyId;
    const std::string name = keyId.empty() ? std::string() : unitName;
    const std::string fileId = customAttribute(key, "file_id");
    const std::string groupName = customAttribute(key, "group_name");
    const std::string groupId = customAttribute(key, "group_id");
    const std::string original = isBlank(fileName) ? std::string("unknown_file_name") : fileName;

    // Files are told apart by this attribute alone, so keys without a file name gather under
    // "unknown_file_name" wherever they stand in the list.
    auto file = childWithAttribute(root, "file", "original", original);
    if (!file) {
      file = root.append_child("file");
      if (!v12) file.append_attribute("id") = isBlank(fileId) ? "unknown_file_id" : fileId.c_str();
      file.append_attribute("original") = original.c_str();
      if (v12) {
        file.append_attribute("source-language") = sourceLanguage.c_str();
        file.append_attribute("target-language") = targetLanguage.c_str();
        if (!isBlank(fileName)) {
          // Appended while the file element is new and has no body yet, as XLIFF 1.2 wants the
          // header first.
          auto external = file.append_child("header").append_child("skl").append_child("external-file");
          external.append_attribute("href") = fileName.c_str();
          if (!isBlank(fileId)) external.append_attribute("uid") = fileId.c_str();
        }
      }
    }
    pugi::xml_node parent = file;
    if (v12) {
      parent = file.child("body");
      if (!parent) parent = file.append_child("body");
    }
    if (!isBlank(groupName) || !isBlank(groupId)) {
      const char* nameAttribute = v12 ? "resname" : "name";
      // The search covers direct children of this file or body, so equal group names in different
      // files stay separate groups.
      auto group = childWithAttribute(parent, "group", nameAttribute, groupName);
      if (!group) {
        group = parent.append_child("group");
        if (!isBlank(groupId)) group.append_attribute("id") = groupId.c_str();
        group.append_attribute(nameAttribute) = groupName.c_str();
      }
      parent = group;
    }
    auto unit = parent.append_child(v12 ? "trans-unit" : "unit");
    unit.append_attribute("id") = id.c_str();
    if (!isBlank(name)) unit.append_attribute(v12 ? "resname" : "name") = name.c_str();
    const auto source = exportText(key, baseLanguage, options).value_or(std::string());
    const auto target = exportText(key, language, options);
    // White space at a text's ends is read back only where the unit says to keep it.
    const auto edged = [](const std::string& text) { return !text.empty() && trimWhitespace(text).size() != text.size(); };
    if (edged(source) || (target && edged(*target))) unit.append_attribute("xml:space") = "preserve";
    // In 1.2 the unit itself takes the source and target; 2.0 puts them in a segment inside it.
    auto segment = v12 ? unit : unit.append_child("segment");
    const bool characterData = customAttribute(key, std::string(xliffCharacterDataAttributeKey)) == "true";
    setValue(segment.append_child("source"), source, characterData);
    if (target) setValue(segment.append_child("target"), *target, characterData);
    if (!isBlank(key.description.string)) {
      auto notes = v12 ? unit : unit.append_child("notes");
      for (const auto& line : noteLines(key.description.string)) setText(notes.append_child("note"), line);
    }
  }
  // Decided by the count, since the tree holds a root even without units.
  if (matched == 0) return;

  // The layout options shape only the markup; texts keep their tabs and line feeds.
  const auto indentation = options.indentationOption;
  const std::string indent = indentation == IndentationOption::indentByTwoSpaces    ? "  "
                             : indentation == IndentationOption::indentByFourSpaces ? "    "
                                                                                    : "\t";
  // Keeps empty elements as a start and end tag pair.
  unsigned flags = pugi::format_no_empty_element_tags;
  flags |= indentation == IndentationOption::minimizeFileSize ? pugi::format_raw : pugi::format_indent;
  std::ostringstream out;
  // The declaration added above is the one written; pugixml adds its own only to a document
  // without one.
  document.save(out, indent.c_str(), flags, pugi::encoding_utf8);
  std::string text = out.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Done on the saved text, so the markup is neither escaped nor indented.
  if (!markups.empty()) text = withMarkups(text, markups);
  if (progress) progress->advance();
  SerializedExportFile result;
  result.targetLanguage = language;
  result.targetFileFormat = SupportedExportFile::unityXliff;
  result.serializedContent = std::move(text);
  result.fileSpecs = options;
  result.targetTableName = tableName;
  results.push_back(std::move(result));
}

}  // namespace tavrine
