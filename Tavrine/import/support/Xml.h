#pragma once
// Parsing outside XML: no document type processing, so no entity of a
// file's own is ever expanded; only the predefined and numeric ones are.

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

// No real resource file nests this deep; deeper trees are refused before
// anything walks them.
inline constexpr int maxXmlDepth = 256;

// False for text that is no XML, nests deeper than maxXmlDepth, or is
// UTF-16 (by its mark or its first character) with a broken surrogate.
bool loadXml(pugi::xml_document& document, std::string_view text, bool keepWhitespaceText = false);
// The element's text as a reader of the document sees it: every text and
// CDATA descendant joined in document order (inline markup keeps its text).
std::string innerText(const pugi::xml_node& node);

// Values may hold inline markup (<b>, <g id="1">, <![CDATA[...]]>). Such a
// value is the XML of its content, elements and CDATA sections as written;
// a value without markup is its plain text. A plain text that would read as
// markup is wrapped in CDATA, so it is written back as text.

// The node has an element or a CDATA section among its children.
bool hasInlineMarkup(const pugi::xml_node& node);
// The value of the content of the given elements, one after the other,
// trimmed of white space at both ends. Null nodes add nothing.
// With `keepSpace` (xml:space="preserve") the text keeps its leading and trailing white space.
// Given `characterData`, a plain text that would read as markup is returned
// as it is and `*characterData` set, in place of its CDATA section.
std::string inlineValue(const std::vector<pugi::xml_node>& parts, bool keepSpace = false, bool* characterData = nullptr);
std::string inlineValue(const pugi::xml_node& node, bool keepSpace = false, bool* characterData = nullptr);
// Whether the element or its nearest ancestor that says it says xml:space="preserve".
bool preservesSpace(pugi::xml_node node);
// Reads a value as markup: true when it is well-formed XML content with at
// least one element or CDATA section, which then are the fragment's children.
bool parseValueMarkup(std::string_view value, pugi::xml_document& fragment);
bool readsAsMarkup(std::string_view value);
// The content below `parent` as XML: texts escaped, CDATA sections and
// elements as written, comments and processing instructions left out.
std::string inlineXml(const pugi::xml_node& parent);
// `text` as the content of CDATA sections ("]]>" split over two).
std::string cdataSection(std::string_view text);
// `text` with "&", "<" and ">" as entities.
void appendXmlText(std::string& out, std::string_view text);
// "<name a="v">" (or "<name a="v"/>" for an element without children), and "</name>".
void appendStartTag(std::string& out, const pugi::xml_node& element);
void appendEndTag(std::string& out, const pugi::xml_node& element);

// Visits the inline content below `parent` in document order, without
// recursion: texts and CDATA sections, element starts and ends. Comments and
// processing instructions are left out.
struct InlineVisitor {
  std::function<void(const pugi::xml_node&)> text;  // node_pcdata or node_cdata
  std::function<void(const pugi::xml_node&)> start;
  std::function<void(const pugi::xml_node&)> end;
};
void visitInline(const pugi::xml_node& parent, const InlineVisitor& visitor);

}  // namespace tavrine
