/*
 * Turns translation keys into Android string resource documents, one for each language and table
 * that has keys. Names are checked once up front, then the nested language and table loops build
 * the element text of a document. Each value goes through capitalization and placeholder
 * conversion before encodeAndroidValue, which sends its texts through a single AndroidTextWriter
 * so that quoting can depend on what was written before. Namespace prefixes found in values are
 * collected along the way, which is why the root element is put together only after the body.
 */
#include "Tavrine/export/generators/AndroidXmlFileGenerator.h"

#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdint>

#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/support/Xml.h"

namespace tavrine {

namespace {

// "@string/name", "@android:color/black", "?attr/colorPrimary", "@null": Android resolves these.
bool isResourceReference(std::string_view text) {
  // These two have no slash and would fail the checks below.
  if (text == "@null" || text == "@empty") return true;
  if (text.size() < 4 || (text[0] != '@' && text[0] != '?')) return false;
  const auto slash = text.find('/');
  // There must be at least one character between the sign and the slash and one after it: "@a/b"
  // passes, "@/b" and "@a/" do not.
  if (slash == std::string_view::npos || slash < 2 || slash + 1 == text.size()) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool word = std::isalnum(c) || c == '_' || c == '.';
    // Package and type signs are accepted only before the slash, "$" and "-" only after it. The
    // first slash itself is skipped, so a second one, as in "@a/b/c", makes the text an ordinary
    // one.
    if (i < slash ? !(word || c == ':' || c == '*' || c == '+') : (i > slash && !(word || c == '$' || c == '-'))) {
      return false;
    }
  }
  return true;
}

// The writing side of AndroidTextReader: what it writes reads back to the
// text, with the same carrying over of quotes and spaces between the texts
// of one value.
class AndroidTextWriter {
 public:
  // One writer serves one value; its state must not be carried into the next.
  explicit AndroidTextWriter(bool escapeLeadingReference) : escapeLeadingReference_(escapeLeadingReference) {}

  // `last`: nothing of the value follows this text.
  std::string write(std::string_view text, bool last, bool cdata) {
    if (text.empty()) return {};
    // A single space needs quotes only at the edges of the value or after an unquoted space, since
    // Android collapses those. "a b" stays bare, " a" and "a  b" are quoted whole.
    const bool quote = text.find("  ") != std::string_view::npos ||
                       (text.front() == ' ' && (!started_ || lastWasSpace_)) || (text.back() == ' ' && last);
    std::string out;
    if (quote) out += '"';
    // Only the first character of the whole value can start a reference. The backslash goes inside
    // the opening quote.
    if (!started_ && escapeLeadingReference_ && (text.front() == '@' || text.front() == '?')) out += '\\';
    for (char c : text) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '&':
        case '<':
        case '>':
          // A CDATA section takes these three raw, as an entity in it would be shown literally.
          // The backslash escapes apply in both cases.
          if (cdata) {
            out += c;
          } else {
            appendXmlText(out, std::string_view(&c, 1));
          }
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            // No raw control character survives XML: a carriage return would read back as a line feed.
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\u00";
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
          } else {
            out += c;
          }
      }
    }
    if (quote) out += '"';
    started_ = true;
    // A quoted space is kept by its quotes, so a space that starts the next text does not have to
    // be quoted because of it.
    lastWasSpace_ = !quote && text.back() == ' ';
    return out;
  }
  // After a tag the value has begun, so a later "@" needs no backslash. lastWasSpace_ stays as it
  // is, because spaces on both sides of a tag still meet: in "a <b> b</b>" the second text is
  // written as " b" in quotes.
  void tag() { started_ = true; }

 private:
  bool escapeLeadingReference_;
  bool started_ = false;
  bool lastWasSpace_ = false;
};

// Serves attribute values too, hence the double quote. An apostrophe can stay, as the attributes
// here are delimited by double quotes.
void appendXmlEscaped(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
  }
}

}  // namespace

