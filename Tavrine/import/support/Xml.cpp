/*
 * Loads XML through pugixml within a depth limit and converts between node content and string
 * values. inlineValue decides whether content becomes plain text or serialised markup, and
 * parseValueMarkup reads such a value back. Both innerText and inlineXml run on visitInline, so
 * they agree on document order and on what is left out. The walks are loops over child, sibling
 * and parent links, so nesting uses no call stack.
 */
#include "Tavrine/import/support/Xml.h"

#include <cstdio>
#include <optional>
#include <string>

#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {

// Goes down to the first child while there is one, then climbs to the nearest node with a sibling.
// The root's children are depth 1 and text nodes count as a level too, so "<a>x</a>" reaches depth
// 2.
bool withinDepth(const pugi::xml_node& root, int limit) {
  pugi::xml_node node = root.first_child();
  int depth = 1;
  while (node) {
    if (depth > limit) return false;
    if (const auto child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    // Climbing back to the root means every branch has been walked.
    if (node == root) break;
    node = node.next_sibling();
  }
  return true;
}

// UTF-16 by its byte-order mark or by a first "<" of two bytes; the byte order is then known.
std::optional<bool> utf16BigEndian(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (hasUtf16ByteOrderMark(bytes)) return bytes[0] == '\xFE';
  // Without a mark, the zero byte beside the first "<" shows the order: 00 3C is big-endian, 3C 00
  // little-endian.
  if (bytes[0] == '\0' && bytes[1] == '<') return true;
  if (bytes[0] == '<' && bytes[1] == '\0') return false;
  return std::nullopt;
}

// Every "&" outside CDATA starts a reference XML knows; the reader would
// take any other as a plain character, and a value that is no XML would
// pass for markup.
bool referencesAreWellFormed(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 9, "<![CDATA[") == 0) {
      const auto end = text.find("]]>", i + 9);
      if (end == std::string_view::npos) return false;
      // Leaves `i` on the closing '>', which the loop then steps past. An "&" inside the section
      // is never looked at.
      i = end + 2;
      continue;
    }
    if (text[i] != '&') continue;
    const auto end = text.find(';', i);
    if (end == std::string_view::npos) return false;
    const auto name = text.substr(i + 1, end - i - 1);
    bool known = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
    // The size test keeps name[1] valid for a bare "&#;". For "&#x41;" the name is "#x41" and the
    // digits "41"; "&#x;" has none and is refused.
    if (!known && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const auto digits = name.substr(hex ? 2 : 1);
      known = !digits.empty();
      for (char c : digits) known = known && (hex ? hexDigit(c) >= 0 : (c >= '0' && c <= '9'));
    }
    if (!known) return false;
    i = end;
  }
  return true;
}

bool isMarkupNode(const pugi::xml_node& node) {
  return node.type() == pugi::node_element || node.type() == pugi::node_cdata;
}

}  // namespace

bool loadXml(pugi::xml_document& document, std::string_view text, bool keepWhitespaceText) {
  // Comments stay in the tree as nodes, so code walking a loaded document has to pass over them,
  // as visitInline does.
  unsigned options = (pugi::parse_default | pugi::parse_comments) & ~pugi::parse_doctype;
  // Without this flag pugixml drops text nodes made only of white space, and the space in
  // "<b>a</b> <i>b</i>" would be lost.
  if (keepWhitespaceText) options |= pugi::parse_ws_pcdata;
  // The reader would turn a broken surrogate into nothing and lose the text around it.
  std::optional<std::string> utf8;
  if (const auto bigEndian = utf16BigEndian(text)) {
    utf8 = decodeUtf16(text, *bigEndian);
    if (!utf8) {
      std::printf("the XML file is not valid UTF-16\n");
      return false;
    }
    // `text` now points into `utf8`, which therefore has to live until load_buffer has made its
    // copy.
    text = *utf8;
  }
  const auto result = document.load_buffer(text.data(), text.size(), options,
                                            utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
  // A text that parses but has no element, such as a lone comment, fails here as well.
  if (!result || !document.document_element()) return false;
  if (!withinDepth(document, maxXmlDepth)) {
    std::printf("the XML file nests elements deeper than %d levels\n", maxXmlDepth);
    return false;
  }
  return true;
}

// Each element gets one start and one end call, properly nested, and `parent` itself gets neither.
// Callbacks may be null, and a null parent visits nothing.
void visitInline(const pugi::xml_node& parent, const InlineVisitor& visitor) {
  pugi::xml_node node = parent.first_child();
  while (node) {
    const auto type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      if (visitor.text) visitor.text(node);
    } else if (type == pugi::node_element) {
      if (visitor.start) visitor.start(node);
      if (const auto child = node.first_child()) {
        node = child;
        continue;
      }
      // Only elements without children end here; the others end in the climb below, once their
      // last descendant is done.
      if (visitor.end) visitor.end(node);
    }
    while (node != parent && !node.next_sibling()) {
      node = node.parent();
      if (node != parent && visitor.end) visitor.end(node);
    }
    if (node == parent) break;
    node = node.next_sibling();
  }
}

std::string innerText(const pugi::xml_node& node) {
  std::string out;
  visitInline(node, {[&](const pugi::xml_node& text) { out += text.value(); }, nullptr, nullptr});
  return out;
}

