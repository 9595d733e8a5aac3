#pragma once
// One entry of a tabular or XML file (name, text, notes, attributes) made
// into a key by the file's options: its placeholder style is rewritten into
// the bracketed one; with JSON plural handling a JSON object of plural
// texts, and with ICU plural handling an ICU plural message, becomes a plural
// key. Anything else is one plain value.

#include <string>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/importers/ParsedTranslationData.h"

namespace tavrine {

TranslationKeyViewModel convertParsedUnit(ParsedTranslationData unit, const ImportFileViewModel& file,
                                          const KnownLanguage& language, const KeyFactory& factory);
// The same with the language looked up once for a file's entries.
TranslationKeyViewModel convertParsedUnit(ParsedTranslationData unit, const ImportFileViewModel& file,
                                          const ImportLanguage& language, const KeyFactory& factory);

// The text with the placeholders of `pattern` enclosed in brackets.
std::string bracketedPlaceholders(const std::string& text, SupportedPlaceholderPattern pattern);

}  // namespace tavrine
