/*
 * Builds one row per phone region from the phone-number library's calling codes and ICU's country
 * names, then serves the rows to a table, whole or filtered. The constructor makes the device
 * region's row, and loadDialingCodes makes the full list on the calling thread. Two copies of that
 * list exist: searchable_ for filtering and fullCountryList for the table. Both loading and search
 * end in publish, which changes the table's state on the UI scheduler and then signals a reload.
 */
#include "Tavrine/pickers/adapters/DialingCodeSelectionAdapter.h"

#include <algorithm>
#include <memory>
#include <phonenumbers/phonenumberutil.h>
#include <set>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

std::optional<std::string> regionName(const std::string& region) {
  icu::UnicodeString name;
  icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale::getDefault(), name);
  std::string text = toUtf8(name);
  // ICU hands back the code itself when it has no name for a region, so that result counts as no
  // name.
  if (text.empty() || text == region) return std::nullopt;
  return text;
}

}  // namespace

std::string DialingCodeSelectionViewModel::formattedDialingCode() const {
  const std::string digits = dialingCode.string.toStdString();
  return digits.empty() ? std::string() : "+" + digits;
}

bool operator==(const DialingCodeSelectionViewModel& a, const DialingCodeSelectionViewModel& b) {
  return sameStyledText(a.localizedCountryName, b.localizedCountryName) && sameStyledText(a.dialingCode, b.dialingCode) &&
         a.alpha2Code == b.alpha2Code && a.isSelected == b.isSelected &&
         a.shouldShowCellSeparator == b.shouldShowCellSeparator && a.allowsSelection == b.allowsSelection;
}

std::vector<std::string> dialingRegions() {
  std::set<std::string> regions;
  i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
  // "001" stands for codes that belong to no country, such as international freephone numbers, so
  // it has no place in a country list.
  regions.erase("001");
  return {regions.begin(), regions.end()};
}

std::optional<int> callingCode(const std::string& region) {
  const int code = i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(region);
  // The library answers 0 for a region it does not know.
  if (code <= 0) return std::nullopt;
  return code;
}

std::optional<DialingCodeSelectionViewModel> DialingCodeSelectionAdapter::makeRow(const std::string& region) {
  const auto code = callingCode(region);
  const auto name = regionName(region);
  // A region lacking either a code or a name gets no row, so the list can be shorter than
  // dialingRegions.
  if (!code || !name) return std::nullopt;
  return DialingCodeSelectionViewModel{plainStyledText(*name), plainStyledText(std::to_string(*code)), region, false,
                                       true, true};
}

std::vector<DialingCodeSelectionViewModel> DialingCodeSelectionAdapter::makeDialingCodeList() {
  std::vector<DialingCodeSelectionViewModel> rows;
  for (const auto& region : dialingRegions())
    if (auto row = makeRow(region)) rows.push_back(std::move(*row));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (U_SUCCESS(status) && collator) {
    collator->setStrength(icu::Collator::SECONDARY);  // case-insensitive
    // The stable sort leaves equal names in region-code order, which is the order the set
    // delivered. Without a collator the whole list stays in that order.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      UErrorCode s = U_ZERO_ERROR;
      return collator->compareUTF8(a.localizedCountryName.string.toStdString(),
                                   b.localizedCountryName.string.toStdString(), s) == UCOL_LESS;
    });
  }
  return rows;
}

DialingCodeSelectionAdapter::DialingCodeSelectionAdapter(std::shared_ptr<const TextHighlighter> textHighlighter,
                                                         platform::rx::SchedulerPtr genericScheduler,
                                                         platform::rx::SchedulerPtr uiScheduler,
                                                         std::optional<std::string> deviceRegion)
    : textHighlighter(std::move(textHighlighter)),
      genericScheduler(std::move(genericScheduler)),
      uiScheduler(std::move(uiScheduler)),
      deviceRegion_(deviceRegion.value_or(icu::Locale::getDefault().getCountry())) {
  // Stays empty when the region has no code or no name; numberOfRows then hides both the default
  // row and its note.
  defaultCountryCodeViewModel = makeRow(deviceRegion_);
}