bool hasInlineMarkup(const pugi::xml_node& node) {
  // Direct children are enough: an element or section further down always lies beneath an element
  // at this level.
  for (auto child : node.children()) {
    if (isMarkupNode(child)) return true;
  }
  return false;
}

void appendXmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

void appendStartTag(std::string& out, const pugi::xml_node& element) {
  out += '<';
  out += element.name();
  for (auto attribute : element.attributes()) {
    out += ' ';
    out += attribute.name();
    out += "=\"";
    // Line breaks and tabs are written as character references because an XML reader turns literal
    // ones in an attribute into spaces.
    for (const char* c = attribute.value(); *c; ++c) {
      switch (*c) {
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: appendXmlText(out, std::string_view(c, 1));
      }
    }
    out += '"';
  }
  // appendEndTag makes the same test, so the two always pair. An element holding only a comment
  // counts as having a child and comes out as "<b></b>".
  out += element.first_child() ? ">" : "/>";
}

void appendEndTag(std::string& out, const pugi::xml_node& element) {
  if (!element.first_child()) return;
  out += "</";
  out += element.name();
  out += '>';
}

std::string cdataSection(std::string_view text) {
  std::string out = "<![CDATA[";
  for (std::size_t at = text.find("]]>"); at != std::string_view::npos; at = text.find("]]>")) {
    // Keeps the "]]" in this section and leaves the '>' for the next one: "a]]>b" becomes
    // "<![CDATA[a]]]]><![CDATA[>b]]>".
    out.append(text.substr(0, at + 2));
    out += "]]><![CDATA[";
    text.remove_prefix(at + 2);
  }
  out.append(text);
  return out + "]]>";
}

std::string inlineXml(const pugi::xml_node& parent) {
  std::string out;
  visitInline(parent, {[&](const pugi::xml_node& text) {
                         if (text.type() == pugi::node_cdata) {
                           out += cdataSection(text.value());
                         } else {
                           appendXmlText(out, text.value());
                         }
                       },
                       [&](const pugi::xml_node& element) { appendStartTag(out, element); },
                       [&](const pugi::xml_node& element) { appendEndTag(out, element); }});
  return out;
}

// One decision covers all parts: if any of them holds markup, every part is serialised and
// escaped, otherwise all are joined as plain text. `*characterData` is only ever set to true, so
// the caller has to start it at false.
std::string inlineValue(const std::vector<pugi::xml_node>& parts, bool keepSpace, bool* characterData) {
  // Asked for character data, only elements are markup: CDATA sections are text.
  const auto isMarkup = [&](const pugi::xml_node& part) {
    if (!characterData) return hasInlineMarkup(part);
    for (auto child : part.children()) {
      if (child.type() == pugi::node_element) return true;
    }
    return false;
  };
  bool markup = false;
  for (const auto& part : parts) markup = markup || isMarkup(part);
  std::string out;
  if (!markup) {
    for (const auto& part : parts) out += innerText(part);
    if (!keepSpace) out = trimWhitespace(out);
    // An element whose escaped text is "&lt;b&gt;x&lt;/b&gt;" yields "<b>x</b>" here, which could
    // no longer be told from real markup.
    if (!readsAsMarkup(out)) return out;
    if (!characterData) return cdataSection(out);
    *characterData = true;
    return out;
  }
  for (const auto& part : parts) out += inlineXml(part);
  // Trims only outside the outermost tags; white space just inside an element or a CDATA section
  // is shielded by its "<" or ">".
  return keepSpace ? out : trimWhitespace(out);
}

std::string inlineValue(const pugi::xml_node& node, bool keepSpace, bool* characterData) {
  return inlineValue(std::vector<pugi::xml_node>{node}, keepSpace, characterData);
}

// The nearest attribute settles it, whatever its value: "default" on an element overrides
// "preserve" on an ancestor.
bool preservesSpace(pugi::xml_node node) {
  for (; node; node = node.parent()) {
    if (const auto space = node.attribute("xml:space")) return std::string_view(space.value()) == "preserve";
  }
  return false;
}

bool readsAsMarkup(std::string_view value) {
  // Spares most values the cost of building a document.
  if (value.find('<') == std::string_view::npos) return false;
  pugi::xml_document probe;
  return parseValueMarkup(value, probe);
}

// "x & <b>y</b>" is refused for its bare "&", while "x &amp; <b>y</b>" passes. On false,
// `fragment` may still hold nodes from the attempt, so use it only after true.
bool parseValueMarkup(std::string_view value, pugi::xml_document& fragment) {
  // Only a "<" can start markup; most values have none.
  if (value.find('<') == std::string_view::npos || !referencesAreWellFormed(value)) return false;
  // parse_fragment allows text and several elements side by side without a single root. Comments
  // are not kept, so a value of one comment has no children and is not markup.
  const unsigned options = pugi::parse_fragment | pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                           pugi::parse_wconv_attribute | pugi::parse_ws_pcdata;
  if (!fragment.load_buffer(value.data(), value.size(), options, pugi::encoding_utf8)) return false;
  if (!withinDepth(fragment, maxXmlDepth)) return false;
  for (auto child : fragment.children()) {
    if (isMarkupNode(child)) return true;
  }
  return false;
}

}  // namespace tavrine
