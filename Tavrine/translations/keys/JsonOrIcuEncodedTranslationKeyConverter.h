#pragma once
// One entry read from a localisation file becomes a new key with its values
// for the file's language: plain text, a JSON object of plural texts, or an
// ICU plural block. Placeholders in the file's style are rewritten into the
// program's bracketed style. Stateless; safe from any thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class IcuPluralHandler;
class JsonPluralHandler;
class TextUtils;

// What the converter reads of the imported file (the import screen's options).
struct KeyConversionFile {
  SupportedPlaceholderPattern placeHolderPattern = SupportedPlaceholderPattern::noPattern;
  std::optional<KnownLanguage> selectedLanguage;
};

struct KeyConversionInput {
  std::string text;
  std::string keyName;
  std::string description;
  std::map<std::string, std::string> customAttributes;
  KnownLanguage language;
  KeyConversionFile file;
  ProjectViewModel project;
  std::string userId;
};

class JsonOrIcuEncodedTranslationKeyConverter {
 public:
  virtual ~JsonOrIcuEncodedTranslationKeyConverter() = default;
  virtual TranslationKeyViewModel convertKey(const KeyConversionInput& input) const = 0;
  virtual TranslationKeyViewModel convertJsonEncodedKey(const KeyConversionInput& input) const = 0;
  virtual TranslationKeyViewModel convertIcuEncodedKey(const KeyConversionInput& input) const = 0;
};

class JsonOrIcuEncodedTranslationKeyConverterImpl : public JsonOrIcuEncodedTranslationKeyConverter {
 public:
  JsonOrIcuEncodedTranslationKeyConverterImpl(std::shared_ptr<const JsonPluralHandler> jsonPluralHandler,
                                              std::shared_ptr<const IcuPluralHandler> icuPluralHandler,
                                              std::shared_ptr<const TextUtils> textUtils);

  TranslationKeyViewModel convertKey(const KeyConversionInput& input) const override;
  TranslationKeyViewModel convertJsonEncodedKey(const KeyConversionInput& input) const override;
  TranslationKeyViewModel convertIcuEncodedKey(const KeyConversionInput& input) const override;

 private:
  std::shared_ptr<const JsonPluralHandler> jsonPluralHandler_;
  std::shared_ptr<const IcuPluralHandler> icuPluralHandler_;
  std::shared_ptr<const TextUtils> textUtils_;
};

}  // namespace tavrine