void DialingCodeSelectionAdapter::loadDialingCodes() {
  loadingStarted = true;
  auto rows = makeDialingCodeList();
  // The adapter must already be owned by a shared_ptr. Otherwise this pointer is empty and the
  // scheduled work does nothing.
  std::weak_ptr<DialingCodeSelectionAdapter> weak = weak_from_this();
  genericScheduler->schedule([weak, rows] {
    auto self = weak.lock();
    if (!self) return;
    // Written on the generic scheduler because search reads it there. A search that runs before
    // this step filters an empty list.
    self->searchable_ = rows;
    self->publish(rows, false, true);
  });
}

void DialingCodeSelectionAdapter::search(const std::string& text) {
  const std::string trimmed = trimSpacesAndTabs(text);
  if (trimmed.empty()) {
    // Clearing the text only leaves search mode and refills the filtered list; the full list is
    // already in place, so it is not sent again.
    publish(searchable_, false, false);
    return;
  }
  const auto terms = splitIntoWords(trimmed);
  QStringList qterms;
  for (const auto& t : terms) qterms << QString::fromStdString(t);
  std::vector<DialingCodeSelectionViewModel> rows;
  for (const auto& row : searchable_) {
    const std::string name = row.localizedCountryName.string.toStdString();
    const std::string code = row.dialingCode.string.toStdString();
    // One matching word is enough, in the name or in the code: "united 44" keeps every name
    // containing "united" and every code containing "44".
    const bool hit = std::any_of(terms.begin(), terms.end(), [&](const std::string& t) {
      return localizedCaseInsensitiveContains(name, t) || localizedCaseInsensitiveContains(code, t);
    });
    if (!hit) continue;
    // Highlights go on a copy, so searchable_ keeps its plain text for the next search.
    auto kept = row;
    kept.localizedCountryName = textHighlighter->highlight(row.localizedCountryName.string, qterms);
    kept.dialingCode = textHighlighter->highlight(row.dialingCode.string, qterms);
    rows.push_back(std::move(kept));
  }
  publish(std::move(rows), true, false);
}

void DialingCodeSelectionAdapter::publish(std::vector<DialingCodeSelectionViewModel> rows, bool searchMode, bool full) {
  std::weak_ptr<DialingCodeSelectionAdapter> weak = weak_from_this();
  // Held through a shared pointer so the rows can be moved out inside the task, whose captures are
  // const, and copying the task does not copy the list.
  auto shared = std::make_shared<std::vector<DialingCodeSelectionViewModel>>(std::move(rows));
  uiScheduler->schedule([weak, shared, searchMode, full] {
    auto self = weak.lock();
    if (!self) return;
    // The full list has to be copied first, since the next statement moves the rows away.
    if (full) self->fullCountryList = *shared;
    self->filteredCountryList = std::move(*shared);
    self->isInSearchMode = searchMode;
    self->shouldReloadTable.accept(true);
  });
}

int DialingCodeSelectionAdapter::numberOfRows(int section) const {
  // Search mode has a single section, so the section number is ignored. Otherwise 0 is the default
  // row, 1 its note and 2 the full list.
  if (isInSearchMode) return static_cast<int>(filteredCountryList.size());
  if (section == 0 || section == 1) return defaultCountryCodeViewModel ? 1 : 0;
  return static_cast<int>(fullCountryList.size());
}

DialingCodeSelectionAdapter::Item DialingCodeSelectionAdapter::viewModelAtIndexPath(platform::ui::IndexPath path) const {
  if (isInSearchMode) return filteredCountryList.at(static_cast<std::size_t>(path.item));
  // Valid only when numberOfRows reports a row for this section; with no default row the optional
  // is empty and must not be read.
  if (path.section == 0) return *defaultCountryCodeViewModel;
  if (path.section == 1) {
    FooterViewModel footer;
    footer.callout = platform::strings::localized("info_about_default_country_code");
    footer.shouldIncludeTopAndBottomPadding = true;
    footer.ignoreWidthToTakeAllAvailableSpace = false;
    return footer;
  }
  return fullCountryList.at(static_cast<std::size_t>(path.item));
}

void DialingCodeSelectionAdapter::didSelectEntity(const DialingCodeSelectionViewModel& row) {
  // Only announces the row; no list or selected flag changes here.
  didSelectCountryCode.accept(row);
}

}  // namespace tavrine
