#pragma once
// A .stringsdict entry that names plural variables beside the one its key's
// forms are of ("Delete %#@folders@ and %#@points@"), as its import kept it
// on the key. A string catalog writes such an entry with one substitution
// per variable; a format with one plural number per string has no place for
// a second number, so its texts take each other variable's "other" form.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

struct KeptStringsDictEntry {
  std::string format, variable, prefix, suffix, valueType;
  // The other variables, each with its members ("one", "other", "NSStringFormatValueTypeKey") as the file had them.
  std::map<std::string, std::map<std::string, std::string>> variables;
};

// The entry the key came with in the language; none without one.
std::optional<KeptStringsDictEntry> keptStringsDictEntry(const TranslationKeyViewModel& key, const std::string& localeId);

// The argument each variable's number is read from: the position its
// reference names, else the next argument of the text it stands in. In a
// variable's form, a conversion without a position reads the variable's own
// argument, then the ones after it.
std::map<std::string, int> stringsDictVariablePositions(const KeptStringsDictEntry& entry);

// The text a variable's form is written as where it stands for all of
// them: "other", else its last category's.
std::string generalForm(const std::map<std::string, std::string>& members);

struct OtherFormsInPlace {
  std::string text;
  std::vector<std::string> variables;  // the variables replaced, by name
};

// A value's text (as the store holds it, with bracketed placeholders) with
// each reference to another variable replaced by that variable's general
// form, and each placeholder without a position given the argument it reads.
// A text that names no variable comes back as it is.
OtherFormsInPlace withOtherFormsInPlace(const KeptStringsDictEntry& entry, const std::string& text);

// A key whose values in a language were written with other variables' forms in place.
struct KeyWithOtherFormsInPlace {
  std::string keyId, localeId;
  std::vector<std::string> variables;
};

// The keys as a format with one plural number per string writes them; none
// when no key names another variable, so the keys serve as they are.
std::optional<std::vector<TranslationKeyViewModel>> keysWithOnePluralNumber(
    const std::vector<TranslationKeyViewModel>& keys, std::vector<KeyWithOtherFormsInPlace>& changed);

}  // namespace tavrine
