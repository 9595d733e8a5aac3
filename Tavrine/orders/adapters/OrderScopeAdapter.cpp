/*
 * Turns the keys or language order handed to the adapter into sorted rows and publishes them as a
 * sectioned list snapshot. Inputs are set first, then configureBindings subscribes to the reload
 * relay and schedules loadData. loadData fills the filtered vectors for the current display scope
 * and signals the relay, whose subscriber runs applySnapshot, which asks items for each section's
 * rows. The vectors are shared without a lock, so loading and snapshots both run on
 * genericScheduler.
 */
#include "Tavrine/orders/adapters/OrderScopeAdapter.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;
using ScopeSec = OrderScopeSection;

namespace {

// Only the relative order of these numbers matters; the gaps carry no meaning. The return after
// the switch sorts a value outside the enum together with other.
int rank(PluralForm form) {
  switch (form) {
    case PluralForm::zero: return 0;
    case PluralForm::one: return 1;
    case PluralForm::two: return 2;
    case PluralForm::few: return 5;
    case PluralForm::many: return 10;
    case PluralForm::other: return 1000;
  }
  return 1000;
}

// Composes the text to NFC, so that "é" typed as one character or as e plus a combining accent
// gives the same sequence. If ICU has no NFC instance, the text is used as it came.
std::u32string codePoints(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  if (U_SUCCESS(status)) text = nfc->normalize(text, status);
  std::u32string out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    // A character beyond U+FFFF takes two UTF-16 units, so the step is 2 there and 1 otherwise.
    // Comparing whole code points puts U+1F600 after U+FF5E, while raw units would put it before
    // (D83D < FF5E).
    i += U16_LENGTH(c);
  }
  return out;
}

// The pointer refers into the given vector and holds only while that vector is unchanged. An
// unknown id gives null, and with duplicate ids the first match wins.
const KeySnapshot* snapshotOf(const std::vector<KeySnapshot>& keys, const std::string& id) {
  for (const auto& k : keys)
    if (k.id == id) return &k;
  return nullptr;
}

}  // namespace

// Identical bytes skip the normalization. Keys that differ in bytes but compose to the same text
// also fall through to the plural form, so their rows interleave as one key's: one, few, other.
bool scopeRowBefore(const std::string& keyA, PluralForm formA, const std::string& keyB, PluralForm formB) {
  if (keyA != keyB) {
    const auto a = codePoints(keyA), b = codePoints(keyB);
    if (a != b) return a < b;
  }
  return rank(formA) < rank(formB);
}

OrderScopeAdapter::OrderScopeAdapter(rx::SchedulerPtr generic) : genericScheduler(std::move(generic)) {}

// Only stores the inputs; the rows change when loadData next runs.
void OrderScopeAdapter::setCostBreakdown(std::vector<KeySnapshot> keys, const LangOrderViewModel& order) {
  displayScope = DisplayScope::costBreakdown;
  allTranslatableKeys = std::move(keys);
  langOrder = order;
}

void OrderScopeAdapter::configureBindings() {
  // Closures hold the adapter weakly because its own disposeBag keeps the subscription; a strong
  // capture would keep the adapter alive through itself.
  std::weak_ptr<OrderScopeAdapter> weak = weak_from_this();
  reloadViewRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  // Scheduled after the subscription, since a publish relay doesn't replay and loadData's reload
  // signal would otherwise be lost.
  genericScheduler->schedule([weak] {
    if (auto self = weak.lock()) self->loadData();
  });
}

