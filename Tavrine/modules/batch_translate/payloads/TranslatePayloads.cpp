/*
 * Sorts a key's candidate values into sent and left alone, builds the request entry from that, and
 * later reads the answer back. Each provider's makePayload runs the shared classify with its own
 * language mapping; makeRequest then needs only the payload and the project. The same payload must
 * be kept for makeTranslationResponse, since value ids, sent as target ids, are what ties an
 * answer to its values. The templates are defined here and instantiated for the three language
 * types, so a further type needs its own instantiations.
 */
#include "Tavrine/modules/batch_translate/payloads/TranslatePayloads.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/HtmlTagDetector.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

using E = MachineTranslationEligibility;

// The classification shared by the three providers. `targetLanguage` maps a
// value's language onto the provider's; `unsupported` is the reason when it
// cannot (none for ChatGPT, which takes every language).
template <class Language, class Map>
std::optional<TranslateRequestPayload<Language>> classify(const PayloadConverterParts& parts,
                                                          const TranslationKeyViewModel& key,
                                                          const LanguageSet& targets, const ProjectViewModel& project,
                                                          std::optional<Language> base, Map targetLanguage,
                                                          std::optional<E> unsupported) {
  // Without a base language the key gets no payload at all, which differs from a payload whose
  // values are all ineligible.
  if (!base) return std::nullopt;
  TranslateRequestPayload<Language> payload;
  payload.translationRequestingKey = key;
  payload.baseProjectLanguage = *base;

  // The candidates belong to the project the generator was made for, while the base language comes
  // from the argument, so both must be the same project.
  const auto candidates = key.isPlural ? parts.emptyTranslationsGenerator->blankTargetPluralValues()
                                       : parts.emptyTranslationsGenerator->blankTargetValues();
  const auto answer = parts.translatability->translatableLanguages(key.features(), project, true);
  const std::unordered_set<KnownLanguage> translatable(answer.begin(), answer.end());
  // The marker is one entry standing for all languages. A lookup of a single language would not
  // find it, hence the separate flag.
  const bool everyLanguage = translatable.contains(KnownLanguage::makeAllLanguages());
  // Blankness and MIME type are judged on this text, while requestOf sends the key's basePhrase,
  // so a key has to carry the same text in both.
  const std::string baseText = key.baseValueText(project.baseLanguage);
  const bool blankSource = isBlank(baseText);

  for (const auto& [id, blank] : candidates) {
    const auto stored = key.translationValues.find(id);
    // The stored value replaces the blank one of the same id, which brings in its text, task and
    // order. The candidates drive the loop, so a stored value without a candidate ends up in
    // neither map.
    const TranslationValueViewModel& value = stored != key.translationValues.end() ? stored->second : blank;
    const KnownLanguage& language = value.language;
    const std::optional<Language> mapped = targetLanguage(language);
    // The first matching test gives the reason, so their order matters: a French value that has
    // text and is also out of scope is reported as excluded, not as filled.
    std::optional<E> reason;
    if (!mapped) {
      // A mapping that can fail must come with a reason. Without one the value would pass as
      // eligible and the empty mapping would be dereferenced below.
      reason = unsupported;
    } else if (!targets.contains(language)) {
      reason = E::excludedFromTranslationJob;
    } else if (blankSource) {
      reason = E::sourceTextIsEmpty;
    } else if (!isBlank(value.phrase.string)) {
      reason = E::phraseNotEmpty;  // existing text is never replaced
    } else if (value.associatedTaskId) {
      reason = E::pendingTask;
    } else if (value.associatedConfirmationCode) {
      reason = E::pendingOrder;
    } else if (!everyLanguage && !translatable.contains(language)) {
      reason = E::notNeededDueToTranslatability;
    } else if (language.baseLanguage == project.baseLanguage.baseLanguage) {
      // Must stay last: makeTranslationResponse writes the base text into values with this reason.
      // A British English value beside an American English base gets it only if it is in scope,
      // blank, translatable and free of a pending task or order, so existing text is not
      // overwritten.
      reason = E::targetLanguageIsSameAsSource;
    }
    if (reason) {
      payload.ineligibleTranslations.emplace(value, *reason);
    } else {
      payload.eligibleTranslations.emplace(value, *mapped);
    }
  }
  payload.mimeType = parts.htmlTagDetector->containsHtmlTag(baseText) ? MimeType::html : MimeType::text;
  return payload;
}

