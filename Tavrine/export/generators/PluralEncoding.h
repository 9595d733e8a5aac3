#pragma once
// A plural key in one text cell, for formats without plurals of their own:
// the key's value per plural category of a language, as a JSON object text
// or as one ICU plural message.

#include <string>
#include <utility>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

using PluralTexts = std::vector<std::pair<PluralForm, std::string>>;

// One text per category of the language, by rank; missing ones empty,
// present ones capitalized by the key's preference.
PluralTexts pluralTranslations(const BaseFileGeneratorImpl& generator, const TranslationKeyViewModel& key,
                               const KnownLanguage& language);

// '{count, plural, one {{count} file} other {{count} files}}': every bracketed
// placeholder of a branch becomes the argument, named by the highest
// category's first labelled placeholder, else "count".
std::string icuPluralString(const PluralTexts& texts);

// The JSON object text of the non-blank texts; "" when there are none.
std::string jsonPluralString(const PluralTexts& texts);

// The cell text of a plural key under json or icu handling; the singular
// value text under any other handling. Under json handling each form's text
// gets its placeholders converted before it is encoded.
std::string pluralCellText(const BaseFileGeneratorImpl& generator, const TranslationKeyViewModel& key,
                           const KnownLanguage& language, const ExportFileSpecsViewModel& options);

// The singular text: the value in the language's singular form, or "".
std::string singularText(const TranslationKeyViewModel& key, const KnownLanguage& language);

}  // namespace tavrine