void OrderScopeAdapter::loadData() {
  filteredKeys.clear();
  switch (displayScope) {
    case DisplayScope::inScopeKeys:
      for (const auto& k : allTranslatableKeys)
        filteredKeys.push_back({k.id, AttributedText(k.key), AttributedText(k.basePhrase)});
      break;
    case DisplayScope::outOfScopeKeys:
      for (const auto& u : allUntranslatableKeys)
        filteredKeys.push_back({u.id, AttributedText(u.key.id), AttributedText(localizedReason(u.reason))});
      break;
    case DisplayScope::costBreakdown:
      if (langOrder) {
        filteredIncludedTranslations.clear();
        filteredExcludedTranslations.clear();
        // A job whose key isn't among the handed-over snapshots gets no row, though the total
        // still comes from the order's own word count.
        for (const auto& [id, job] : langOrder->jobInfos)
          if (const auto* k = snapshotOf(allTranslatableKeys, job.keyId))
            filteredIncludedTranslations.push_back({AttributedText(k->key), langOrder->language, k->isPlural,
                                                    job.pluralForm, AttributedText(k->basePhrase), job.wordCount});
        for (const auto& excluded : langOrder->excludedJobs)
          if (const auto* k = snapshotOf(allTranslatableKeys, excluded.keyId))
            filteredExcludedTranslations.push_back({AttributedText(k->key), langOrder->language, k->isPlural,
                                                    excluded.pluralForm, AttributedText(k->basePhrase),
                                                    localizedReason(excluded.exclusionReason)});
        // Stable, so rows that tie on key and plural form keep the order in which the language
        // order lists them.
        std::stable_sort(filteredIncludedTranslations.begin(), filteredIncludedTranslations.end(),
                         [](const auto& a, const auto& b) {
                           return scopeRowBefore(a.key.string, a.pluralForm, b.key.string, b.pluralForm);
                         });
        std::stable_sort(filteredExcludedTranslations.begin(), filteredExcludedTranslations.end(),
                         [](const auto& a, const auto& b) {
                           return scopeRowBefore(a.key.string, a.pluralForm, b.key.string, b.pluralForm);
                         });
      }
      break;
  }
  reloadViewRelay.accept(false);
  allUntranslatableKeys.clear();
}

std::vector<AnyHashable> OrderScopeAdapter::items(ScopeSec section) const {
  std::vector<AnyHashable> items;
  const bool breakdown = displayScope == DisplayScope::costBreakdown && langOrder;
  switch (section) {
    case ScopeSec::orderScope:
      for (const auto& k : filteredKeys) items.emplace_back(k);
      break;
    case ScopeSec::includedTranslations:
      for (const auto& t : filteredIncludedTranslations) items.emplace_back(t);
      break;
    case ScopeSec::costTotal:
      if (breakdown && langOrder->wordCount >= 1)
        items.emplace_back(TotalCostViewModel{localizedFormat("number_of_words", {static_cast<int>(langOrder->wordCount)}),
                                              TotalCostPurpose::costBreakdown});
      break;
    // The separator needs something on both sides: 120 words and two exclusions give total,
    // separator and title, while 0 words and two exclusions give the title alone, with its third
    // argument true.
    case ScopeSec::separator:
      if (langOrder && langOrder->wordCount > 0 && !filteredExcludedTranslations.empty())
        items.emplace_back(SeparatorAlignment::none);
      break;
    case ScopeSec::excludedTranslationsTitle:
      if (!filteredExcludedTranslations.empty())
        items.emplace_back(HeaderWithTitleViewModel{localized("excluded_translations"),
                                                    localized("why_translations_excluded"),
                                                    !langOrder || langOrder->wordCount < 1, std::nullopt, -1,
                                                    std::nullopt});
      break;
    case ScopeSec::excludedTranslations:
      for (const auto& t : filteredExcludedTranslations) items.emplace_back(t);
      break;
  }
  return items;
}

void OrderScopeAdapter::applySnapshot(bool animated) {
  platform::ui::DiffableSnapshot snapshot;
  using Traits = ViewSectionTraits<ScopeSec>;
  std::vector<AnyHashable> sections;
  // Sections without rows are appended too, so a section's index doesn't depend on which ones are
  // filled; reuseIdentifier casts that index straight to the enum.
  for (ScopeSec s : Traits::allCases()) sections.emplace_back(s);
  snapshot.appendSections(sections);
  for (ScopeSec s : Traits::allCases()) snapshot.appendItems(items(s), AnyHashable(s));
  // With no data source in the slot the snapshot is dropped, and the rows stay in the vectors for
  // a later call.
  if (auto source = dataSource.get()) source->apply(std::move(snapshot), animated);
}

std::string OrderScopeAdapter::reuseIdentifier(platform::ui::IndexPath path) const {
  switch (static_cast<ScopeSec>(path.section)) {
    case ScopeSec::orderScope: return "OrderScopeItemCell";
    case ScopeSec::includedTranslations: return "IncludedTranslationCell";
    case ScopeSec::costTotal: return "TotalCostCell";
    case ScopeSec::separator: return "SeparatorCCell";
    case ScopeSec::excludedTranslationsTitle: return "HeaderCCell";
    case ScopeSec::excludedTranslations: return "ExcludedTranslationCell";
  }
  return {};
}

void OrderScopeAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) {
  if (header.infoButtonText) infoAlert.accept({localized("excluded_translations"), *header.infoButtonText});
}

}  // namespace tavrine