// Without a "<" there is no markup to keep, so characterData has no effect on such a text. A text
// that does not parse as markup is escaped as a whole, "<" included.
std::string encodeAndroidValue(std::string_view text, std::set<std::string>* prefixes, bool characterData) {
  AndroidTextWriter writer(!isResourceReference(text));
  if (text.find('<') == std::string_view::npos) return writer.write(text, true, false);
  if (characterData) return cdataSection(writer.write(text, true, true));
  pugi::xml_document fragment;
  if (!parseValueMarkup(text, fragment)) return writer.write(text, true, false);
  std::string out;
  visitInline(fragment, {[&](const pugi::xml_node& node) {
                           // Text inside an element is never last, since the end tag follows it;
                           // only the final top-level node is.
                           const bool last = node.parent() == fragment && !node.next_sibling();
                           if (node.type() == pugi::node_cdata) {
                             out += cdataSection(writer.write(node.value(), last, true));
                           } else {
                             out += writer.write(node.value(), last, false);
                           }
                         },
                         [&](const pugi::xml_node& element) {
                           writer.tag();
                           appendStartTag(out, element);
                           const std::string_view name = element.name();
                           if (prefixes && name.find(':') != std::string_view::npos) {
                             // "xliff:g" adds "xliff".
                             prefixes->insert(std::string(name.substr(0, name.find(':'))));
                           }
                         },
                         [&](const pugi::xml_node& element) {
                           writer.tag();
                           appendEndTag(out, element);
                         }});
  return out;
}

// Comparing with the end of the output, not of the input, splits runs of any length: "---" becomes
// "- - -".
std::string xmlCommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A "-" after a "-" gets a space between; the closing " -->" has its own.
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    appendXmlEscaped(out, c);
  }
  return out;
}

// Encoding has to come last: the earlier steps work on the plain text, and whether it is a
// resource reference is decided on the text they leave.
std::string AndroidXmlFileGeneratorImpl::valueFor(const TranslationKeyViewModel& key, const std::string& text,
                                                  const KnownLanguage& language,
                                                  const ExportFileSpecsViewModel& options,
                                                  std::set<std::string>& prefixes) const {
  return encodeAndroidValue(
      convertPlaceholders(capitalize(text, key.capitalizationPreference, language.locale), options), &prefixes,
      customAttribute(key, std::string(characterDataAttributeKey)) == "true");
}

std::string resourceNameOf(const TranslationKeyViewModel& key) {
  // Only a string keeps a name of its own: a key turned plural is written under its own name.
  if (!key.isPlural) {
    // An empty attribute counts as none, and the key's id is used.
    if (auto name = customAttribute(key, std::string(resourceNameAttributeKey)); !name.empty()) return name;
  }
  return key.id;
}

bool isValidAndroidResourceName(std::string_view name) {
  static const std::set<std::string_view> keywords = {
      "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class", "const", "continue",
      "default", "do", "double", "else", "enum", "extends", "false", "final", "finally", "float", "for", "goto",
      "if", "implements", "import", "instanceof", "int", "interface", "long", "native", "new", "null", "package",
      "private", "protected", "public", "return", "short", "static", "strictfp", "super", "switch", "synchronized",
      "this", "throw", "throws", "transient", "true", "try", "void", "volatile", "while"};
  // The size limit keeps the cast to the 32-bit offsets of the ICU macro exact. Keywords match by
  // case: "class" is refused, "Class" is not.
  if (name.empty() || name.size() > static_cast<std::size_t>(INT32_MAX) || keywords.count(name)) return false;
  // The resource compiler reads names as Unicode identifiers: any letter
  // (Cyrillic, accented Latin...) may start one.
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t at = 0; at < length;) {
    // Must be read before U8_NEXT, which moves `at` past the character.
    const bool first = at == 0;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return false;  // no UTF-8
    if (c == '_') continue;
    // "." and "-" are accepted after the first character only, so "a-b" is valid and "-b" is not.
    if (first ? !u_hasBinaryProperty(c, UCHAR_XID_START)
              : !u_hasBinaryProperty(c, UCHAR_XID_CONTINUE) && c != '.' && c != '-') {
      return false;
    }
  }
  return true;
}

