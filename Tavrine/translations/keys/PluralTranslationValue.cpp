/*
 * Converts the plural texts of a key between their forms in memory, in JSON and in database maps.
 * The conversions reach the fields through text(form), so the link from category to field is kept
 * in one switch. There are two JSON writers: jsonString drops blank texts and puts "other" first,
 * while encode keeps every present text and is the counterpart of decode.
 */
#include "Tavrine/translations/keys/PluralTranslationValue.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Tavrine/translations/keys/TranslationValueMap.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace {

// Shared by jsonString and hasNonBlankValue, so jsonString is empty exactly when hasNonBlankValue
// is false. A form missing here would be lost to both.
constexpr std::array<PluralForm, 6> kJsonOrder{PluralForm::other, PluralForm::one, PluralForm::many,
                                               PluralForm::few,   PluralForm::two, PluralForm::zero};

void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string localizedPluralFormName(PluralForm form) {
  return platform::strings::localized("plural_" + std::string(toRaw(form)));
}

// Returns a reference into this value, so it must not outlive it.
const std::optional<std::string>& PluralTranslationValue::text(PluralForm form) const {
  switch (form) {
    case PluralForm::zero: return zero;
    case PluralForm::one: return one;
    case PluralForm::two: return two;
    case PluralForm::few: return few;
    case PluralForm::many: return many;
    case PluralForm::other: break;
  }
  return other;
}

std::optional<std::string>& PluralTranslationValue::text(PluralForm form) {
  // as_const selects the const overload; without it this function would call itself without end.
  // Casting const away is allowed because the object is not const here.
  return const_cast<std::optional<std::string>&>(std::as_const(*this).text(form));
}

PluralTranslationValue PluralTranslationValue::initFromDictionary(const platform::docdb::Map& map) {
  PluralTranslationValue out;
  for (auto form : allCases<PluralForm>()) {
    auto it = map.find(std::string(toRaw(form)));
    if (it == map.end()) continue;
    if (const auto* s = it->second.ifString()) out.text(form) = *s;
  }
  return out;
}

PluralTranslationValue PluralTranslationValue::initFromTranslations(
    const TranslationValueMap& values) {
  PluralTranslationValue out;
  for (const auto& [id, value] : values) {
    auto& slot = out.text(value.pluralForm);
    // A filled slot is left alone, so later values of the same form have no effect.
    if (!slot) slot = value.phrase.string;
  }
  return out;
}

bool PluralTranslationValue::hasNonBlankValue() const {
  for (auto form : kJsonOrder) {
    if (const auto& t = text(form); t && !isBlank(*t)) return true;
  }
  return false;
}

std::string PluralTranslationValue::jsonString() const {
  std::string out;
  for (auto form : kJsonOrder) {
    const auto& t = text(form);
    if (!t || isBlank(*t)) continue;
    // An empty `out` means nothing has been written yet, so the first text opens the object and
    // later ones add a comma. If all texts are blank, neither brace is written.
    out += out.empty() ? '{' : ',';
    out += '"';
    out += toRaw(form);
    out += "\":";
    appendJsonString(out, *t);
  }
  if (!out.empty()) out += '}';
  return out;
}

std::map<std::string, std::string> PluralTranslationValue::dictionaryValue() const {
  std::map<std::string, std::string> out;
  for (auto form : allCases<PluralForm>()) {
    if (const auto& t = text(form)) out.emplace(std::string(toRaw(form)), *t);
  }
  return out;
}

std::string PluralTranslationValue::encode() const {
  std::string out = "{";
  for (auto form : allCases<PluralForm>()) {
    const auto& t = text(form);
    if (!t) continue;
    // More than the opening brace means a text came before. A value without texts gives "{}",
    // where jsonString gives an empty string.
    if (out.size() > 1) out += ',';
    out += '"';
    out += toRaw(form);
    out += "\":";
    appendJsonString(out, *t);
  }
  return out + "}";
}

PluralTranslationValue PluralTranslationValue::decode(std::string_view json) {
  nlohmann::json j;
  try {
    j = platform::parseJson(json);
  } catch (const nlohmann::json::exception& e) {
    // Parser errors are turned into DecodingError, the one type JsonPluralHandler catches to
    // answer "no plural value".
    throw DecodingError(DecodingError::Kind::dataCorrupted, e.what());
  }
  if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a keyed container");
  PluralTranslationValue out;
  for (auto form : allCases<PluralForm>()) {
    // Tests presence, not content, so an empty string is kept as a present text.
    if (auto text = strict_json::optionalAs<std::string>(j, toRaw(form))) out.text(form) = std::move(*text);
  }
  return out;
}

}  // namespace tavrine

// Takes in the texts that operator== compares, in a fixed order, so equal values get equal hashes.
// A new field would have to be reached by both.
std::size_t std::hash<tavrine::PluralTranslationValue>::operator()(const tavrine::PluralTranslationValue& v) const {
  std::size_t h = 0;
  for (auto form : tavrine::allCases<tavrine::PluralForm>()) tavrine::hashCombine(h, v.text(form));
  return h;
}
