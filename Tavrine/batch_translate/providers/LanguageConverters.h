#pragma once
// Map a project language onto a provider's language: from its locale id for
// the Chinese, Manipuri and regional English and Portuguese variants, else
// from its language code. No provider language means the provider does not
// support it. DeepL tells source from target languages: only targets have
// regional variants. ChatGPT takes every language as it is. Stateless; pure.

#include <optional>

#include "Tavrine/batch_translate/providers/ProviderLanguages.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

class GoogleLanguageConverter {
 public:
  virtual ~GoogleLanguageConverter() = default;
  // The same rule serves the project's base language and the targets.
  virtual std::optional<GoogleLanguage> googleLanguage(const KnownLanguage& language) const = 0;
};

class GoogleLanguageConverterImpl final : public GoogleLanguageConverter {
 public:
  std::optional<GoogleLanguage> googleLanguage(const KnownLanguage& language) const override;
};

class DeeplLanguageConverter {
 public:
  virtual ~DeeplLanguageConverter() = default;
  virtual std::optional<DeeplLanguage> sourceLanguage(const KnownLanguage& language) const = 0;
  virtual std::optional<DeeplLanguage> targetLanguage(const KnownLanguage& language) const = 0;
};

class DeeplLanguageConverterImpl final : public DeeplLanguageConverter {
 public:
  std::optional<DeeplLanguage> sourceLanguage(const KnownLanguage& language) const override;
  std::optional<DeeplLanguage> targetLanguage(const KnownLanguage& language) const override;
};

// ChatGPT has no language table: requests carry the project language itself.
class ChatGptLanguageConverter {
 public:
  virtual ~ChatGptLanguageConverter() = default;
};

class ChatGptLanguageConverterImpl final : public ChatGptLanguageConverter {};

}  // namespace tavrine
