/*
 * Decides which translation keys satisfy a filter, and collects the values of a key that lie in
 * the filter's scope. The public calls build a Pass, which prepares text matchers, calendar days
 * and blank-value tables for reuse from key to key. Checks feed outcomes into one decision: under
 * matchAll the first false settles it, otherwise the first true does, and an absent outcome has no
 * say. A Pass fills caches and buffers from const methods without locking, so it must stay on one
 * thread; a large search gives each worker its own and joins the results in input order.
 */
#include "Tavrine/filters/FilterApplicator.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "Tavrine/filters/FilterText.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/Utf8Text.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;
using platform::docdb::Timestamp;
using Outcome = std::optional<bool>;  // nothing, or the boolean a check contributes

// Below this many keys per thread a pass stays on the caller's thread; the
// threads of a larger pass take runs of this many keys.
constexpr std::size_t kKeysPerThread = 10'000;
constexpr std::size_t kKeysPerRun = 2'000;

// Stands for the status of a value without one; never shown or stored.
constexpr std::string_view kMissingStatusId = "this translation has a null status id - yeehaw!";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The caller must ensure that `at` plus the query length stays within the subject, as there is no
// bounds test here. Only the subject is lowered, so the query has to be folded already: "HELLO"
// against "ll" at 2 matches.
bool asciiEqualsFolded(std::string_view subject, std::string_view foldedQuery, std::size_t at) {
  for (std::size_t i = 0; i < foldedQuery.size(); ++i) {
    if (lowerAscii(subject[at + i]) != foldedQuery[i]) return false;
  }
  return true;
}

// A text criterion with its query folded once.
class TextMatcher {
 public:
  // `asciiQuery_` is computed from the folded `query_`, not from the argument, so `query_` must
  // stay declared before it.
  TextMatcher(FM method, const std::string& query)
      : method_(method), query_(filter_text::folded(query)), asciiQuery_(isAscii(query_)) {}

  FM method() const { return method_; }

  // The positive test of equals, contains, startsWith or endsWith.
  bool positive(std::string_view subject) const {
    // A negative method runs the test of its positive twin and leaves the negation to the caller.
    // For one text that is matchOne; for a collection, valueChecks negates after looking at the
    // values together.
    switch (method_) {
      case FM::equals:
      case FM::doesNotEqual:
        return test(subject, Test::equals);
      case FM::contains:
      case FM::doesNotContain:
        // An empty query is contained in nothing here, so contains fails and doesNotContain
        // passes.
        return !query_.empty() && test(subject, Test::contains);
      case FM::startsWith:
        return test(subject, Test::prefix);
      case FM::endsWith:
        return test(subject, Test::suffix);
      default:
        return false;
    }
  }
  bool isNegative() const { return method_ == FM::doesNotEqual || method_ == FM::doesNotContain; }

 private:
  enum class Test { equals, contains, prefix, suffix };

  bool test(std::string_view subject, Test kind) const {
    // Comparing bytes in place spares a folded copy of the subject. Both sides must be ASCII for
    // this, because the byte comparison lowers A to Z and nothing else; a subject with an accented
    // letter takes the folding path below.
    if (asciiQuery_ && isAscii(subject)) {
      std::size_t n = query_.size();
      switch (kind) {
        case Test::equals:
          return subject.size() == n && asciiEqualsFolded(subject, query_, 0);
        case Test::prefix:
          return subject.size() >= n && asciiEqualsFolded(subject, query_, 0);
        case Test::suffix:
          // The length test comes first because `subject.size() - n` is unsigned and would wrap
          // for a query longer than the subject.
          return subject.size() >= n && asciiEqualsFolded(subject, query_, subject.size() - n);
        case Test::contains:
          // The bound is written as a sum to avoid the same wrap: a subject of 2 bytes and a query
          // of 3 gives 0 + 3 <= 2, so the loop does not run and the answer is false.
          for (std::size_t at = 0; at + n <= subject.size(); ++at) {
            if (asciiEqualsFolded(subject, query_, at)) return true;
          }
          return false;
      }
    }
    std::string folded = filter_text::folded(subject);
    switch (kind) {
      case Test::equals:
        return folded == query_;
      case Test::prefix:
        return filter_text::hasPrefix(folded, query_);
      case Test::suffix:
        return filter_text::hasSuffix(folded, query_);
      case Test::contains:
        return filter_text::contains(folded, query_);
    }
    return false;
  }

  FM method_;
  std::string query_;
  bool asciiQuery_;
};

bool handlesText(FM m) {
  return m == FM::equals || m == FM::doesNotEqual || m == FM::contains || m == FM::doesNotContain ||
         m == FM::startsWith || m == FM::endsWith;
}

