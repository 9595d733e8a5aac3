#pragma once
// Before a key is machine-translated, each of its candidate values (every
// additional language of the project, in every plural form the key uses) is
// either sent, with the provider's language to translate into, or left alone
// with the first reason that applies. The payload carries that decision; the
// base-phrase converter turns it into the key's request entry, with the
// program's own bracketed placeholders wrapped in one more pair of brackets;
// the answer then becomes the texts of the values. One set per provider:
// Google and DeepL map languages onto their tables, ChatGPT takes every
// language as it is. Stateless; safe from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tavrine/batch_translate/providers/ProviderLanguages.h"
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/MimeType.h"

namespace tavrine {

class EmptyTranslationsGenerator;
class Translatability;
class HtmlTagDetector;
class GoogleLanguageConverter;
class DeeplLanguageConverter;
class ChatGptLanguageConverter;

// One key's decision per value. `Language` is the provider's language type
// (GoogleLanguage, DeeplLanguage, or KnownLanguage for ChatGPT).
template <class Language>
struct TranslateRequestPayload {
  TranslationKeyViewModel translationRequestingKey;
  Language baseProjectLanguage{};
  MimeType mimeType = MimeType::text;
  std::unordered_map<TranslationValueViewModel, Language> eligibleTranslations;
  IneligibleTranslations ineligibleTranslations;

  // The languages of the eligible values, each once, first place kept.
  std::vector<Language> distinctTargetLanguages() const;

  friend bool operator==(const TranslateRequestPayload&, const TranslateRequestPayload&) = default;
};

using GoogleTranslateRequestPayload = TranslateRequestPayload<GoogleLanguage>;
using DeeplTranslateRequestPayload = TranslateRequestPayload<DeeplLanguage>;
using ChatGptTranslateRequestPayload = TranslateRequestPayload<KnownLanguage>;

// A sent key with its payload, so that its answer can be read back. A
// payload for a variant of the key (a device's text, a substitution's forms)
// holds that variant's values under their plain ids, and names the variant.
template <class Language>
struct KeyAndTranslatePayload {
  TranslationKeyViewModel key;
  TranslateRequestPayload<Language> payload;
  std::string variant = {};
  friend bool operator==(const KeyAndTranslatePayload&, const KeyAndTranslatePayload&) = default;
};

using KeyAndGoogleTranslatePayload = KeyAndTranslatePayload<GoogleLanguage>;
using KeyAndDeeplTranslatePayload = KeyAndTranslatePayload<DeeplLanguage>;
using KeyAndChatGptTranslatePayload = KeyAndTranslatePayload<KnownLanguage>;

// --- Payload converters: nothing when the provider has no language for the
// project's base language.

class GoogleTranslatePayloadConverter {
 public:
  virtual ~GoogleTranslatePayloadConverter() = default;
  virtual std::optional<GoogleTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                                   const LanguageSet& targetLanguages,
                                                                   const ProjectViewModel& project) const = 0;
};

class DeeplTranslatePayloadConverter {
 public:
  virtual ~DeeplTranslatePayloadConverter() = default;
  virtual std::optional<DeeplTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                                  const LanguageSet& targetLanguages,
                                                                  const ProjectViewModel& project) const = 0;
};

class ChatGptTranslatePayloadConverter {
 public:
  virtual ~ChatGptTranslatePayloadConverter() = default;
  // Always a payload.
  virtual std::optional<ChatGptTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                                    const LanguageSet& inScopeLanguages,
                                                                    const ProjectViewModel& project) const = 0;
};

// What every payload converter classifies with. The generator makes the blank
// candidates of the project it was made for.
struct PayloadConverterParts {
  std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator;
  std::shared_ptr<const Translatability> translatability;
  std::shared_ptr<const HtmlTagDetector> htmlTagDetector;
};

class GoogleTranslatePayloadConverterImpl final : public GoogleTranslatePayloadConverter {
 public:
  GoogleTranslatePayloadConverterImpl(PayloadConverterParts parts,
                                      std::shared_ptr<const GoogleLanguageConverter> googleLanguageConverter);
  std::optional<GoogleTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                           const LanguageSet& targetLanguages,
                                                           const ProjectViewModel& project) const override;

 private:
  PayloadConverterParts parts_;
  std::shared_ptr<const GoogleLanguageConverter> googleLanguageConverter_;
};

class DeeplTranslatePayloadConverterImpl final : public DeeplTranslatePayloadConverter {
 public:
  DeeplTranslatePayloadConverterImpl(PayloadConverterParts parts,
                                     std::shared_ptr<const DeeplLanguageConverter> deeplLanguageConverter);
  std::optional<DeeplTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                          const LanguageSet& targetLanguages,
                                                          const ProjectViewModel& project) const override;

 private:
  PayloadConverterParts parts_;
  std::shared_ptr<const DeeplLanguageConverter> deeplLanguageConverter_;
};

