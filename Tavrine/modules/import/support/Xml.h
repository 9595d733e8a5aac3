#pragma once
// Parsing outside XML: no document type processing, so no entity of a
// file's own is ever expanded; only the predefined and numeric ones are.

#include <pugixml.hpp>
#include <string_view>

namespace tavrine {

bool loadXml(pugi::xml_document& document, std::string_view text, bool keepWhitespaceText = false);
// The element's text as a reader of the document sees it: every text and
// CDATA descendant joined in document order (inline markup keeps its text).
std::string innerText(const pugi::xml_node& node);
// The element's content as written, inline markup included, without the element itself.
std::string innerXml(const pugi::xml_node& node);

}  // namespace tavrine