// Gives no matcher, and so no say in the decision, for an absent criterion or a method that is not
// a text method. With `equalityHandled` false, as for the description text, equals and
// doesNotEqual are left out as well.
std::optional<TextMatcher> matcherFor(const std::optional<QueryBasedFilter>& criterion, bool equalityHandled = true) {
  if (!criterion || !handlesText(criterion->method)) return std::nullopt;
  if (!equalityHandled && (criterion->method == FM::equals || criterion->method == FM::doesNotEqual)) {
    return std::nullopt;
  }
  return TextMatcher(criterion->method, criterion->query);
}

// One subject text: the negative methods negate the positive test.
bool matchOne(const TextMatcher& matcher, std::string_view subject) {
  bool positive = matcher.positive(subject);
  return matcher.isNegative() ? !positive : positive;
}

// The day of an instant in the user's time zone, as year*1e6 + month*1e3 + day.
int64_t dayOf(const Timestamp& date) {
  std::time_t t = static_cast<std::time_t>(date.seconds());
  std::tm local{};
  // The reentrant call matters because the workers of a large pass convert dates at the same time;
  // localtime shares one static result.
  localtime_r(&t, &local);
  // 5 March 2024 becomes 2024003005. Month and day each stay below 1000, so comparing two such
  // numbers compares the dates in calendar order.
  return int64_t(local.tm_year + 1900) * 1'000'000 + int64_t(local.tm_mon + 1) * 1'000 + local.tm_mday;
}

// Compares whole days, so the time of day plays no part: with 5 March as the criterion, before
// accepts instants up to the end of 4 March. The last branch takes a method other than before and
// on to be after, which holds because dayCriterionFor admits just these three.
struct DayCriterion {
  FM method;
  int64_t day;
  bool matches(const Timestamp& subject) const {
    int64_t d = dayOf(subject);
    return method == FM::before ? d < day : method == FM::on ? d == day : day < d;
  }
};

// A criterion without a date or with another method yields nothing, which leaves the decision
// untouched instead of failing the key.
std::optional<DayCriterion> dayCriterionFor(const std::optional<DateBasedFilter>& criterion) {
  if (!criterion || !criterion->date) return std::nullopt;
  FM m = criterion->method;
  if (m != FM::before && m != FM::on && m != FM::after) return std::nullopt;
  return DayCriterion{m, dayOf(*criterion->date)};
}

// Set tests of a criterion's ids against the ids of a key's records, without
// building a set per key.
template <class Items>
bool itemsHaveAll(const Items& items, const std::set<std::string>& ids) {
  // With no ids in the criterion this is true for a key with no items too.
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
  });
}

template <class Items>
bool itemsHaveNone(const Items& items, const std::set<std::string>& ids) {
  return std::none_of(items.begin(), items.end(), [&](const auto& item) { return ids.count(item.id) > 0; });
}

template <class Items>
std::set<std::string> idsOf(const Items& items) {
  std::set<std::string> out;
  for (const auto& item : items) out.insert(item.id);
  return out;
}

// The two methods are not each other's negation. With criterion ids a and b and a key that has
// only a, doesHave is false because b is missing, and doesNotHave is false because a is present.
Outcome idSetCheck(const std::optional<IdBasedFilter>& criterion, const std::set<std::string>& subject) {
  if (!criterion) return std::nullopt;
  if (criterion->method == FM::doesHave) {
    return std::all_of(criterion->ids.begin(), criterion->ids.end(),
                       [&](const std::string& id) { return subject.count(id) > 0; });
  }
  if (criterion->method == FM::doesNotHave) {
    return std::none_of(criterion->ids.begin(), criterion->ids.end(),
                        [&](const std::string& id) { return subject.count(id) > 0; });
  }
  return std::nullopt;
}

// Follows the same rules as idSetCheck, but reads the key's records directly, for checks that need
// the ids just once.
template <class Items>
Outcome idSetCheckOf(const std::optional<IdBasedFilter>& criterion, const Items& items) {
  if (!criterion) return std::nullopt;
  if (criterion->method == FM::doesHave) return itemsHaveAll(items, criterion->ids);
  if (criterion->method == FM::doesNotHave) return itemsHaveNone(items, criterion->ids);
  return std::nullopt;
}

// The pair of methods is a parameter because some criteria are phrased as is and isNot, others as
// doesHave and doesNotHave. A method outside the pair contributes nothing.
Outcome flagCheck(const std::optional<MethodBasedFilter>& criterion, FM yes, FM no, bool subject) {
  if (!criterion) return std::nullopt;
  if (criterion->method == yes) return subject;
  if (criterion->method == no) return !subject;
  return std::nullopt;
}