class ChatGptTranslatePayloadConverterImpl final : public ChatGptTranslatePayloadConverter {
 public:
  explicit ChatGptTranslatePayloadConverterImpl(PayloadConverterParts parts);
  std::optional<ChatGptTranslateRequestPayload> makePayload(const TranslationKeyViewModel& key,
                                                            const LanguageSet& inScopeLanguages,
                                                            const ProjectViewModel& project) const override;

 private:
  PayloadConverterParts parts_;
};

// --- Base-phrase converters: the key's request entry.

class GoogleBasePhraseConverter {
 public:
  virtual ~GoogleBasePhraseConverter() = default;
  virtual TranslateHttpRequest makeRequest(const GoogleTranslateRequestPayload& payload,
                                           const ProjectViewModel& project) const = 0;
  virtual std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, GoogleLanguage>& eligibleTranslations) const = 0;
};

class DeeplBasePhraseConverter {
 public:
  virtual ~DeeplBasePhraseConverter() = default;
  virtual TranslateHttpRequest makeRequest(const DeeplTranslateRequestPayload& payload,
                                           const ProjectViewModel& project) const = 0;
  virtual std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, DeeplLanguage>& eligibleTranslations) const = 0;
};

class ChatGptBasePhraseConverter {
 public:
  virtual ~ChatGptBasePhraseConverter() = default;
  virtual TranslateHttpRequest makeRequest(const ChatGptTranslateRequestPayload& payload,
                                           const ProjectViewModel& project) const = 0;
  virtual std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, KnownLanguage>& eligibleTranslations) const = 0;
};

class GoogleBasePhraseConverterImpl final : public GoogleBasePhraseConverter {
 public:
  TranslateHttpRequest makeRequest(const GoogleTranslateRequestPayload& payload,
                                   const ProjectViewModel& project) const override;
  std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, GoogleLanguage>& eligibleTranslations) const override;
};

class DeeplBasePhraseConverterImpl final : public DeeplBasePhraseConverter {
 public:
  TranslateHttpRequest makeRequest(const DeeplTranslateRequestPayload& payload,
                                   const ProjectViewModel& project) const override;
  std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, DeeplLanguage>& eligibleTranslations) const override;
};

class ChatGptBasePhraseConverterImpl final : public ChatGptBasePhraseConverter {
 public:
  TranslateHttpRequest makeRequest(const ChatGptTranslateRequestPayload& payload,
                                   const ProjectViewModel& project) const override;
  std::vector<TranslationTarget> makeTranslationTargets(
      const std::unordered_map<TranslationValueViewModel, KnownLanguage>& eligibleTranslations) const override;
};

// The key's base phrase as it is sent: every placeholder of the program's own
// bracketed style wrapped in one more pair of square brackets.
std::string protectedSourceText(const std::string& basePhrase);
// "<English name of the locale id> (<locale id>)", or "BCP 47 language tag "
// and the id with "-" for "_" when there is no English name.
std::string englishNameCountryAndIdentifier(const std::string& localeId);

// --- Response parsers: the rule for values in the base language's own
// generic language, which are not sent but receive the key's base text.

class TranslateResponseParser {
 public:
  virtual ~TranslateResponseParser() = default;
  virtual void takeSameLanguageValue(const TranslationValueViewModel& value, const TranslationKeyViewModel& key,
                                     const ProjectViewModel& project, TranslatedValues& texts) const;
  virtual bool hasSameId(const TranslatedTarget& target, const TranslationValueViewModel& value) const {
    return target.id == value.id();
  }
};

class GoogleTranslateResponseParser : public TranslateResponseParser {};
class DeeplTranslateResponseParser : public TranslateResponseParser {};
class ChatGptTranslateResponseParser : public TranslateResponseParser {};
class GoogleTranslateResponseParserImpl final : public GoogleTranslateResponseParser {};
class DeeplTranslateResponseParserImpl final : public DeeplTranslateResponseParser {};
class ChatGptTranslateResponseParserImpl final : public ChatGptTranslateResponseParser {};

// The outcome of one key from its answer: each eligible value takes the text
// of the first target with its id; a value without one (or with an empty
// text) is listed as missing instead; then the same-language values take the
// base text. The payload's reasons are kept unchanged.
template <class Language>
MachineTranslationResponse makeTranslationResponse(const TranslateHttpResponse& answer,
                                                   const TranslateRequestPayload<Language>& payload,
                                                   const ProjectViewModel& project,
                                                   const TranslateResponseParser& parser);

}  // namespace tavrine

template <class Language>
struct std::hash<tavrine::TranslateRequestPayload<Language>> {
  std::size_t operator()(const tavrine::TranslateRequestPayload<Language>& p) const;
};

template <class Language>
struct std::hash<tavrine::KeyAndTranslatePayload<Language>> {
  std::size_t operator()(const tavrine::KeyAndTranslatePayload<Language>& p) const {
    return std::hash<tavrine::TranslationKeyViewModel>()(p.key) * 31 +
           std::hash<tavrine::TranslateRequestPayload<Language>>()(p.payload);
  }
};
