#include "Tavrine/projects/PluralCategories.h"

#include <unicode/plurrule.h>
#include <unicode/ures.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>
#include <sstream>
#include "platform/sync/Mutex.h"

namespace tavrine {
namespace {

constexpr std::array<PluralForm, 6> kOrder{PluralForm::zero, PluralForm::one, PluralForm::two,
                                           PluralForm::few, PluralForm::many, PluralForm::other};

// Whole numbers tried when looking for the categories they reach: every
// number up to a thousand finds the modulo rules; the powers find the
// "million" rules of the Romance languages.
std::vector<std::uint64_t> sampleNumbers() {
  std::vector<std::uint64_t> numbers;
  for (std::uint64_t n = 0; n <= 1000; ++n) numbers.push_back(n);
  for (std::uint64_t n : {10000ULL, 100000ULL, 1000000ULL, 2000000ULL, 10000000ULL}) numbers.push_back(n);
  return numbers;
}

std::string languageSubtag(std::string_view localeId) {
  const auto cut = localeId.find_first_of("_-");
  return std::string(localeId.substr(0, cut));
}

bool icuHasRulesFor(const std::string& language) {
  UErrorCode status = U_ZERO_ERROR;
  UResourceBundle* bundle = ures_openDirect(nullptr, "plurals", &status);
  UResourceBundle* locales = ures_getByKey(bundle, "locales", nullptr, &status);
  UResourceBundle* entry = ures_getByKey(locales, language.c_str(), nullptr, &status);
  const bool found = U_SUCCESS(status);
  ures_close(entry);
  ures_close(locales);
  ures_close(bundle);
  return found;
}

struct Rules {
  std::unique_ptr<icu::PluralRules> icu;
  std::vector<PluralForm> forms;
  std::vector<std::pair<PluralForm, std::uint64_t>> samples;
  std::vector<std::pair<std::uint64_t, PluralForm>> numbers;  // the category of each of sampleNumbers()
};

std::optional<PluralForm> formNamed(const icu::UnicodeString& keyword) {
  std::string name;
  keyword.toUTF8String(name);
  for (const auto form : kOrder) {
    if (toRaw(form) == name) return form;
  }
  return std::nullopt;
}

// Rules by locale id, built once; null for a language ICU has no rules for.
const Rules* rulesFor(std::string_view localeId) {
  static platform::Mutex mutex;
  static std::map<std::string, std::unique_ptr<Rules>, std::less<>> cache;
  platform::MutexLock lock(mutex);
  if (const auto it = cache.find(localeId); it != cache.end()) return it->second.get();
  std::unique_ptr<Rules> rules;
  const auto language = languageSubtag(localeId);
  if (!language.empty() && icuHasRulesFor(language)) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> icu(icu::PluralRules::forLocale(icu::Locale(std::string(localeId).c_str()), status));
    if (U_SUCCESS(status) && icu) {
      rules = std::make_unique<Rules>();
      std::unique_ptr<icu::StringEnumeration> keywords(icu->getKeywords(status));
      while (U_SUCCESS(status) && keywords) {
        const icu::UnicodeString* keyword = keywords->snext(status);
        if (!keyword) break;
        if (const auto form = formNamed(*keyword)) rules->forms.push_back(*form);
      }
      std::sort(rules->forms.begin(), rules->forms.end(),
                [](PluralForm a, PluralForm b) {
                  return std::find(kOrder.begin(), kOrder.end(), a) < std::find(kOrder.begin(), kOrder.end(), b);
                });
      for (const auto n : sampleNumbers()) {
        const auto form = formNamed(icu->select(static_cast<double>(n)));
        if (!form) continue;
        rules->numbers.emplace_back(n, *form);
        const bool seen = std::any_of(rules->samples.begin(), rules->samples.end(),
                                      [&](const auto& sample) { return sample.first == *form; });
        if (!seen) rules->samples.emplace_back(*form, n);
      }
      std::sort(rules->samples.begin(), rules->samples.end(), [](const auto& a, const auto& b) {
        return std::find(kOrder.begin(), kOrder.end(), a.first) < std::find(kOrder.begin(), kOrder.end(), b.first);
      });
      rules->icu = std::move(icu);
    }
  }
  return cache.emplace(std::string(localeId), std::move(rules)).first->second.get();
}

// A condition of ICU's rule syntax, read for whole numbers (no fraction
// digits, no exponent) and written as a C expression over n.
struct Condition {
  enum class Kind { always, never, expression } kind = Kind::always;
  std::string text;
};

Condition joined(const Condition& a, const Condition& b, bool isAnd) {
  using K = Condition::Kind;
  if (isAnd) {
    if (a.kind == K::never || b.kind == K::never) return {K::never, {}};
    if (a.kind == K::always) return b;
    if (b.kind == K::always) return a;
    return {K::expression, a.text + " && " + b.text};
  }
  if (a.kind == K::always || b.kind == K::always) return {K::always, {}};
  if (a.kind == K::never) return b;
  if (b.kind == K::never) return a;
  return {K::expression, "(" + a.text + " || " + b.text + ")"};
}

// One relation, such as "i mod 10 in 2..4", "v not in 0..0" or "n in 0..0, 1..1".
Condition relation(const std::vector<std::string>& tokens, std::size_t& at) {
  const auto take = [&]() -> std::string { return at < tokens.size() ? tokens[at++] : std::string(); };
  const auto peek = [&]() -> std::string { return at < tokens.size() ? tokens[at] : std::string(); };
  const std::string operand = take();
  const bool variable = operand == "n" || operand == "i";
  std::uint64_t modulus = 0;
  if (peek() == "mod" || peek() == "%") {
    take();
    modulus = std::stoull(take());
  }
  bool negated = false;
  for (std::string word = peek(); word == "not" || word == "in" || word == "within" || word == "is" || word == "=" ||
                                  word == "!=";
       word = peek()) {
    take();
    if (word == "not" || word == "!=") negated = !negated;
  }
  struct Range {
    std::uint64_t low, high;
  };
  std::vector<Range> ranges;
  while (at < tokens.size()) {
    const std::string item = take();
    const auto dots = item.find("..");
    if (dots == std::string::npos) {
      ranges.push_back({std::stoull(item), std::stoull(item)});
    } else {
      ranges.push_back({std::stoull(item.substr(0, dots)), std::stoull(item.substr(dots + 2))});
    }
    if (peek() != ",") break;
    take();
  }
  if (!variable) {
    // v, w, f, t, e and c are 0 for a whole number.
    const bool inside = std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.low == 0; });
    return {inside != negated ? Condition::Kind::always : Condition::Kind::never, {}};
  }
  const std::string lhs = modulus ? "n%" + std::to_string(modulus) : "n";
  std::string text;
  for (const auto& range : ranges) {
    std::string part;
    if (range.low == range.high) {
      part = lhs + (negated ? "!=" : "==") + std::to_string(range.low);
    } else if (negated) {
      part = "(" + lhs + "<" + std::to_string(range.low) + " || " + lhs + ">" + std::to_string(range.high) + ")";
    } else {
      part = "(" + lhs + ">=" + std::to_string(range.low) + " && " + lhs + "<=" + std::to_string(range.high) + ")";
    }
    if (!text.empty()) text += negated ? " && " : " || ";
    text += part;
  }
  return {Condition::Kind::expression, ranges.size() > 1 ? "(" + text + ")" : text};
}

