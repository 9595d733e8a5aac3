/*
 * Loads XML through pugixml and reads an element's content back in two forms. For "a &amp;
 * <b>c</b>" the text form gives "a & c", while the markup form prints the child nodes again, tags
 * and escapes included.
 */
#include "Tavrine/modules/import/support/Xml.h"

#include <sstream>
#include <string>

namespace tavrine {

bool loadXml(pugi::xml_document& document, std::string_view text, bool keepWhitespaceText) {
  // Comments are kept as nodes so that innerXml can print them; appendText passes over them.
  unsigned options = (pugi::parse_default | pugi::parse_comments) & ~pugi::parse_doctype;
  // Without this flag, text made up only of white space between two tags is dropped.
  if (keepWhitespaceText) options |= pugi::parse_ws_pcdata;
  const auto result = document.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
  return result && document.document_element();
}

namespace {
void appendText(const pugi::xml_node& node, std::string& out) {
  for (auto child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      appendText(child, out);
    }
  }
}
}  // namespace

std::string innerText(const pugi::xml_node& node) {
  std::string out;
  appendText(node, out);
  return out;
}

std::string innerXml(const pugi::xml_node& node) {
  std::ostringstream out;
  // Raw format adds no indentation or line breaks of its own.
  for (auto child : node.children()) child.print(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

}  // namespace tavrine