// The common forms of the own style ("[%s]", "[%1$@]", "[%lld:count]"); a
// match here is a match of the detector, anything else is left to it.
bool hasCommonPlaceholder(std::string_view text) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  auto isWord = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  // After a failed attempt the search resumes one character on, so a malformed opening does not
  // hide a good one later in the text.
  for (std::size_t at = text.find("[%"); at != std::string_view::npos; at = text.find("[%", at + 1)) {
    std::size_t i = at + 2;
    std::size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Digits count as an argument position only when a '$' follows. In "[%1$@]" reading goes on at
    // '@'; in "[%5d]" it stays at '5', which is no accepted type, so the attempt is dropped.
    if (digits > i && digits < text.size() && text[digits] == '$') i = digits + 1;
    if (i >= text.size()) continue;
    char c = lower(text[i]);
    if (c == 's' || c == '@') {
      ++i;
    } else {
      // At most two length letters are skipped: "[%lld:count]" reaches 'd', then the label, then
      // the bracket and returns true. In "[%llld]" the third 'l' stands where the type should be
      // and the attempt ends.
      int ls = 0;
      while (i < text.size() && lower(text[i]) == 'l' && ls < 2) ++i, ++ls;
      if (i >= text.size()) continue;
      c = lower(text[i]);
      if (c != 'i' && c != 'd' && c != 'u') continue;
      ++i;
    }
    if (i < text.size() && text[i] == ':') {
      std::size_t label = ++i;
      while (i < text.size() && isWord(text[i])) ++i;
      // A colon needs at least one word character after it, so "[%s:]" is not accepted here.
      if (i == label) continue;
    }
    if (i < text.size() && text[i] == ']') return true;
  }
  return false;
}

bool containsPlaceholder(std::string_view text) {
  // Every placeholder of the own style opens with "[%".
  if (text.find("[%") == std::string_view::npos) return false;
  // The detector runs only for texts that contain "[%" but show none of the common forms, which
  // keeps it out of most of the simple cases.
  return hasCommonPlaceholder(text) || !detectTavrineStylePlaceholders(text).empty();
}

// The order of std::string's operator<, without a library call for the
// short texts value ids are.
int compareIds(std::string_view a, std::string_view b) {
  // scopedValues steps through the stored map with this comparison, so it has to agree with the
  // map's order; if it did not, stored values would be passed over and blanks used in their place.
  // Bytes are compared as unsigned, and a prefix sorts first: "ab" comes before "abc".
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether `id` is the id of a variant of the value `of`: "of|~|variant".
bool isVariantIdOf(std::string_view id, std::string_view of) {
  // The strict comparison demands at least one character after the separator, so an id that ends
  // with the separator is not a variant.
  return id.size() > of.size() + compositeIdSeparator.size() && id.starts_with(of) &&
         id.substr(of.size(), compositeIdSeparator.size()) == compositeIdSeparator;
}

// The values a check ranges over; read field by field, so a check touches
// only what it needs of each value.
using Values = std::vector<const TranslationValueViewModel*>;

std::string_view phraseOf(const TranslationValueViewModel* value) { return value->phrase.string; }

// The placeholder id lets a value without a status take part in ordinary id comparison: it fails
// equals for a real status id and passes doesNotEqual. The returned view points into the value,
// which must outlive it.
std::string_view statusIdOf(const TranslationValueViewModel* value) {
  return value->translationStatus ? std::string_view(value->translationStatus->id) : kMissingStatusId;
}

}  // namespace

// Everything one filter needs across the keys of one pass, prepared once.
class FilterApplicatorImpl::Pass {
 public:
  // Keeps references to the arguments, so the filter, milestones and project must outlive the
  // pass.
  Pass(const FilterApplicatorImpl& owner, const FilterViewModel& filter,
       const std::vector<MilestoneViewModel>& milestones, const ProjectViewModel& project)
      : owner_(owner), filter_(filter), milestones_(milestones), project_(project) {
    keyText_ = matcherFor(filter.key);
    descriptionText_ = matcherFor(filter.descriptionText, false);
    // Custom attributes are judged as one joined text, so only the two containment methods get a
    // matcher; with another method the criterion contributes nothing.
    if (filter.customAttributes &&
        (filter.customAttributes->method == FM::contains || filter.customAttributes->method == FM::doesNotContain)) {
      customAttributes_ = TextMatcher(filter.customAttributes->method, filter.customAttributes->query);
    }
    baseText_ = matcherFor(filter.baseValue);
    translationText_ = matcherFor(filter.translation);
    keyModified_ = dayCriterionFor(filter.keyModifiedDate);
    keyCreated_ = dayCriterionFor(filter.keyCreationDate);
    baseModified_ = dayCriterionFor(filter.baseValueModifiedDate);
    translationModified_ = dayCriterionFor(filter.translationModifiedDate);
    // Leaves the scope untouched, and no blank values generated, for filters without a criterion
    // on values in scope. The scoped languages are not listed because they narrow the values and
    // judge nothing by themselves.
    needsScope_ = filter.translation || filter.translationStatus || filter.hasPlaceholder || filter.isBlank;
  }