Condition condition(const std::string& rule) {
  std::string spaced;
  for (char c : rule) {
    if (c == ',') {
      spaced += " , ";
    } else {
      spaced += c;
    }
  }
  std::istringstream in(spaced);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  if (tokens.empty()) return {Condition::Kind::always, {}};
  std::size_t at = 0;
  Condition any{Condition::Kind::never, {}};
  Condition all{Condition::Kind::always, {}};
  while (at < tokens.size()) {
    all = joined(all, relation(tokens, at), true);
    if (at < tokens.size() && tokens[at] == "and") {
      ++at;
      continue;
    }
    any = joined(any, all, false);
    all = {Condition::Kind::always, {}};
    if (at < tokens.size() && tokens[at] == "or") ++at;
    else break;
  }
  return any;
}

// Recursive descent over gettext's C subset; depth is capped, as the
// expression comes from the file.
class ExpressionEvaluator {
 public:
  ExpressionEvaluator(std::string_view text, std::uint64_t n) : text_(text), n_(n) {}

  std::optional<std::uint64_t> run() {
    auto value = ternary(0);
    skipSpace();
    if (!ok_ || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kMaxDepth = 64;

  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool eat(std::string_view token) {
    skipSpace();
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  std::uint64_t fail() {
    ok_ = false;
    return 0;
  }

  std::uint64_t ternary(int depth) {
    if (depth > kMaxDepth) return fail();
    const auto test = logicalOr(depth + 1);
    if (!ok_ || !eat("?")) return test;
    const auto yes = ternary(depth + 1);
    if (!eat(":")) return fail();
    const auto no = ternary(depth + 1);
    return test ? yes : no;
  }
  std::uint64_t logicalOr(int depth) {
    auto value = logicalAnd(depth);
    while (ok_ && eat("||")) {
      const auto right = logicalAnd(depth);
      value = (value || right) ? 1 : 0;
    }
    return value;
  }
  std::uint64_t logicalAnd(int depth) {
    auto value = equality(depth);
    while (ok_ && eat("&&")) {
      const auto right = equality(depth);
      value = (value && right) ? 1 : 0;
    }
    return value;
  }
  std::uint64_t equality(int depth) {
    auto value = comparison(depth);
    while (ok_) {
      if (eat("==")) value = value == comparison(depth);
      else if (eat("!=")) value = value != comparison(depth);
      else break;
    }
    return value;
  }
  std::uint64_t comparison(int depth) {
    auto value = additive(depth);
    while (ok_) {
      if (eat("<=")) value = value <= additive(depth);
      else if (eat(">=")) value = value >= additive(depth);
      else if (eat("<")) value = value < additive(depth);
      else if (eat(">")) value = value > additive(depth);
      else break;
    }
    return value;
  }
  std::uint64_t additive(int depth) {
    auto value = multiplicative(depth);
    while (ok_) {
      if (eat("+")) value += multiplicative(depth);
      else if (eat("-")) value -= multiplicative(depth);
      else break;
    }
    return value;
  }
  std::uint64_t multiplicative(int depth) {
    auto value = unary(depth);
    while (ok_) {
      skipSpace();
      if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/' && text_[at_] != '%')) break;
      const char op = text_[at_++];
      const auto right = unary(depth);
      if (op == '*') {
        value *= right;
      } else if (right == 0) {
        return fail();
      } else {
        value = op == '/' ? value / right : value % right;
      }
    }
    return value;
  }
  std::uint64_t unary(int depth) {
    if (depth > kMaxDepth) return fail();
    if (eat("!")) return unary(depth + 1) ? 0 : 1;
    if (eat("-")) return 0 - unary(depth + 1);
    if (eat("(")) {
      const auto value = ternary(depth + 1);
      if (!eat(")")) return fail();
      return value;
    }
    skipSpace();
    if (at_ < text_.size() && text_[at_] == 'n') {
      ++at_;
      return n_;
    }
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return fail();
    std::uint64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') value = value * 10 + (text_[at_++] - '0');
    return value;
  }

  std::string_view text_;
  std::uint64_t n_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

namespace {

// ICU's rules for the language; none for the all-languages entry, which
// follows its base language. Only that entry carries its locale id: making
// it to compare with cost more than the rest of a key's import.
const Rules* icuRulesOf(const KnownLanguage& language) {
  if (language.baseLanguage == SupportedBaseLanguage::AllLanguages ||
      (language.localeId == KnownLanguage::allLanguagesLocaleId && language.isAllLanguages()))
    return nullptr;
  return rulesFor(language.localeId);
}

}  // namespace

std::optional<std::vector<PluralForm>> icuPluralForms(std::string_view localeId) {
  const auto* rules = rulesFor(localeId);
  if (!rules) return std::nullopt;
  return rules->forms;
}

std::vector<PluralForm> pluralForms(const KnownLanguage& language) {
  if (const auto* rules = icuRulesOf(language)) return rules->forms;
  return pluralForms(language.baseLanguage);
}

PluralForm singularForm(const KnownLanguage& language) {
  // Asked once a key by the readers: the forms are not copied for it.
  const auto* rules = icuRulesOf(language);
  const auto forms = rules ? std::vector<PluralForm>() : pluralForms(language.baseLanguage);
  const auto& found = rules ? rules->forms : forms;
  return std::find(found.begin(), found.end(), PluralForm::one) != found.end() ? PluralForm::one : PluralForm::other;
}

std::vector<PluralForm> pluralFormsWithExplicitZero(const KnownLanguage& language) {
  auto forms = pluralForms(language);
  if (forms.empty() || forms.front() != PluralForm::zero) forms.insert(forms.begin(), PluralForm::zero);
  return forms;
}

PluralForm pluralFormOf(std::string_view localeId, std::uint64_t n) {
  const auto* rules = rulesFor(localeId);
  if (!rules) return PluralForm::other;
  return formNamed(rules->icu->select(static_cast<double>(n))).value_or(PluralForm::other);
}

std::vector<std::pair<PluralForm, std::uint64_t>> wholeNumberSamples(std::string_view localeId) {
  const auto* rules = rulesFor(localeId);
  if (!rules) return {{PluralForm::other, 0}};
  return rules->samples;
}

GettextPluralRule gettextPluralRule(std::string_view localeId) {
  GettextPluralRule result;
  const auto* rules = rulesFor(localeId);
  if (!rules || rules->samples.size() <= 1) {
    result.forms = {rules && !rules->samples.empty() ? rules->samples.front().first : PluralForm::other};
    result.header = "nplurals=1; plural=0;";
    return result;
  }
  std::map<PluralForm, Condition> conditions;
  std::string all;
  rules->icu->getRules().toUTF8String(all);
  std::size_t begin = 0;
  while (begin < all.size()) {
    auto end = all.find(';', begin);
    if (end == std::string::npos) end = all.size();
    std::string rule = all.substr(begin, end - begin);
    begin = end + 1;
    const auto colon = rule.find(':');
    if (colon == std::string::npos) continue;
    std::string name = rule.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    auto body = rule.substr(colon + 1);
    body = body.substr(0, body.find('@'));  // samples, when the rules carry them
    if (const auto form = formNamed(icu::UnicodeString::fromUTF8(name))) conditions[*form] = condition(body);
  }
  std::string expression;
  for (std::size_t i = 0; i < rules->samples.size(); ++i) {
    const auto form = rules->samples[i].first;
    result.forms.push_back(form);
    if (i + 1 == rules->samples.size()) {
      expression += std::to_string(i);
      break;
    }
    const auto& found = conditions[form];
    expression += (found.kind == Condition::Kind::expression ? found.text : std::string("1")) + " ? " +
                  std::to_string(i) + " : ";
  }
  result.header = "nplurals=" + std::to_string(rules->samples.size()) + "; plural=(" + expression + ");";
  return result;
}

std::optional<std::uint64_t> evaluatePluralExpression(std::string_view expression, std::uint64_t n) {
  return ExpressionEvaluator(expression, n).run();
}

}  // namespace tavrine

namespace tavrine {

std::optional<GettextFormulaForms> gettextFormulaForms(std::string_view formula, const KnownLanguage& language) {
  const auto counted = formula.find("nplurals=");
  if (counted == std::string_view::npos) return std::nullopt;
  const auto plural = formula.find("plural=", counted + 9);
  if (plural == std::string_view::npos) return std::nullopt;
  const auto count = std::strtoull(std::string(formula.substr(counted + 9, 4)).c_str(), nullptr, 10);
  if (count == 0 || count > 16) return std::nullopt;
  auto expression = formula.substr(plural + 7);
  while (!expression.empty() && (expression.back() == ' ' || expression.back() == ';')) expression.remove_suffix(1);
  const auto forms = pluralForms(language);
  const auto* rules = rulesFor(language.localeId);
  std::vector<std::pair<std::uint64_t, PluralForm>> numbers;
  if (rules) {
    numbers = rules->numbers;
  } else {
    // No rules for the locale: its base language's categories, one for 1 alone when it has it.
    const bool hasOne = std::find(forms.begin(), forms.end(), PluralForm::one) != forms.end();
    for (std::uint64_t n = 0; n <= 200; ++n) numbers.emplace_back(n, hasOne && n == 1 ? PluralForm::one : PluralForm::other);
  }
  // served[index][category]: how many of the numbers the formula gives that index the category holds.
  std::vector<std::map<PluralForm, std::size_t>> served(count);
  std::vector<std::optional<std::uint64_t>> smallest(count);
  std::map<PluralForm, std::set<std::size_t>> indexesOf;
  std::vector<std::size_t> indexOfNumber;
  indexOfNumber.reserve(numbers.size());
  for (const auto& [n, form] : numbers) {
    const auto index = evaluatePluralExpression(expression, n);
    if (!index || *index >= count) return std::nullopt;
    indexOfNumber.push_back(static_cast<std::size_t>(*index));
    ++served[*index][form];
    if (!smallest[*index] || n < *smallest[*index]) smallest[*index] = n;
    indexesOf[form].insert(static_cast<std::size_t>(*index));
  }
  GettextFormulaForms out;
  out.categoryOfIndex.resize(count);
  // The category of an index no category's numbers were given to. A free
  // category of the language would show the index's text for numbers it was
  // not written for (Welsh 8 and 11 as `zero`, the form for 0). So an index
  // no whole number reaches takes only a category no whole number reaches
  // (one for fractions), and an index that serves numbers only the category
  // its smallest number names, where that is outside the language and so
  // shown for none of its numbers (Malay, `other` alone, under "n != 1": the
  // form for 1 as `one`). Any other keeps no category: its text is kept
  // apart with the key and written back under the file's formula alone.
  const auto leftOverCategory = [&](std::size_t i, std::set<PluralForm>& taken) -> std::optional<PluralForm> {
    std::optional<PluralForm> chosen;
    if (served[i].empty()) {
      for (const auto form : forms) {
        if (!taken.count(form) && !indexesOf.count(form)) {
          chosen = form;
          break;
        }
      }
    } else if (smallest[i] && *smallest[i] <= 2) {
      const auto named = *smallest[i] == 0 ? PluralForm::zero : *smallest[i] == 1 ? PluralForm::one : PluralForm::two;
      if (std::find(forms.begin(), forms.end(), named) == forms.end() && !taken.count(named)) chosen = named;
    }
    if (chosen) {
      out.categoryOfIndex[i] = chosen;
      taken.insert(*chosen);
    }
    return chosen;
  };
  out.exact = std::all_of(indexesOf.begin(), indexesOf.end(), [](const auto& entry) { return entry.second.size() == 1; });
  if (out.exact) {
    for (const auto form : forms) {
      const auto it = indexesOf.find(form);
      if (it == indexesOf.end()) continue;
      const auto index = *it->second.begin();
      out.read.emplace_back(form, index);
      // An index that holds several categories is written from `other`, the general one, where it has it.
      if (!out.categoryOfIndex[index] || form == PluralForm::other) out.categoryOfIndex[index] = form;
    }
    // An index no whole number reaches (Russian's fourth form, for fractions)
    // still holds the file's texts, and the file's formula writes them back.
    std::set<PluralForm> taken;
    for (const auto& [form, index] : out.read) taken.insert(form);
    for (std::size_t i = 0; i < count; ++i) {
      if (!served[i].empty()) continue;
      out.unreachedIndex = true;
      if (const auto form = leftOverCategory(i, taken)) out.read.emplace_back(*form, i);
    }
  } else {
    // A category belongs to the index that serves most of its first numbers,
    // those a reader meets most: counted over all the samples, the index for
    // 100 and more would take Arabic's `many` from the one for 11 to 99. An
    // index given several categories keeps the one it serves most numbers of;
    // the others go round again among the indexes left.
    constexpr std::size_t kFirstNumbers = 10;
    std::set<PluralForm> taken;
    std::set<PluralForm> laterRound;  // categories whose first index went to another
    for (bool assigned = true, first = true; assigned; first = false) {
      assigned = false;
      std::map<std::size_t, std::vector<PluralForm>> owned;
      for (const auto form : kOrder) {
        if (taken.count(form)) continue;
        std::map<std::size_t, std::size_t> firsts;
        std::vector<std::size_t> met;  // indexes in the order of their first number of the category
        std::size_t seen = 0;
        for (std::size_t at = 0; at < numbers.size() && seen < kFirstNumbers; ++at) {
          const auto index = indexOfNumber[at];
          if (numbers[at].second != form || out.categoryOfIndex[index]) continue;
          if (!firsts[index]++) met.push_back(index);
          ++seen;
        }
        std::optional<std::size_t> owner;
        for (const auto index : met) {
          if (!owner || firsts[index] > firsts[*owner]) owner = index;
        }
        if (owner) owned[*owner].push_back(form);
      }
      for (const auto& [index, candidates] : owned) {
        const auto amount = [&, at = index](PluralForm form) {
          const auto it = served[at].find(form);
          return it == served[at].end() ? std::size_t{0} : it->second;
        };
        auto kept = candidates.front();
        for (const auto form : candidates) {
          if (amount(form) > amount(kept)) kept = form;
        }
        out.categoryOfIndex[index] = kept;
        taken.insert(kept);
        if (!first) laterRound.insert(kept);
        assigned = true;
      }
    }
    // A category that lost its first index keeps the one it went round to
    // only where that shows gettext's form for more of its numbers than
    // `other`'s form would: Latvian `zero` (0, 10..20, 30 ...) under "n != 0
    // ? 1 : 2" shows msgstr[1] with `other` for all but 0, and msgstr[2],
    // the form for 0 alone, is kept apart.
    const auto otherIndex = std::find(out.categoryOfIndex.begin(), out.categoryOfIndex.end(), PluralForm::other);
    if (otherIndex != out.categoryOfIndex.end()) {
      const auto& atOther = served[static_cast<std::size_t>(otherIndex - out.categoryOfIndex.begin())];
      for (std::size_t i = 0; i < count; ++i) {
        const auto form = out.categoryOfIndex[i];
        if (!form || !laterRound.count(*form)) continue;
        const auto there = atOther.find(*form);
        const auto here = served[i].find(*form);
        if (there != atOther.end() && (here == served[i].end() || there->second > here->second)) {
          out.categoryOfIndex[i].reset();
          taken.erase(*form);
        }
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!out.categoryOfIndex[i]) leftOverCategory(i, taken);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (out.categoryOfIndex[i]) out.read.emplace_back(*out.categoryOfIndex[i], i);
    }
    // A category no index holds is read from none where its numbers go to
    // several indexes or to `other`'s: a copy of another's text would be a
    // form the file never wrote (Portuguese "many" under "n != 1"). One whose
    // numbers all go to one index of another category reads that index's
    // form, the one gettext shows for each of them (Maltese `two`, 2 alone,
    // under the classic header's msgstr[1] for 0 and 2..10); the index is
    // still written from its own category.
    std::set<PluralForm> read;
    for (const auto& [form, index] : out.read) read.insert(form);
    for (const auto form : forms) {
      const auto it = indexesOf.find(form);
      if (read.count(form) || it == indexesOf.end() || it->second.size() != 1) continue;
      const auto index = *it->second.begin();
      const auto holder = out.categoryOfIndex[index];
      if (holder && *holder != PluralForm::other) out.read.emplace_back(form, index);
    }
  }
  // The category most of each index's numbers are of, and whether it serves another's too.
  out.servedCategory.resize(count);
  out.mixedIndex.assign(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t most = 0;
    for (const auto& [form, amount] : served[i]) {
      if (amount > most) {
        most = amount;
        out.servedCategory[i] = form;
      }
    }
    out.mixedIndex[i] = served[i].size() > 1;
  }
  return out;
}

}  // namespace tavrine