// Overloads that let the templates below write any provider's language as a string; a new language
// type needs one too.
std::string code(GoogleLanguage language) { return std::string(toRaw(language)); }
std::string code(DeeplLanguage language) { return std::string(toRaw(language)); }
std::string code(const KnownLanguage& language) { return language.id; }

template <class Language>
std::vector<TranslationTarget> targetsOf(const std::unordered_map<TranslationValueViewModel, Language>& eligible) {
  std::vector<TranslationTarget> out;
  out.reserve(eligible.size());
  // Targets come in the map's unspecified order, so answers have to be matched by id, not by
  // position. The last field stays empty except for ChatGPT.
  for (const auto& [value, language] : eligible) out.push_back({value.id(), code(language), std::nullopt});
  return out;
}

template <class Language>
TranslateHttpRequest requestOf(const TranslateRequestPayload<Language>& payload, const ProjectViewModel& project,
                               std::vector<TranslationTarget> targets) {
  // The fields are filled by position, so these lines must follow the order of the struct's
  // members.
  return TranslateHttpRequest{
      payload.translationRequestingKey.id,
      project.googleCloudLabel,
      protectedSourceText(payload.translationRequestingKey.basePhrase.string),
      payload.mimeType == MimeType::html ? "text/html" : "text/plain",
      code(payload.baseProjectLanguage),
      std::move(targets),
  };
}

}  // namespace

template <class Language>
std::vector<Language> TranslateRequestPayload<Language>::distinctTargetLanguages() const {
  // Several plural forms can share a language: two French values and one German value give two
  // entries. The order is that of the map's iteration.
  std::vector<Language> out;
  for (const auto& [value, language] : eligibleTranslations) {
    if (std::find(out.begin(), out.end(), language) == out.end()) out.push_back(language);
  }
  return out;
}

// The header only declares the member, so other files link against these instantiations.
template struct TranslateRequestPayload<GoogleLanguage>;
template struct TranslateRequestPayload<DeeplLanguage>;
template struct TranslateRequestPayload<KnownLanguage>;

GoogleTranslatePayloadConverterImpl::GoogleTranslatePayloadConverterImpl(
    PayloadConverterParts parts, std::shared_ptr<const GoogleLanguageConverter> googleLanguageConverter)
    : parts_(std::move(parts)), googleLanguageConverter_(std::move(googleLanguageConverter)) {}

std::optional<GoogleTranslateRequestPayload> GoogleTranslatePayloadConverterImpl::makePayload(
    const TranslationKeyViewModel& key, const LanguageSet& targetLanguages, const ProjectViewModel& project) const {
  const auto& converter = *googleLanguageConverter_;
  // The lambda captures the converter by reference, which is fine because classify calls it only
  // before returning.
  return classify<GoogleLanguage>(
      parts_, key, targetLanguages, project, converter.googleLanguage(project.baseLanguage),
      [&](const KnownLanguage& l) { return converter.googleLanguage(l); }, E::notSupportedByGoogle);
}

DeeplTranslatePayloadConverterImpl::DeeplTranslatePayloadConverterImpl(
    PayloadConverterParts parts, std::shared_ptr<const DeeplLanguageConverter> deeplLanguageConverter)
    : parts_(std::move(parts)), deeplLanguageConverter_(std::move(deeplLanguageConverter)) {}

std::optional<DeeplTranslateRequestPayload> DeeplTranslatePayloadConverterImpl::makePayload(
    const TranslationKeyViewModel& key, const LanguageSet& targetLanguages, const ProjectViewModel& project) const {
  const auto& converter = *deeplLanguageConverter_;
  // The base goes through the source mapping and the values through the target mapping, so a
  // language may be accepted on one side and refused on the other.
  return classify<DeeplLanguage>(
      parts_, key, targetLanguages, project, converter.sourceLanguage(project.baseLanguage),
      [&](const KnownLanguage& l) { return converter.targetLanguage(l); }, E::notSupportedByDeepl);
}