  // Evaluates one key, going from checks on the key's own fields to those that walk its values.
  // The repeated tests of `decided` save the work of building an argument whose outcome would be
  // ignored.
  bool matches(const TranslationKeyViewModel& key) const {
    const bool all = filter_.technique == FilterTechnique::matchAll;
    Scope scope;
    bool decided = false;
    bool result = false;
    // The decision rule after each contribution; the order only sets how early we stop.
    auto contribute = [&](Outcome outcome) {
      // Under matchAll the outcomes nothing, true, false settle on false at the third; under the
      // other technique true, false settles on true at the first.
      if (decided || !outcome) return;
      if (all && !*outcome) decided = true, result = false;
      if (!all && *outcome) decided = true, result = true;
    };
    contribute(idSetCheckOf(filter_.platform, key.platforms()));
    if (!decided) contribute(idSetCheckOf(filter_.tag, key.tags()));
    // The ids are collected once because up to three milestone checks read them, and only if one
    // of these criteria is set.
    std::set<std::string> milestoneIds;
    if (!decided && (filter_.milestone || filter_.milestoneAnchor || filter_.milestoneDesignation)) {
      milestoneIds = idsOf(key.milestones());
      contribute(idSetCheck(filter_.milestone, milestoneIds));
      if (!decided) contribute(milestoneAnchorCheck(milestoneIds));
      if (!decided) contribute(milestoneDesignationCheck(milestoneIds));
    }
    if (!decided) contribute(idSetCheckOf(filter_.feature, key.features()));
    if (!decided && keyText_) contribute(matchOne(*keyText_, key.id));
    if (!decided) contribute(flagCheck(filter_.hasDescription, FM::doesHave, FM::doesNotHave, isNotBlank(key.description.string)));
    if (!decided) contribute(flagCheck(filter_.hasScreenshot, FM::doesHave, FM::doesNotHave, key.hasScreenshots));
    if (!decided && descriptionText_) contribute(matchOne(*descriptionText_, key.description.string));
    if (!decided) contribute(flagCheck(filter_.isPlural, FM::is, FM::isNot, key.isPlural));
    if (!decided) contribute(flagCheck(filter_.hasCharLimit, FM::doesHave, FM::doesNotHave, key.charLimit > 0));
    if (!decided) contribute(flagCheck(filter_.hasTag, FM::doesHave, FM::doesNotHave, !key.tags().empty()));
    if (!decided) contribute(flagCheck(filter_.hasPlatform, FM::doesHave, FM::doesNotHave, !key.platforms().empty()));
    if (!decided) contribute(flagCheck(filter_.hasMilestone, FM::doesHave, FM::doesNotHave, !key.milestones().empty()));
    if (!decided && customAttributes_) {
      std::string text;
      // An attribute owner with value web gives "|~|owner|~|web", so a query can hit the name, the
      // value or the pair joined by the separator. A key without attributes gives an empty text,
      // for which doesNotContain holds.
      for (const auto& [name, value] : key.customAttributes()) text += "|~|" + name + "|~|" + value;
      contribute(matchOne(*customAttributes_, text));
    }
    if (!decided && keyModified_) contribute(keyModified_->matches(key.modifiedDate));
    if (!decided && keyCreated_) contribute(keyCreated_->matches(key.creationDate));
    if (!decided && filter_.keyCreatedBy) contribute(elementCheck(*filter_.keyCreatedBy, key.createdBy));
    if (!decided && filter_.keyModifiedBy) contribute(elementCheck(*filter_.keyModifiedBy, key.modifiedBy));
    // The three grouped checks below report through `contribute` themselves and return nothing, so
    // the outer call adds no outcome. They take `decided` by reference to see it change halfway
    // through.
    if (!decided) contribute(baseValueChecks(key, decided, contribute));
    if (!decided && needsScope_) contribute(scopeChecks(key, scope, decided, contribute));
    if (!decided) contribute(storedTranslationChecks(key, decided, contribute));
    // With nothing decided, matchAll accepts the key, since no check failed, and the other
    // technique rejects it, since none succeeded. A filter without criteria thus accepts every key
    // or none.
    return decided ? result : all;
  }

  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel& key,
                                                       bool applyTranslatability) const {
    Scope scope;
    std::vector<TranslationValueViewModel> out;
    // Values are copied because the pointers may lead into this pass's blank tables, which die
    // with the pass, while the result is handed to the caller.
    for (const TranslationValueViewModel* value : scopedValues(key, scope, applyTranslatability)) out.push_back(*value);
    return out;
  }

 private:
  // The values in scope of the key being evaluated, with and without the
  // translatability rules, each made at most once per key.
  struct Scope {
    // A set pointer means the buffer already holds this key's values. The buffers are reused
    // between keys, so each key needs a fresh Scope; an old one would hand out another key's
    // values.
    const Values* translatable = nullptr;
    const Values* all = nullptr;
  };

  // The subject is a single id. With no ids in the criterion equals is false and doesNotEqual is
  // true.
  static Outcome elementCheck(const IdBasedFilter& criterion, const std::string& subject) {
    if (criterion.method == FM::equals) return criterion.ids.count(subject) > 0;
    if (criterion.method == FM::doesNotEqual) return criterion.ids.count(subject) == 0;
    return std::nullopt;
  }

  // Accepts a key when each of its milestones lies on the wanted side of the anchor's release
  // date. With an anchor on 10 June and onOrBefore, a key with milestones on 1 June and 20 June
  // fails because of the second.
  Outcome milestoneAnchorCheck(const std::set<std::string>& keyMilestones) const {
    const auto& criterion = filter_.milestoneAnchor;
    // A key without milestones contributes nothing here, since the all_of at the end would call it
    // a match.
    if (!criterion || keyMilestones.empty() || criterion->ids.empty()) return std::nullopt;
    // One anchor is used: the first id in the set's sorted order.
    const std::string& anchorId = *criterion->ids.begin();
    auto anchor = std::find_if(milestones_.begin(), milestones_.end(),
                               [&](const MilestoneViewModel& m) { return m.id == anchorId; });
    if (anchor == milestones_.end() || !anchor->estimatedReleaseDate) return std::nullopt;
    FM m = criterion->method;
    if (m != FM::onOrBefore && m != FM::onOrAfter) return std::nullopt;
    std::set<std::string> candidates{anchor->id};
    for (const auto& milestone : milestones_) {
      // Milestones without a date are not candidates, so a key that carries one fails the check.
      if (!milestone.estimatedReleaseDate) continue;
      const Timestamp& date = *milestone.estimatedReleaseDate;
      if (m == FM::onOrBefore ? date <= *anchor->estimatedReleaseDate : date >= *anchor->estimatedReleaseDate) {
        candidates.insert(milestone.id);
      }
    }
    return std::all_of(keyMilestones.begin(), keyMilestones.end(),
                       [&](const std::string& id) { return candidates.count(id) > 0; });
  }

  Outcome milestoneDesignationCheck(const std::set<std::string>& keyMilestones) const {
    const auto& criterion = filter_.milestoneDesignation;
    if (!criterion) return std::nullopt;
    MilestoneDesignation wanted;
    if (criterion->method == FM::currentMilestone) {
      wanted = MilestoneDesignation::current;
    } else if (criterion->method == FM::nextMilestone) {
      wanted = MilestoneDesignation::next;
    } else {
      return std::nullopt;
    }
    // The first milestone in the list with the wanted status is used. If there is none the outcome
    // is false, not nothing, and under matchAll the key is rejected.
    auto found = std::find_if(milestones_.begin(), milestones_.end(),
                              [&](const MilestoneViewModel& m) { return m.releaseStatus == wanted; });
    return found != milestones_.end() && keyMilestones.count(found->id) > 0;
  }

  // In an asset project a value is blank when it has no content object; otherwise when its text is
  // empty. A text of spaces is therefore not blank here.
  bool isBlankValue(const TranslationValueViewModel* v) const {
    return project_.keyType == ProjectKeyType::localizableAssets ? !v->localizableContent.has_value()
                                                                 : v->phrase.string.empty();
  }

  // The shared checks over a collection of values (base values or values in scope).
  template <class Contribute>
  void valueChecks(const Values& values, const std::optional<TextMatcher>& text,
                   const std::optional<IdBasedFilter>& status, const std::optional<MethodBasedFilter>& blank,
                   const std::optional<MethodBasedFilter>& placeholder, bool blankBeforePlaceholder,
                   const bool& decided, Contribute& contribute) const {
    auto any = [&](auto predicate) { return std::any_of(values.begin(), values.end(), predicate); };
    if (!decided && text) {
      bool some = any([&](const TranslationValueViewModel* v) { return text->positive(phraseOf(v)); });
      // Negation applies to the collection. For the values "foo" and "bar", doesNotContain "foo"
      // is false, because one value contains it; negating per value would let "bar" pass. With no
      // values the positive methods fail and the negative ones pass.
      contribute(text->isNegative() ? !some : some);
    }
    if (!decided && status && (status->method == FM::equals || status->method == FM::doesNotEqual)) {
      auto has = [&](const std::string& id) {
        return any([&](const TranslationValueViewModel* v) { return statusIdOf(v) == id; });
      };
      // Different values may supply the different ids: with ids a and b, one value with status a
      // and another with b satisfy equals. For doesNotEqual not one value may have any of the ids.
      contribute(status->method == FM::equals ? std::all_of(status->ids.begin(), status->ids.end(), has)
                                              : std::none_of(status->ids.begin(), status->ids.end(), has));
    }
    auto blankCheck = [&] {
      if (decided || !blank) return;
      // isNot asks that no value be blank, not that some value be filled. The scan runs before
      // flagCheck sees the method, hence the early return above.
      contribute(flagCheck(blank, FM::is, FM::isNot,
                           any([&](const TranslationValueViewModel* v) { return isBlankValue(v); })));
    };
    auto placeholderCheck = [&] {
      if (decided || !placeholder) return;
      contribute(flagCheck(placeholder, FM::doesHave, FM::doesNotHave,
                           any([&](const TranslationValueViewModel* v) { return containsPlaceholder(phraseOf(v)); })));
    };
    // The order affects how early the work stops, not the result, since each outcome goes through
    // the same decision rule.
    if (blankBeforePlaceholder) {
      blankCheck();
      placeholderCheck();
    } else {
      placeholderCheck();
      blankCheck();
    }
  }

  template <class Contribute>
  void authorAndDateChecks(const Values& values, const std::optional<IdBasedFilter>& by,
                           const std::optional<DayCriterion>& day, const bool& decided, Contribute& contribute) const {
    // An empty id list contributes nothing here, unlike in elementCheck.
    if (!decided && by && !by->ids.empty() && (by->method == FM::equals || by->method == FM::doesNotEqual)) {
      bool some = std::any_of(values.begin(), values.end(),
                              [&](const TranslationValueViewModel* v) { return by->ids.count(v->modifiedBy) > 0; });
      contribute(by->method == FM::equals ? some : !some);
    }
    if (!decided && day) {
      // One value on a matching day is enough, and it need not be the one that satisfied the
      // author check.
      contribute(std::any_of(values.begin(), values.end(),
                             [&](const TranslationValueViewModel* v) { return day->matches(v->modifiedDate); }));
    }
  }

  template <class Contribute>
  Outcome baseValueChecks(const TranslationKeyViewModel& key, const bool& decided, Contribute& contribute) const {
    // Returns before the key's values are walked when no base-value criterion is set.
    if (!baseText_ && !filter_.baseValueStatus && !filter_.baseValueIsBlank && !filter_.baseValueHasPlaceholder &&
        !filter_.baseValueModifiedBy && !baseModified_) {
      return std::nullopt;
    }
    Values& base = baseBuffer_;
    // The buffer still holds pointers from the previous key and must be emptied first.
    base.clear();
    for (const auto& [id, value] : key.translationValues) {
      if (value.isBaseValue) base.push_back(&value);
    }
    // Base values: blank is checked before placeholders.
    valueChecks(base, baseText_, filter_.baseValueStatus, filter_.baseValueIsBlank, filter_.baseValueHasPlaceholder,
                true, decided, contribute);
    authorAndDateChecks(base, filter_.baseValueModifiedBy, baseModified_, decided, contribute);
    return std::nullopt;
  }

  template <class Contribute>
  Outcome scopeChecks(const TranslationKeyViewModel& key, Scope& scope, const bool& decided,
                      Contribute& contribute) const {
    if (translationText_) {
      // Text, blank and placeholder checks look at the translatable values, while the status check
      // below looks at the values of the filter's languages without those rules. Both collections
      // are cached in `scope`, so the last block reuses what this one built.
      valueChecks(scopedValues(key, scope, true), translationText_, std::nullopt, std::nullopt, std::nullopt, true,
                  decided, contribute);
    }
    if (!decided && filter_.translationStatus) {
      valueChecks(scopedValues(key, scope, false), std::nullopt, filter_.translationStatus, std::nullopt,
                  std::nullopt, true, decided, contribute);
    }
    // Values in scope: placeholders are checked before blank.
    if (!decided && (filter_.hasPlaceholder || filter_.isBlank)) {
      valueChecks(scopedValues(key, scope, true), std::nullopt, std::nullopt, filter_.isBlank, filter_.hasPlaceholder,
                  false, decided, contribute);
    }
    return std::nullopt;
  }

  template <class Contribute>
  Outcome storedTranslationChecks(const TranslationKeyViewModel& key, const bool& decided,
                                  Contribute& contribute) const {
    if (!filter_.translationModifiedBy && !translationModified_) return std::nullopt;
    // An empty language list restricts nothing here.
    const bool restrict = filter_.scopedLanguages && !filter_.scopedLanguages->ids.empty();
    Values& stored = storedBuffer_;
    stored.clear();
    for (const auto& [id, value] : key.translationValues) {
      if (value.isBaseValue) continue;
      if (restrict && !filter_.scopedLanguages->ids.count(value.localeId)) continue;
      stored.push_back(&value);
    }
    authorAndDateChecks(stored, filter_.translationModifiedBy, translationModified_, decided, contribute);
    return std::nullopt;
  }

  // The answer depends only on the features and the project, so keys with
  // the same features share it within one pass.
  const std::set<std::string>& translatableIds(const std::vector<FeatureViewModel>& features) const {
    // Looks for an equal feature list, order included; the same features in another order get an
    // entry of their own.
    for (const auto& [known, ids] : translatableByFeatures_) {
      if (known == features) return ids;
    }
    std::set<std::string> ids;
    for (const auto& language : owner_.translatability_->translatableLanguages(features, project_, true)) {
      ids.insert(language.id);
    }
    // Bounds the cache to 64 entries, which also bounds the linear search above. Clearing or
    // growing the vector can invalidate a reference returned earlier, so a caller must be done
    // with one before asking again.
    if (translatableByFeatures_.size() >= 64) translatableByFeatures_.clear();
    translatableByFeatures_.emplace_back(features, std::move(ids));
    return translatableByFeatures_.back().second;
  }

  std::set<std::string> computeProjectScope() const {
    // A list in the filter replaces the project's languages and is taken as it stands, so an empty
    // one gives an empty scope.
    if (filter_.scopedLanguages) return filter_.scopedLanguages->ids;
    std::set<std::string> out;
    for (const auto& language : project_.additionalLanguages) out.insert(language.localeId);
    return out;
  }

  // The values in scope: for every blank value of the project in the filter's
  // languages, the key's stored value of the same id, else the blank one.
  // Both maps are ordered by value id, so one walk over each finds them all.
  const Values& scopedValues(const TranslationKeyViewModel& key, Scope& scope, bool applyTranslatability) const {
    const std::set<std::string>* translatable = nullptr;
    if (applyTranslatability) {
      if (scope.translatable) return *scope.translatable;
      translatable = &translatableIds(key.features());
      if (translatable->empty()) {
        // No translatable language means no values, so the walk is skipped; the emptied buffer is
        // still recorded as this key's answer.
        translatableBuffer_.clear();
        return *(scope.translatable = &translatableBuffer_);
      }
      // Every language: the same values as without the rules.
      if (translatable->count(std::string(KnownLanguage::allLanguagesLocaleId))) {
        // Both pointers of the scope then refer to the same buffer, and a later request without
        // the rules finds it ready.
        return *(scope.translatable = &scopedValues(key, scope, false));
      }
    } else if (scope.all) {
      return *scope.all;
    }
    Values& out = translatable ? translatableBuffer_ : allBuffer_;
    out.clear();
    // `stored` moves forward only. With stored ids a, b and d and slots b, c and d, a is passed
    // over, b is taken, c gets its blank and d is taken. This relies on the slots being in the
    // same order as the map.
    auto stored = key.translationValues.begin();
    const auto end = key.translationValues.end();
    for (const Slot& slot : slots(key.isPlural)) {
      int order = 1;
      while (stored != end && (order = compareIds(stored->first, *slot.valueId)) < 0) ++stored;
      // Comes after the advance, so the position stays right for later slots; a stored value of
      // the skipped language is passed over by the next slot's advance.
      if (translatable && !translatable->count(*slot.localeId)) continue;
      if (stored != end && order == 0) {
        // The checks read the text next; start its load while the walk goes on.
        __builtin_prefetch(&stored->second.phrase);
        out.push_back(&stored->second);
        ++stored;
      } else {
        out.push_back(slot.blank);
      }
      // The slot's variants (a device's text, a substitution's forms) follow
      // its id with the separator, and are values in scope as well.
      for (; stored != end && isVariantIdOf(stored->first, *slot.valueId); ++stored) out.push_back(&stored->second);
    }
    // The pointer is set last, once the buffer is complete, and the result stays valid until the
    // next key refills the buffer.
    return *((translatable ? scope.translatable : scope.all) = &out);
  }

  // A blank value of the project in the filter's languages, in value-id order.
  struct Slot {
    // The pointers lead into the blank map held by the same pass, so that map must not be changed
    // once slots have been made from it.
    const InternedText* valueId;
    const InternedText* localeId;
    const TranslationValueViewModel* blank;
  };

  const std::vector<Slot>& slots(bool plural) const {
    auto& slot = plural ? pluralSlots_ : singularSlots_;
    // Singular and plural slots are built apart, each when the first key of its kind needs them.
    // They follow the iteration order of the blank map, which the walk in scopedValues depends on.
    if (!slot) {
      std::set<std::string> scope = computeProjectScope();
      slot.emplace();
      for (const auto& [valueId, blank] : blanks(plural)) {
        if (scope.count(blank.localeId)) slot->push_back({&valueId, &blank.localeId, &blank});
      }
    }
    return *slot;
  }

  const TranslationValueMap& blanks(bool plural) const {
    auto& slot = plural ? pluralBlanks_ : singularBlanks_;
    // Generated on first use and then kept for the life of the pass, which spares a call to the
    // generator for each key.
    if (!slot) {
      slot = plural ? owner_.emptyTranslationsGenerator_->blankTargetPluralValues()
                    : owner_.emptyTranslationsGenerator_->blankTargetValues();
    }
    return *slot;
  }

  const FilterApplicatorImpl& owner_;
  const FilterViewModel& filter_;
  const std::vector<MilestoneViewModel>& milestones_;
  const ProjectViewModel& project_;
  std::optional<TextMatcher> keyText_, descriptionText_, customAttributes_, baseText_, translationText_;
  std::optional<DayCriterion> keyModified_, keyCreated_, baseModified_, translationModified_;
  bool needsScope_ = false;
  mutable std::optional<TranslationValueMap> singularBlanks_, pluralBlanks_;
  mutable std::vector<std::pair<std::vector<FeatureViewModel>, std::set<std::string>>> translatableByFeatures_;
  mutable std::optional<std::vector<Slot>> singularSlots_, pluralSlots_;
  // Reused from key to key of a pass.
  mutable Values allBuffer_, translatableBuffer_, baseBuffer_, storedBuffer_;
};

