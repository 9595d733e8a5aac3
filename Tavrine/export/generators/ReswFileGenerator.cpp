/*
 * Builds a Visual Studio string resource document in XML for one table of keys in one language.
 * The work starts in generateTable, which sends every element through one Writer: first the root
 * and its fixed schema and headers, then a data element for each key of the table. The Writer
 * appends to a single string and keeps a stack of open elements, so each open needs its close
 * before the text is taken out. The finished text is added to the caller's results; a table
 * without keys adds nothing.
 */
#include "Tavrine/export/generators/ReswFileGenerator.h"
#include "Tavrine/shared/BlankText.h"

#include <utility>

#include "Tavrine/export/generators/PluralEncoding.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/import/options/CharacterEscaper.h"

namespace tavrine {

namespace {

// The format's XML escaping, plus the line feed, which an attribute value would
// otherwise fold into a space.
std::string escaped(std::string_view text) {
  // Looked up on the first call and kept for later ones, since this runs for each attribute value
  // and text.
  static const auto escaping = exportFormatRow(SupportedExportFile::visualStudioResources).escaping;
  std::string out;
  for (char c : CharacterEscaperImpl().escape(text, escaping)) {
    // Replaced after the escaper has run, so the ampersand of the reference is not itself escaped:
    // "a\nb" ends up as "a&#10;b".
    if (c == '\n') {
      out += "&#10;";
    } else {
      out += c;
    }
  }
  return out;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;  // in written (sorted) order

// Writes elements one per line; the layout never touches texts, so a tab or
// line feed inside a value survives every indentation option.
class Writer {
 public:
  Writer(std::string indent, bool minimize) : indent_(std::move(indent)), minimize_(minimize) {}
  void open(const std::string& name, const Attributes& attributes = {}) {
    line();
    out_ += "<" + name + attrs(attributes) + ">";
    stack_.push_back(name);
  }
  void close() {
    // Copied, because pop_back destroys the string that back() refers to. Popping before line()
    // puts the end tag at the depth of its start tag: with root and data open, data closes one
    // indent deep. The stack must not be empty here.
    const auto name = stack_.back();
    stack_.pop_back();
    line();
    out_ += "</" + name + ">";
  }
  // Does not touch the stack, so no close() may follow.
  void empty(const std::string& name, const Attributes& attributes) {
    line();
    out_ += "<" + name + attrs(attributes) + " />";
  }
  // Start tag, value and end tag go out in one piece, which keeps layout whitespace out of the
  // value. Like empty(), it needs no close().
  void text(const std::string& name, const std::string& value, const Attributes& attributes = {}) {
    line();
    out_ += "<" + name + attrs(attributes) + ">" + escaped(value) + "</" + name + ">";
  }
  // Moves the buffer out without closing what is still open, so it comes last, once every element
  // has been closed.
  std::string finish() { return std::move(out_); }

 private:
  // Each attribute brings its own leading space, so an empty list leaves "<name>" as it is. Names
  // are written unescaped; only values are escaped.
  static std::string attrs(const Attributes& attributes) {
    std::string out;
    for (const auto& [name, value] : attributes) out += " " + name + "=\"" + escaped(value) + "\"";
    return out;
  }
  // The break goes before an element, not after it, so root starts on the line below the XML
  // declaration and the document ends without a line feed.
  void line() {
    if (minimize_) return;
    out_ += '\n';
    for (std::size_t i = 0; i < stack_.size(); ++i) out_ += indent_;
  }
  std::string out_ = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
  std::string indent_;
  bool minimize_;
  // Names of the open elements, innermost last; the count is the indentation depth.
  std::vector<std::string> stack_;
};

// Expects root to be open and leaves the writer at that same depth. The nesting is balanced by
// hand, so an added open() needs its own close() in the right place.
void writeSchema(Writer& w) {
  const std::string str = "xsd:string";
  w.open("xsd:schema", {{"id", "root"},
                        {"xmlns", ""},
                        {"xmlns:msdata", "urn:schemas-microsoft-com:xml-msdata"},
                        {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"}});
  // The xml:space references below need this import, as that attribute belongs to another
  // namespace than the schema's own.
  w.empty("xsd:import", {{"namespace", "http://www.w3.org/XML/1998/namespace"}});
  w.open("xsd:element", {{"msdata:IsDataSet", "true"}, {"name", "root"}});
  w.open("xsd:complexType");
  // An unbounded choice lets metadata, assembly, data and resheader elements occur under root in
  // any order and number.
  w.open("xsd:choice", {{"maxOccurs", "unbounded"}});

  w.open("xsd:element", {{"name", "metadata"}});
  w.open("xsd:complexType");
  w.open("xsd:sequence");
  w.empty("xsd:element", {{"minOccurs", "0"}, {"name", "value"}, {"type", str}});
  // Ends the sequence before the attributes, since XML Schema wants them after the content model
  // of a complexType.
  w.close();
  w.empty("xsd:attribute", {{"name", "name"}, {"type", str}, {"use", "required"}});
  w.empty("xsd:attribute", {{"name", "type"}, {"type", str}});
  w.empty("xsd:attribute", {{"name", "mimetype"}, {"type", str}});
  w.empty("xsd:attribute", {{"ref", "xml:space"}});
  w.close();
  w.close();

  w.open("xsd:element", {{"name", "assembly"}});
  w.open("xsd:complexType");
  w.empty("xsd:attribute", {{"name", "alias"}, {"type", str}});
  w.empty("xsd:attribute", {{"name", "name"}, {"type", str}});
  w.close();
  w.close();

  w.open("xsd:element", {{"name", "data"}});
  w.open("xsd:complexType");
  w.open("xsd:sequence");
  w.empty("xsd:element", {{"minOccurs", "0"}, {"msdata:Ordinal", "1"}, {"name", "value"}, {"type", str}});
  w.empty("xsd:element", {{"minOccurs", "0"}, {"msdata:Ordinal", "2"}, {"name", "comment"}, {"type", str}});
  w.close();
  w.empty("xsd:attribute", {{"msdata:Ordinal", "1"}, {"name", "name"}, {"type", str}, {"use", "required"}});
  w.empty("xsd:attribute", {{"msdata:Ordinal", "3"}, {"name", "type"}, {"type", str}});
  w.empty("xsd:attribute", {{"msdata:Ordinal", "4"}, {"name", "mimetype"}, {"type", str}});
  w.empty("xsd:attribute", {{"ref", "xml:space"}});
  w.close();
  w.close();

  w.open("xsd:element", {{"name", "resheader"}});
  w.open("xsd:complexType");
  w.open("xsd:sequence");
  w.empty("xsd:element", {{"minOccurs", "0"}, {"msdata:Ordinal", "1"}, {"name", "value"}, {"type", str}});
  w.close();
  w.empty("xsd:attribute", {{"name", "name"}, {"type", str}, {"use", "required"}});
  w.close();
  w.close();

  w.close();  // choice
  w.close();  // complexType
  w.close();  // element root
  w.close();  // schema
  const std::pair<const char*, const char*> headers[] = {
      {"resmimetype", "text/microsoft-resx"},
      {"version", "2.0"},
      {"reader",
       "System.Resources.ResXResourceReader, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
       "PublicKeyToken=b77a5c561934e089"},
      {"writer",
       "System.Resources.ResXResourceWriter, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
       "PublicKeyToken=b77a5c561934e089"},
  };
  for (const auto& [name, value] : headers) {
    w.open("resheader", {{"name", name}});
    w.text("value", value);
    w.close();
  }
}

}  // namespace

std::string ReswFileGeneratorImpl::valueText(const TranslationKeyViewModel& key, const KnownLanguage& language,
                                             const ExportFileSpecsViewModel& options) const {
  std::string text = key.isPlural ? pluralCellText(*this, key, language, options)
                                  : capitalize(singularText(key, language), key.capitalizationPreference,
                                               language.locale);
  // Runs last and for both branches, so capitalization and plural packing work on placeholders as
  // the key stores them.
  return convertPlaceholders(std::move(text), options);
}

void ReswFileGeneratorImpl::generateTable(const std::string& tableName,
                                          const std::vector<TranslationKeyViewModel>& keys,
                                          const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                                          ExportProgress* progress, std::vector<SerializedExportFile>& results) const {
  const std::string fallback = fallbackTableName(options, "strings");
  const auto indentation = options.indentationOption;
  // Any option other than two or four spaces gets a tab. Under minimizeFileSize the tab is passed
  // but never written, because line() returns first.
  Writer w(indentation == IndentationOption::indentByTwoSpaces    ? "  "
           : indentation == IndentationOption::indentByFourSpaces ? "    "
                                                                  : "\t",
           indentation == IndentationOption::minimizeFileSize);
  w.open("root");
  writeSchema(w);
  std::size_t written = 0;
  for (const auto& key : keys) {
    if (tableNameOf(key, fallback) != tableName) continue;
    ++written;
    w.open("data", {{"name", key.id}, {"xml:space", "preserve"}});
    w.text("value", valueText(key, language, options));
    if (!isBlank(key.description.string)) w.text("comment", key.description.string);
    w.close();
  }
  // With no key in this table the partly written document is dropped: no result is added and
  // progress does not advance.
  if (written == 0) return;
  w.close();
  if (progress) progress->advance();
  SerializedExportFile file;
  file.targetLanguage = language;
  file.targetFileFormat = SupportedExportFile::visualStudioResources;
  file.serializedContent = w.finish();
  file.fileSpecs = options;
  file.targetTableName = tableName;
  results.push_back(std::move(file));
}

}  // namespace tavrine
