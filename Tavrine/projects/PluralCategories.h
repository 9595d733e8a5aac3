#pragma once
// Plural categories of a language from ICU's rules for its locale, and the
// same rules written as a gettext plural formula.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

// The categories ICU's rules give the locale ("pt_BR", "ca"), in the order
// zero, one, two, few, many, other; none when ICU has no rules for its language.
std::optional<std::vector<PluralForm>> icuPluralForms(std::string_view localeId);

// The language's categories: ICU's for its locale id, else its base language's.
std::vector<PluralForm> pluralForms(const KnownLanguage& language);
// `one` when the language has it, else `other`.
PluralForm singularForm(const KnownLanguage& language);
// The language's categories with `zero` added: Apple formats and Android
// honour an explicit zero in every language.
std::vector<PluralForm> pluralFormsWithExplicitZero(const KnownLanguage& language);

// The category ICU's rules select for a whole number.
PluralForm pluralFormOf(std::string_view localeId, std::uint64_t n);
// The smallest whole number of each category whole numbers reach, in the
// order of the categories; categories only fractions reach have none.
std::vector<std::pair<PluralForm, std::uint64_t>> wholeNumberSamples(std::string_view localeId);

// "nplurals=N; plural=EXPR;" for whole numbers, the categories whole numbers
// reach taking indexes 0, 1, ... in the order zero..other.
struct GettextPluralRule {
  std::vector<PluralForm> forms;  // the category of each index
  std::string header;
};
GettextPluralRule gettextPluralRule(std::string_view localeId);

// Evaluates a gettext plural expression ("n != 1", "n%10==1 && n%100!=11 ? 0 : 1")
// for n; none when it does not parse or divides by zero.
std::optional<std::uint64_t> evaluatePluralExpression(std::string_view expression, std::uint64_t n);

// How the msgstr indexes of a gettext formula ("nplurals=N; plural=EXPR;")
// share out a language's whole numbers.
struct GettextFormulaForms {
  // Every category's numbers go to one index: the file's forms are the
  // language's categories, and any formula of the language serves them alike.
  bool exact = false;
  // Some index is reached by no whole number: only the file's own formula
  // writes its form back.
  bool unreachedIndex = false;
  // The (category, index) pairs a reader stores the forms by: each index's
  // form in one category, the one it is written from.
  std::vector<std::pair<PluralForm, std::size_t>> read;
  // The category whose text each index is written from; where the formula
  // is not exact, each index has a category of its own or none: an index
  // whose numbers' categories other indexes hold keeps its text apart.
  std::vector<std::optional<PluralForm>> categoryOfIndex;
  // The category most of the numbers of each index are of, and whether the
  // index serves numbers of other categories too: a text of that category
  // written there is then an approximation.
  std::vector<std::optional<PluralForm>> servedCategory;
  std::vector<bool> mixedIndex;
};
// None when the formula does not parse or gives an index out of its range.
std::optional<GettextFormulaForms> gettextFormulaForms(std::string_view formula, const KnownLanguage& language);

}  // namespace tavrine