ChatGptTranslatePayloadConverterImpl::ChatGptTranslatePayloadConverterImpl(PayloadConverterParts parts)
    : parts_(std::move(parts)) {}

std::optional<ChatGptTranslateRequestPayload> ChatGptTranslatePayloadConverterImpl::makePayload(
    const TranslationKeyViewModel& key, const LanguageSet& inScopeLanguages, const ProjectViewModel& project) const {
  // Base and mapping are always present here, so there is always a payload and the missing reason
  // is never used.
  return classify<KnownLanguage>(
      parts_, key, inScopeLanguages, project, std::optional<KnownLanguage>(project.baseLanguage),
      [](const KnownLanguage& l) { return std::optional<KnownLanguage>(l); }, std::nullopt);
}

std::string protectedSourceText(const std::string& basePhrase) {
  auto placeholders = detectTavrineStylePlaceholders(basePhrase);
  // From the end, so that the ranges still to be replaced stay valid.
  std::sort(placeholders.begin(), placeholders.end(),
            [](const auto& a, const auto& b) { return a.range.start > b.range.start; });
  std::string text = basePhrase;
  for (const auto& p : placeholders) {
    // Skips empty, reversed or overlong ranges; replace throws when the start lies past the end of
    // the text.
    if (p.range.end <= p.range.start || p.range.end > text.size()) continue;
    text.replace(p.range.start, p.range.end - p.range.start, "[" + p.placeholderText + "]");
  }
  return text;
}

std::string englishNameCountryAndIdentifier(const std::string& localeId) {
  // Names are asked for in English explicitly, so they do not depend on the machine's default
  // locale.
  const icu::Locale english("en_US");
  const icu::Locale locale(localeId.c_str());
  icu::UnicodeString languageName;
  locale.getDisplayLanguage(english, languageName);
  std::string language;
  // toUTF8String appends, so the string must be empty before the call.
  languageName.toUTF8String(language);
  // ICU echoes the code back when it has no English name for the language.
  if (locale.isBogus() || language.empty() || language == locale.getLanguage()) {
    std::string tag = localeId;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return "BCP 47 language tag " + tag;
  }
  icu::UnicodeString name;
  // Uses the whole locale, region included: "fr_CA" gives "French (Canada) (fr_CA)", while an
  // unknown "xx_YY" has already returned as "BCP 47 language tag xx-YY".
  locale.getDisplayName(english, name);
  std::string out;
  name.toUTF8String(out);
  return out + " (" + localeId + ")";
}

TranslateHttpRequest GoogleBasePhraseConverterImpl::makeRequest(const GoogleTranslateRequestPayload& payload,
                                                                const ProjectViewModel& project) const {
  // Eligible values are not required here: a payload without them gives an entry with no targets,
  // so the caller has to set such keys aside.
  return requestOf(payload, project, makeTranslationTargets(payload.eligibleTranslations));
}

std::vector<TranslationTarget> GoogleBasePhraseConverterImpl::makeTranslationTargets(
    const std::unordered_map<TranslationValueViewModel, GoogleLanguage>& eligibleTranslations) const {
  return targetsOf(eligibleTranslations);
}

TranslateHttpRequest DeeplBasePhraseConverterImpl::makeRequest(const DeeplTranslateRequestPayload& payload,
                                                               const ProjectViewModel& project) const {
  return requestOf(payload, project, makeTranslationTargets(payload.eligibleTranslations));
}

std::vector<TranslationTarget> DeeplBasePhraseConverterImpl::makeTranslationTargets(
    const std::unordered_map<TranslationValueViewModel, DeeplLanguage>& eligibleTranslations) const {
  return targetsOf(eligibleTranslations);
}

TranslateHttpRequest ChatGptBasePhraseConverterImpl::makeRequest(const ChatGptTranslateRequestPayload& payload,
                                                                 const ProjectViewModel& project) const {
  return requestOf(payload, project, makeTranslationTargets(payload.eligibleTranslations));
}