// Shares ownership of both helpers. They are dereferenced without a null test once a filter needs
// the values in scope.
FilterApplicatorImpl::FilterApplicatorImpl(std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator,
                                           std::shared_ptr<const Translatability> translatability)
    : emptyTranslationsGenerator_(std::move(emptyTranslationsGenerator)), translatability_(std::move(translatability)) {}

// Prepares a pass for a single key; for many keys keysMatchingFilter spreads that preparation over
// the list.
bool FilterApplicatorImpl::keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                                            const std::vector<MilestoneViewModel>& milestones,
                                            const ProjectViewModel& project) const {
  return Pass(*this, filter, milestones, project).matches(key);
}

std::vector<const TranslationKeyViewModel*> FilterApplicatorImpl::keysMatchingFilter(
    const std::vector<TranslationKeyViewModel>& keys, const FilterViewModel& filter,
    const std::vector<MilestoneViewModel>& milestones, const ProjectViewModel& project) const {
  // The time goes to loading values from memory, which overlaps across
  // cores. A large pass is cut into runs of keys that up to four threads,
  // each with a pass of its own, take one after the other, so that a thread
  // the machine slows down takes fewer; the runs are joined in input order.
  const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 4);
  // With four or more cores, 19,999 keys stay on the caller's thread, 20,000 use two workers and
  // 45,000 use four.
  const std::size_t workers = keys.size() >= kKeysPerThread * 2 ? std::min(threads, keys.size() / kKeysPerThread) : 1;
  if (workers <= 1) {
    Pass pass(*this, filter, milestones, project);
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& key : keys) {
      // The result points into `keys`, so the caller must keep that vector alive and unchanged
      // while using it.
      if (pass.matches(key)) out.push_back(&key);
    }
    return out;
  }
  const std::size_t runLength = kKeysPerRun;
  // Rounds up so that a short last run is counted: 20,500 keys make 11 runs, the last of 500 keys.
  const std::size_t runCount = (keys.size() + runLength - 1) / runLength;
  // Sized before the threads start and not resized afterwards. Each run belongs to one worker, so
  // workers write to different elements and need no lock.
  std::vector<std::vector<const TranslationKeyViewModel*>> results(runCount);
  std::atomic<std::size_t> nextRun{0};
  auto work = [&] {
    Pass pass(*this, filter, milestones, project);
    // fetch_add hands out each run number once. A worker that draws a number past the end stops.
    for (std::size_t run; (run = nextRun.fetch_add(1)) < runCount;) {
      const std::size_t last = std::min(keys.size(), (run + 1) * runLength);
      for (std::size_t i = run * runLength; i < last; ++i) {
        if (pass.matches(keys[i])) results[run].push_back(&keys[i]);
      }
    }
  };
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread is a worker too and runs `work` itself.
  for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(work);
  work();
  // The joins must come before the results are read, and before the locals that `work` captured by
  // reference go away.
  for (auto& helper : helpers) helper.join();
  std::vector<const TranslationKeyViewModel*> out;
  out.reserve(std::accumulate(results.begin(), results.end(), std::size_t(0),
                              [](std::size_t n, const auto& run) { return n + run.size(); }));
  // Joining by run number restores the input order, whichever worker finished first.
  for (auto& run : results) out.insert(out.end(), run.begin(), run.end());
  return out;
}

std::vector<TranslationValueViewModel> FilterApplicatorImpl::valuesInScope(const TranslationKeyViewModel& key,
                                                                           const FilterViewModel& filter,
                                                                           const ProjectViewModel& project,
                                                                           bool applyTranslatability) const {
  // Pass keeps a reference to the milestones, so the empty list needs a lifetime beyond this line;
  // scope does not depend on milestones.
  static const std::vector<MilestoneViewModel> noMilestones;
  return Pass(*this, filter, noMilestones, project).valuesInScope(key, applyTranslatability);
}

}  // namespace tavrine
