/*
 * Turns an Android string resource document into translation keys in two stages. The first walks
 * the top-level elements, sets aside those it cannot use and gathers the rest; the second builds
 * keys from that list, after clashes between strings and plurals of one name are settled. Values
 * pass through a reader that undoes escapes, quotes and white space folding and keeps its state
 * across the pieces of one value, so pieces must reach it in document order. Native placeholders
 * are bracketed last, on the decoded text.
 */
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"

namespace tavrine {
namespace {

// Four hexadecimal digits at `at`, or -1.
int hexQuad(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int code = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return -1;
    code = code * 16 + digit;
  }
  return code;
}

bool isAndroidSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of an entry: its text as the app shows it, inline markup kept
// as markup around the texts. Text without elements (CDATA or escaped) is
// its character data; `characterData` tells when it reads as markup, so
// that the export writes it as text again.
bool hasElementChild(const pugi::xml_node& element) {
  for (auto child : element.children()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

std::string elementText(const pugi::xml_node& element, bool& characterData) {
  AndroidTextReader reader;
  if (!hasElementChild(element)) {
    std::string text;
    for (auto child : element.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += reader.read(child.value());
    }
    // Only ever set here, not cleared, so one such item marks a whole plurals element.
    if (readsAsMarkup(text)) characterData = true;
    return text;
  }
  std::string out;
  visitInline(element, {[&](const pugi::xml_node& text) {
                          const auto read = reader.read(text.value());
                          // CDATA stays CDATA and other text is escaped again, because the tags
                          // around it are written out as markup.
                          if (text.type() == pugi::node_cdata) {
                            out += cdataSection(read);
                          } else {
                            appendXmlText(out, read);
                          }
                        },
                        [&](const pugi::xml_node& tag) {
                          // A space held back before a tag is written ahead of it; otherwise it
                          // would come out inside the element, with the next text.
                          out += reader.beforeTag();
                          appendStartTag(out, tag);
                        },
                        [&](const pugi::xml_node& tag) {
                          out += reader.beforeTag();
                          appendEndTag(out, tag);
                        }});
  return out;
}

std::string converted(const pugi::xml_node& element, bool& characterData) {
  const auto text = elementText(element, characterData);
  return bracketNativePlaceholders(text, NativePlaceholderStyle::android);
}

std::optional<PluralForm> formNamed(std::string_view name) {
  for (auto form : allCases<PluralForm>()) {
    if (toRaw(form) == name) return form;
  }
  return std::nullopt;
}

}  // namespace

// Folds white space by holding it back: a run outside quotes becomes one pending space, written
// only when something follows. Leading space never becomes pending and trailing space is not
// written, so two spaces, a, three spaces, b and a space give a, one space, b. The state is in
// members, so a run or a quoted stretch may go on from one piece to the next.
std::string AndroidTextReader::read(std::string_view raw) {
  std::string out;
  const auto emit = [&](std::string_view piece) {
    if (pendingSpace_) out += ' ';
    pendingSpace_ = false;
    out += piece;
    started_ = true;
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (!quoted_ && isAndroidSpace(c)) {
      // Also false right after a space that went out before a tag, so spaces on both sides of the
      // tag give one.
      if (!lastWasSpace_ && started_) pendingSpace_ = true;
      lastWasSpace_ = true;
      continue;
    }
    lastWasSpace_ = false;
    if (c == '"') {
      quoted_ = !quoted_;
      // Written now so that an empty pair of quotes after a space still keeps it: a "" ends in a
      // space.
      if (pendingSpace_) emit("");
      continue;
    }
    // A backslash with nothing after it in this piece stays as it is.
    if (c != '\\' || i + 1 == raw.size()) {
      emit(std::string_view(&raw[i], 1));
      continue;
    }
    const char e = raw[++i];
    if (e == 'n') {
      emit("\n");
    } else if (e == 't') {
      emit("\t");
    } else if (e == 'u') {
      int code = hexQuad(raw, i + 1);
      std::size_t used = 4;
      // A pair of escaped surrogates is one character.
      if (code >= 0xD800 && code < 0xDC00 && raw.substr(i + 5, 2) == "\\u") {
        const int low = hexQuad(raw, i + 7);
        if (low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          used = 10;
        }
      }
      if (code < 0 || (code >= 0xD800 && code < 0xE000)) {
        // The digits, if any, follow as plain text in the next rounds.
        emit("\\u");  // not a character: kept as written
        continue;
      }
      std::string character;
      appendUtf8(character, static_cast<char32_t>(code));
      emit(character);
      // Stops on the last digit; the loop's own step moves past it.
      i += used;
    } else {
      emit(std::string_view(&raw[i], 1));  // \' \" \\ \@ \? and the rest stand for the character itself
    }
  }
  return out;
}

std::string AndroidTextReader::beforeTag() {
  // After a tag, white space is no longer leading, even when no text came before it.
  started_ = true;
  if (!pendingSpace_) return {};
  pendingSpace_ = false;
  return " ";
}

std::string readAndroidText(std::string_view raw) { return AndroidTextReader().read(raw); }

std::string androidStringKeyBesidePlurals(std::string_view name) { return std::string(name) + " (string)"; }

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
  // One date for the whole file; room for every key before the first.
  const KeyFactory factory{context};
  const auto imported = factory.language(language);
  std::size_t elements = 0;
  for (auto child : document.document_element().children()) elements += child.type() == pugi::node_element;
  keys.reserve(keys.size() + elements);
  // The names are checked here, where a skipped one is noted for the file;
  // the keys are built in parts from the document, which is only read.
  std::vector<pugi::xml_node> named;
  named.reserve(elements);
  for (auto child : document.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    // Counted before the checks, so skipped elements show in the difference at the end.
    ++children;
    const bool isString = std::strcmp(child.name(), "string") == 0;
    const bool isPlurals = std::strcmp(child.name(), "plurals") == 0;
    if (!isString && !isPlurals) {
      const std::string element = "<" + std::string(child.name()) + ">";
      noteSkippedKey(child.attribute("name") ? child.attribute("name").value() : element,
                     ("a " + element + " element, which is not a <string> or <plurals>").c_str());
      continue;
    }
    if (!child.attribute("name")) {
      noteSkippedKey("<" + std::string(child.name()) + ">", "an element without a name");
      continue;
    }
    if (!isUsableKeyName(child.attribute("name").value())) continue;
    named.push_back(child);
  }
  // Names a <plurals> and a <string> both have: the string gets a key of its own.
  std::unordered_set<std::string_view> pluralNames;
  // All plural names are gathered first, since a string may come before the plurals of its name.
  // The views point into the document, which lives until the function returns.
  for (const auto& child : named) {
    if (std::strcmp(child.name(), "plurals") == 0) pluralNames.insert(child.attribute("name").value());
  }
  std::vector<std::string> renamed;
  for (const auto& child : named) {
    const std::string_view name = child.attribute("name").value();
    if (std::strcmp(child.name(), "string") == 0 && pluralNames.count(name)) renamed.emplace_back(name);
  }
  // The id of each entry's key, known before any is built.
  std::unordered_map<std::size_t, std::string> idBesidePlurals;
  if (!renamed.empty())
    for (std::size_t i = 0; i < named.size(); ++i)
      if (std::strcmp(named[i].name(), "string") == 0 && pluralNames.count(named[i].attribute("name").value()))
        idBesidePlurals.emplace(i, androidStringKeyBesidePlurals(named[i].attribute("name").value()));
  // Gives out views, so the changed names need the map to hold them; unchanged ones point into the
  // document. Its choice of name must agree with the one made when the key is built.
  const auto idOf = [&](std::size_t i) -> std::string_view {
    if (!idBesidePlurals.empty())
      if (auto it = idBesidePlurals.find(i); it != idBesidePlurals.end()) return it->second;
    return named[i].attribute("name").value();
  };
  // Each call reads what was gathered above and adds its key only to `into`, so one entry does not
  // depend on another.
  built = static_cast<int>(buildKeysInParts(named.size(), keys, [&](std::size_t i, std::vector<TranslationKeyViewModel>& into) {
    const auto child = named[i];
    const char* name = child.attribute("name").value();
    TranslationKeyViewModel key;
    bool characterData = false;
    if (std::strcmp(child.name(), "string") == 0) {
      if (!renamed.empty() && pluralNames.count(name)) {
        key = factory.singularKey(androidStringKeyBesidePlurals(name), imported, converted(child, characterData));
        key.mutableCustomAttributes()[std::string(resourceNameAttributeKey)] = name;
      } else {
        key = factory.singularKey(name, imported, converted(child, characterData));
      }
    } else {
      const bool base = imported.base;
      key = factory.key(name);
      key.isPlural = true;
      for (auto item : child.children()) {
        if (item.type() != pugi::node_element) continue;
        const auto form = formNamed(item.attribute("quantity").value());
        // An item with an unknown quantity is passed over; the others still make the key.
        if (!form) continue;
        auto value = factory.value(imported, *form, converted(item, characterData), base);
        // std::move() only casts, so id() is read before the value is moved from. Of two items
        // with one id the last wins.
        key.translationValues.insert_or_assign(value.id(), std::move(value));
      }
      // Without a usable item there is no key, and the element counts as skipped.
      if (key.translationValues.empty()) return;
      factory.setPluralBasePhrase(key, imported);
    }
    if (characterData) key.mutableCustomAttributes()[std::string(characterDataAttributeKey)] = "true";
    for (const auto attribute : {translatableAttributeKey, formattedAttributeKey}) {
      // Only an explicit false is recorded: a missing attribute reads as an empty text.
      // attribute() needs a C string, so these constants must end in a zero byte.
      if (std::strcmp(child.attribute(attribute.data()).value(), "false") == 0) {
        key.mutableCustomAttributes()[std::string(attribute)] = "false";
      }
    }
    into.push_back(std::move(key));
  }, idOf));
  // Six elements, of which one is a color and one has no name, give 4 built and 2 skipped when the
  // rest are usable.
  file.status = ImportFileStatus::imported(built, children - built);
  for (const auto& name : renamed) {
    file.status.notes.push_back("\"" + name + "\": a <string> and a <plurals> of this name; the string is the key \"" +
                                androidStringKeyBesidePlurals(name) + "\"");
  }
  files.push_back(std::move(file));
}

}  // namespace tavrine