std::vector<TranslationTarget> ChatGptBasePhraseConverterImpl::makeTranslationTargets(
    const std::unordered_map<TranslationValueViewModel, KnownLanguage>& eligibleTranslations) const {
  auto targets = targetsOf(eligibleTranslations);
  std::size_t i = 0;
  // Pairs by position: the map is unchanged since targetsOf walked it, so both loops see the same
  // order. Filtering or sorting in targetsOf would attach names to the wrong targets.
  for (const auto& [value, language] : eligibleTranslations) {
    targets[i++].englishNameCountryAndIdentifier = englishNameCountryAndIdentifier(language.localeId);
  }
  return targets;
}

void TranslateResponseParser::takeSameLanguageValue(const TranslationValueViewModel& value,
                                                    const TranslationKeyViewModel& key,
                                                    const ProjectViewModel& project, TranslatedValues& texts) const {
  // Every plural form of such a value gets the same base text.
  texts[value] = key.baseValueText(project.baseLanguage);
}

template <class Language>
MachineTranslationResponse makeTranslationResponse(const TranslateHttpResponse& answer,
                                                   const TranslateRequestPayload<Language>& payload,
                                                   const ProjectViewModel& project,
                                                   const TranslateResponseParser& parser) {
  MachineTranslationResponse out;
  out.requestingKey = payload.translationRequestingKey;
  // Walks the payload, not the answer, so targets with unknown ids are ignored and each eligible
  // value ends up either translated or missing.
  for (const auto& eligible : payload.eligibleTranslations) {
    const auto& value = eligible.first;
    const auto target = std::find_if(answer.translatedTargets.begin(), answer.translatedTargets.end(),
                                     [&](const TranslatedTarget& t) { return parser.hasSameId(t, value); });
    if (target == answer.translatedTargets.end() || target->translatedText.empty()) {
      out.missingTranslations.push_back(value);
    } else {
      // Stored as received; placeholder brackets doubled for sending are not reduced here.
      out.translatedValues[value] = target->translatedText;
    }
  }
  for (const auto& [value, reason] : payload.ineligibleTranslations) {
    if (reason == E::targetLanguageIsSameAsSource) {
      parser.takeSameLanguageValue(value, payload.translationRequestingKey, project, out.translatedValues);
    }
  }
  // Same-language values stay listed here although they now also have a text, so a value can
  // appear in both results.
  out.ineligibleTranslations = payload.ineligibleTranslations;
  return out;
}

template MachineTranslationResponse makeTranslationResponse(const TranslateHttpResponse&,
                                                            const TranslateRequestPayload<GoogleLanguage>&,
                                                            const ProjectViewModel&, const TranslateResponseParser&);
template MachineTranslationResponse makeTranslationResponse(const TranslateHttpResponse&,
                                                            const TranslateRequestPayload<DeeplLanguage>&,
                                                            const ProjectViewModel&, const TranslateResponseParser&);
template MachineTranslationResponse makeTranslationResponse(const TranslateHttpResponse&,
                                                            const TranslateRequestPayload<KnownLanguage>&,
                                                            const ProjectViewModel&, const TranslateResponseParser&);

}  // namespace tavrine

// Covers the same fields as the defaulted equality, so equal payloads hash alike.
template <class Language>
std::size_t std::hash<tavrine::TranslateRequestPayload<Language>>::operator()(
    const tavrine::TranslateRequestPayload<Language>& p) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, p.translationRequestingKey);
  tavrine::hashCombine(h, p.baseProjectLanguage);
  tavrine::hashCombine(h, std::string(tavrine::toRaw(p.mimeType)));
  // Equal unordered maps may iterate in different orders, so their entries must be combined
  // without regard to order.
  tavrine::hashMix(h, tavrine::unorderedHash(p.eligibleTranslations));
  tavrine::hashMix(h, tavrine::unorderedHash(p.ineligibleTranslations));
  return h;
}

template struct std::hash<tavrine::TranslateRequestPayload<tavrine::GoogleLanguage>>;
template struct std::hash<tavrine::TranslateRequestPayload<tavrine::DeeplLanguage>>;
template struct std::hash<tavrine::TranslateRequestPayload<tavrine::KnownLanguage>>;