std::vector<SerializedExportFile> AndroidXmlFileGeneratorImpl::generateAndroidXmlFiles(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<KnownLanguage>& languages,
    const std::set<std::string>& tableNames, const ExportFileSpecsViewModel& options, ExportProgress* progress,
    std::vector<KeyLeftOut>* leftOut) const {
  std::vector<SerializedExportFile> results;
  // Points into `keys`, which the caller keeps alive for the call. Filtering before the loops is
  // what reports a key once and not once per language.
  std::vector<const TranslationKeyViewModel*> named;
  named.reserve(keys.size());
  for (const auto& key : keys) {
    if (isValidAndroidResourceName(resourceNameOf(key))) {
      named.push_back(&key);
    } else if (leftOut) {
      leftOut->push_back({key.id, platform::strings::localized("export_android_invalid_resource_name")});
    }
  }
  const std::string ind(indentUnit(options.indentationOption));
  const std::string nl(lineBreak(options.newLine));
  const std::string fallback = fallbackTableName(options, "strings");
  for (const auto& language : languages) {
    for (const auto& table : tableNames) {
      std::string body;
      std::set<std::string> prefixes;
      std::size_t written = 0;
      for (const auto* named_key : named) {
        const TranslationKeyViewModel& key = *named_key;
        if (tableNameOf(key, fallback) != table) continue;
        // Counted before the plural check, so a table whose only keys are plurals without forms in
        // this language still gives a document, with no elements.
        ++written;
        // Every form the key has in the language, and no other: an empty item
        // would show an empty text where Android falls back to the default one.
        std::vector<std::pair<PluralForm, std::string>> items;
        if (key.isPlural) {
          for (const auto form : allCases<PluralForm>()) {
            // A form that is present with an empty text is kept; only a missing one is skipped.
            if (const auto* value = findValue(key, language.localeId, form)) items.emplace_back(form, value->phrase.string);
          }
          if (items.empty()) continue;
        }
        if (!isBlank(key.description.string)) {
          body += ind + "<!-- " + xmlCommentText(key.description.string) + " -->" + nl;
        }
        std::string attributes = " name=\"";
        for (char c : resourceNameOf(key)) appendXmlEscaped(attributes, c);
        attributes += '"';
        for (const auto attribute : {translatableAttributeKey, formattedAttributeKey}) {
          // Only "false" is written; with another value or none the attribute is omitted.
          if (customAttribute(key, std::string(attribute)) == "false") attributes += " " + std::string(attribute) + "=\"false\"";
        }
        if (!key.isPlural) {
          body += ind + "<string" + attributes + ">" +
                  valueFor(key, valueText(key, language.localeId), language, options, prefixes) + "</string>" + nl;
          continue;
        }
        body += ind + "<plurals" + attributes + ">" + nl;
        for (const auto& [form, text] : items) {
          body += ind + ind + "<item quantity=\"" + std::string(toRaw(form)) + "\">" +
                  valueFor(key, text, language, options, prefixes) + "</item>" + nl;
        }
        body += ind + "</plurals>" + nl;
      }
      // A table that no key belongs to gives no file and no progress step.
      if (written == 0) continue;
      // Inline markup of other namespaces needs its prefix declared.
      std::string root = "<resources";
      if (prefixes.count("xliff")) root += " xmlns:xliff=\"urn:oasis:names:tc:xliff:document:1.2\"";
      if (prefixes.count("tools")) root += " xmlns:tools=\"http://schemas.android.com/tools\"";
      std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nl + root + ">" + nl + body + "</resources>";
      if (progress) progress->advance();
      SerializedExportFile file;
      file.targetLanguage = language;
      file.targetFileFormat = SupportedExportFile::androidXml;
      file.serializedContent = std::move(content);
      file.fileSpecs = options;
      file.targetTableName = table;
      results.push_back(std::move(file));
    }
  }
  return results;
}

}  // namespace tavrine
