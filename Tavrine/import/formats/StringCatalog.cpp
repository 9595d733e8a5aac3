/*
 * Turns one key's entry of a parsed string catalog into typed localizations, either plural or
 * singular. Both readers take the entry's header first, then keep the languages whose value has
 * the shape they look for and pass over the rest. An entry of which nothing is left gives none, so
 * a caller can try one reader and then the other.
 */
#include "Tavrine/import/formats/StringCatalog.h"

#include <nlohmann/json.hpp>

namespace tavrine {
namespace {

// Both state and value must be text. An empty value is accepted, a missing one is not: a unit with
// only a state gives none.
std::optional<SCTranslationContainer> container(const nlohmann::ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto unit = value.find("stringUnit");
  if (unit == value.end() || !unit->is_object()) return std::nullopt;
  const auto state = unit->find("state");
  const auto text = unit->find("value");
  if (state == unit->end() || !state->is_string() || text == unit->end() || !text->is_string()) return std::nullopt;
  return SCTranslationContainer{{state->get<std::string>(), text->get<std::string>()}};
}

// Catalogs written by the editor leave "extractionState" out for most keys;
// only a present state that is no text makes the entry unreadable.
bool readHeader(const nlohmann::ordered_json& entry, std::string& state, const nlohmann::ordered_json*& localizations) {
  if (!entry.is_object()) return false;
  if (const auto it = entry.find("extractionState"); it != entry.end()) {
    if (!it->is_string()) return false;
    state = it->get<std::string>();
  }
  const auto it = entry.find("localizations");
  if (it == entry.end() || !it->is_object()) return false;
  // Points into `entry`, so the entry must outlive its use.
  localizations = &*it;
  return true;
}

}  // namespace

std::optional<SCPluralContainer> SCPluralContainer::initFromDictionary(const nlohmann::ordered_json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto plural = object.find("plural");
  if (plural == object.end() || !plural->is_object()) return std::nullopt;
  SCPluralContainer result;
  for (const auto& [name, value] : plural->items()) {
    // An unreadable form is dropped without losing the others: with a good "one" and a broken
    // "other", only "one" is kept.
    if (auto c = container(value)) result.plural.insert_or_assign(name, std::move(*c));
  }
  if (result.plural.empty()) return std::nullopt;
  return result;
}

std::optional<SCPluralLocalizations> SCPluralLocalizations::initFromDictionary(const nlohmann::ordered_json& entry) {
  SCPluralLocalizations result;
  const nlohmann::ordered_json* localizations = nullptr;
  if (!readHeader(entry, result.extractionState, localizations)) return std::nullopt;
  for (const auto& [code, value] : localizations->items()) {
    if (!value.is_object()) continue;
    const auto variations = value.find("variations");
    // A language with just a plain string unit has no variations and is left to the singular
    // reader.
    if (variations == value.end() || !variations->is_object()) continue;
    if (auto c = SCPluralContainer::initFromDictionary(*variations)) result.localizations.insert_or_assign(code, SCPluralVariation{std::move(*c)});
  }
  if (result.localizations.empty()) return std::nullopt;
  return result;
}

std::optional<SCSingularLocalizations> SCSingularLocalizations::initFromDictionary(const nlohmann::ordered_json& entry) {
  SCSingularLocalizations result;
  const nlohmann::ordered_json* localizations = nullptr;
  if (!readHeader(entry, result.extractionState, localizations)) return std::nullopt;
  for (const auto& [code, value] : localizations->items()) {
    // A language that holds only variations yields nothing here, so an entry mixing both shapes
    // gives each reader just its own languages.
    if (auto c = container(value)) result.localizations.insert_or_assign(code, std::move(*c));
  }
  if (result.localizations.empty()) return std::nullopt;
  return result;
}

}  // namespace tavrine
