/*
 * Builds, reads and prints the entries of string catalogs as JSON. The builders nest string units
 * under language codes or plural categories; encoding wraps them into an entry and, given the
 * earlier entry, merges back what the new one lacks. Decoding accepts only localizations that are
 * string units and throws on the first one that is not. Printing walks a whole tree recursively
 * and does not depend on the entry model.
 */
#include "Tavrine/export/catalog/StringCatalogJson.h"

#include <nlohmann/json.hpp>

#include "Tavrine/export/generators/JsonFileGenerator.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

namespace {

// Writes the value at the current position, so the opening bracket gets no indent of its own. At
// depth 1 the members are indented by four spaces and the closing bracket by two.
void write(const nlohmann::json& value, std::size_t depth, std::string& out) {
  const std::string inner((depth + 1) * 2, ' ');
  const std::string outer(depth * 2, ' ');
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    out += object ? '{' : '[';
    if (value.empty()) {
      // An empty container still takes up a blank line, at every depth.
      out += "\n\n" + outer + (object ? '}' : ']');
      return;
    }
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      out += first ? "\n" : ",\n";
      first = false;
      out += inner;
      // key() exists for object members only; on an array iterator it throws.
      if (object) out += jsonStringLiteral(it.key()) + " : ";
      write(*it, depth + 1, out);
    }
    out += "\n" + outer + (object ? '}' : ']');
  } else if (value.is_string()) {
    // The library's dump() would leave "/" unescaped, so texts go through the project's own
    // literal function.
    out += jsonStringLiteral(value.get_ref<const std::string&>());
  } else {
    out += value.dump();
  }
}

// Keeps what `previous` holds beyond `written`; a localization is either one
// string unit or variations, never both.
void keepUnknown(nlohmann::json& written, const nlohmann::json& previous) {
  // Merging works on objects alone; for texts, numbers and arrays the newly written value wins.
  if (!written.is_object() || !previous.is_object()) return;
  for (const auto& [name, old] : previous.items()) {
    // Without this an entry that changed from variations to a plain text would get its old
    // variations back and hold both.
    if ((name == "variations" && written.contains("stringUnit")) ||
        (name == "stringUnit" && written.contains("variations"))) {
      continue;
    }
    const auto it = written.find(name);
    if (it == written.end()) {
      // If "de" is written and the old entry has "comment", "de" and "fr", the comment and "fr"
      // return whole, while "de" is merged member by member and keeps its new text.
      written[name] = old;
    } else {
      keepUnknown(*it, old);
    }
  }
}

[[noreturn]] void fail(DecodingError::Kind kind, const std::string& what) { throw DecodingError(kind, what); }

}  // namespace

nlohmann::json stringUnitDictionary(const std::string& state, const std::string& value) {
  // The inner pairs begin with a string, which makes the library read the braces as an object and
  // not as an array.
  return {{"stringUnit", {{"state", state}, {"value", value}}}};
}

nlohmann::json singularLocalizationsDictionary(const std::map<std::string, SCTranslationContainer>& localizations) {
  // Starting from an object makes an empty map come out as {} and not as null.
  auto out = nlohmann::json::object();
  for (const auto& [code, container] : localizations) {
    out[code] = stringUnitDictionary(container.stringUnit.state, container.stringUnit.value);
  }
  return out;
}

void addPluralFormStringUnits(const std::map<std::string, SCTranslationContainer>& plural, nlohmann::json& result) {
  for (const auto& [category, container] : plural)
    result[category] = stringUnitDictionary(container.stringUnit.state, container.stringUnit.value);
}

nlohmann::json pluralLocalizationsDictionary(const std::map<std::string, SCPluralVariation>& localizations) {
  auto out = nlohmann::json::object();
  for (const auto& [code, variation] : localizations) {
    auto plural = nlohmann::json::object();
    addPluralFormStringUnits(variation.variations.plural, plural);
    out[code] = {{"variations", {{"plural", std::move(plural)}}}};
  }
  return out;
}

std::string serializeCatalog(const nlohmann::json& root) {
  std::string out;
  write(root, 0, out);
  return out;
}

nlohmann::json encodeSingularLocalizations(const SCSingularLocalizations& value, const nlohmann::json* previous) {
  // The state is written even when empty; being present, it also keeps the previous state from
  // coming back in the merge.
  nlohmann::json entry = {{"extractionState", value.extractionState},
                          {"localizations", singularLocalizationsDictionary(value.localizations)}};
  if (previous) keepUnknown(entry, *previous);
  return entry;
}

SCSingularLocalizations decodeSingularLocalizations(const nlohmann::json& entry) {
  if (!entry.is_object()) fail(DecodingError::Kind::typeMismatch, "a string catalog entry is an object");
  SCSingularLocalizations out;
  if (const auto it = entry.find("extractionState"); it != entry.end()) {
    if (!it->is_string()) fail(DecodingError::Kind::typeMismatch, "\"extractionState\" is no text");
    out.extractionState = it->get<std::string>();
  }
  const auto localizations = entry.find("localizations");
  if (localizations == entry.end()) fail(DecodingError::Kind::keyNotFound, "no \"localizations\"");
  if (!localizations->is_object()) fail(DecodingError::Kind::typeMismatch, "\"localizations\" is no object");
  for (const auto& [code, language] : localizations->items()) {
    // A language that is no object, or holds only variations, is reported as lacking its string
    // unit.
    const auto unit = language.is_object() ? language.find("stringUnit") : language.end();
    if (unit == language.end() || !unit->is_object()) fail(DecodingError::Kind::keyNotFound, code + ": no \"stringUnit\"");
    const auto state = unit->find("state");
    const auto text = unit->find("value");
    if (state == unit->end() || text == unit->end()) fail(DecodingError::Kind::keyNotFound, code + ": no state or value");
    if (!state->is_string() || !text->is_string()) fail(DecodingError::Kind::typeMismatch, code + ": state or value is no text");
    out.localizations[code] = SCTranslationContainer{{state->get<std::string>(), text->get<std::string>()}};
  }
  return out;
}

bool equal(const SCSingularLocalizations& a, const SCSingularLocalizations& b) {
  return a.extractionState == b.extractionState && a.localizations == b.localizations;
}

// Covers the state and each language's code, unit state and text; it has to stay in step with
// equal(), so that equal values hash alike.
std::size_t hashValue(const SCSingularLocalizations& value) {
  std::size_t h = 0;
  hashCombine(h, value.extractionState);
  // The map is ordered by code, so the hash does not depend on the order it was filled in.
  for (const auto& [code, container] : value.localizations) {
    hashCombine(h, code);
    hashCombine(h, container.stringUnit.state);
    hashCombine(h, container.stringUnit.value);
  }
  return h;
}

}  // namespace tavrine
