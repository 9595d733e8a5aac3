/*
 * Turns the children of an Android resource document's root element into translation keys in one
 * pass. Each text goes through the same steps: child nodes are joined, escapes decoded, the ends
 * trimmed, and the placeholders then found are bracketed. Keys are appended to the caller's list,
 * and the file is appended once with its status, either rejected or imported with its counts.
 */
#include "Tavrine/modules/import/importers/AndroidXmlFileImporter.h"

#include <cstring>
#include <sstream>

#include "Tavrine/modules/import/formats/AndroidStringsXmlPlaceholderPattern.h"
#include "Tavrine/modules/import/support/TextDecoding.h"
#include "Tavrine/modules/import/support/Xml.h"

namespace tavrine {
namespace {

// Text nodes are decoded; inline markup (<b>, <xliff:g>) is kept as written.
std::string elementText(const pugi::xml_node& element) {
  // Pieces are joined in document order and trimmed only at the end, so the space in "Hi
  // <b>you</b>" survives.
  std::string out;
  for (auto child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += decodeAndroidEscapes(child.value());
    } else if (child.type() == pugi::node_element) {
      std::ostringstream markup;
      // Raw format with no indent adds no line breaks or spaces, which would otherwise end up in
      // the translation.
      child.print(markup, "", pugi::format_raw | pugi::format_no_declaration);
      out += markup.str();
    }
  }
  return trimWhitespace(out);
}

std::string converted(const pugi::xml_node& element) {
  const auto text = elementText(element);
  // Placeholders are looked for in the decoded text, the same string that is then bracketed, so
  // what is found fits it.
  return bracketPlaceholders(text, detectAndroidStylePlaceholders(text));
}

std::optional<PluralForm> formNamed(std::string_view name) {
  for (auto form : allCases<PluralForm>()) {
    if (toRaw(form) == name) return form;
  }
  return std::nullopt;
}

}  // namespace

std::string decodeAndroidEscapes(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned code = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < text.size() && hexDigit(text[i + 1]) >= 0) {
          code = code * 16 + static_cast<unsigned>(hexDigit(text[++i]));
          ++digits;
        }
        if (digits == 4 && (code < 0xD800 || code >= 0xE000)) {
          appendUtf8(out, code);
        } else {
          out += "\\u";
          out += text.substr(i + 1 - static_cast<std::size_t>(digits), static_cast<std::size_t>(digits));
        }
        break;
      }
      default:
        out += e;  // \' \" \\ \@ \? and the rest stand for the character itself
    }
  }
  return out;
}

void AndroidXmlFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                        const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                        std::vector<ImportFileViewModel>& files) const {
  pugi::xml_document document;
  if (!loadXml(document, file.fileContents, /*keepWhitespaceText=*/true)) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  int children = 0;
  int built = 0;
  for (auto child : document.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    // Counts every element, whatever its kind, so that the skipped number below can be had by
    // subtraction.
    ++children;
    const char* name = child.attribute("name").value();
    const bool isString = std::strcmp(child.name(), "string") == 0;
    const bool isPlurals = std::strcmp(child.name(), "plurals") == 0;
    // A missing attribute reads as an empty string, not null, so name can be used before the
    // attribute itself is tested here.
    if ((!isString && !isPlurals) || !child.attribute("name") || !isUsableKeyName(name)) continue;
    KeyFactory factory{context};
    if (isString) {
      keys.push_back(factory.singularKey(name, language, converted(child)));
      ++built;
      continue;
    }
    const bool base = factory.isBase(language);
    TranslationKeyViewModel key = factory.key(name);
    key.isPlural = true;
    for (auto item : child.children()) {
      if (item.type() != pugi::node_element) continue;
      const auto form = formNamed(item.attribute("quantity").value());
      if (!form) continue;
      auto value = factory.value(language, *form, converted(item), base);
      // When two items give the same value id, the later one replaces the earlier.
      key.translationValues.insert_or_assign(value.id(), std::move(value));
    }
    // A plural without one recognised quantity makes no key and so counts as skipped.
    if (key.translationValues.empty()) continue;
    factory.setPluralBasePhrase(key, language);
    keys.push_back(std::move(key));
    ++built;
  }
  // With five elements of which three became keys, this reports 3 built and 2 skipped.
  file.status = ImportFileStatus::imported(built, children - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
