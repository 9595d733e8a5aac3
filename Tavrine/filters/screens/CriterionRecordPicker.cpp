/*
 * Keeps the choice behind a list of records used as a filter criterion: a method plus the ids
 * picked for it. The user's changes go through chooseMethod, toggle and clear, which adjust the
 * two together, signal reloadRelay and then send the whole choice through report(). Records arrive
 * by a stream once bind() is called, and selected ids are then kept in the records' order.
 */
#include "Tavrine/filters/screens/CriterionRecordPicker.h"

#include <algorithm>

#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

using FM = FilteringMethod;

namespace {

std::vector<FM> methodsFor(EntityType type) {
  if (type == EntityType::milestone)
    return {FM::currentMilestone, FM::nextMilestone, FM::doesHave, FM::doesNotHave, FM::onOrBefore, FM::onOrAfter};
  return {FM::doesHave, FM::doesNotHave};
}

// Types other than the first three get the milestone label.
const char* subjectKey(EntityType type) {
  switch (type) {
    case EntityType::platform: return "common_platform";
    case EntityType::tag: return "common_tag";
    case EntityType::feature: return "common_feature";
    default: return "common_milestone";
  }
}

}  // namespace

CriterionRecordPickerAdapter::CriterionRecordPickerAdapter(EntityType type, platform::rx::SchedulerPtr serial,
                                                           RecordStream records)
    : entityType(type), methods(methodsFor(type)), serial_(std::move(serial)), stream_(std::move(records)) {}

// Sets the starting choice without reporting it, so the form is not sent its own values back. Call
// it before bind(), so the first record list can put the ids in order.
void CriterionRecordPickerAdapter::preselect(const std::vector<std::string>& ids, FM chosen) {
  selectedIds = ids;
  method = chosen;
}

void CriterionRecordPickerAdapter::bind() {
  if (!stream_) return;
  std::weak_ptr<CriterionRecordPickerAdapter> weak = weak_from_this();
  stream_()
      .observeOn(serial_)
      .subscribe([weak](const std::vector<CriterionRecord>& list) {
        auto self = weak.lock();
        if (!self) return;
        self->records = list;
        self->keepInRecordOrder();
        // True announces new records; the choice-changing methods send false, as the records stay
        // the same.
        self->reloadRelay.accept(true);
      })
      .disposed(disposeBag);
}

std::string CriterionRecordPickerAdapter::methodTitle(FM m) const {
  if (m == FM::doesHave || m == FM::doesNotHave) return filter_words::phrase(filter_words::loweredLabel(subjectKey(entityType)), m);
  return localizedTitle(m);
}

bool CriterionRecordPickerAdapter::recordsEnabled() const {
  return method != FM::currentMilestone && method != FM::nextMilestone;
}

bool CriterionRecordPickerAdapter::singleSelection() const { return method == FM::onOrBefore || method == FM::onOrAfter; }

bool CriterionRecordPickerAdapter::isSelected(const std::string& id) const {
  return std::find(selectedIds.begin(), selectedIds.end(), id) != selectedIds.end();
}

// Trims the selection to what the new method can hold. With a, b and c picked, onOrBefore keeps
// only a, and currentMilestone keeps none because it takes no records.
void CriterionRecordPickerAdapter::chooseMethod(FM m) {
  if (m == method) return;
  method = m;
  if (!recordsEnabled()) selectedIds.clear();
  if (singleSelection() && selectedIds.size() > 1) selectedIds.resize(1);
  reloadRelay.accept(false);
  report();
}

void CriterionRecordPickerAdapter::toggle(const std::string& id) {
  if (!recordsEnabled()) return;
  if (isSelected(id)) {
    std::erase(selectedIds, id);
  } else {
    // A single-record method replaces the earlier pick instead of adding to it.
    if (singleSelection()) selectedIds.clear();
    selectedIds.push_back(id);
    // A record picked before any method means "has it".
    if (method == FM::none) method = FM::doesHave;
    keepInRecordOrder();
  }
  reloadRelay.accept(false);
  report();
}

void CriterionRecordPickerAdapter::clear() {
  method = FM::none;
  selectedIds.clear();
  reloadRelay.accept(false);
  report();
}

// Walks the records rather than the ids, so the data follows record order and an id with no
// matching record adds nothing.
EntityPayload CriterionRecordPickerAdapter::payload() const {
  EntityPayload p;
  for (const auto& r : records)
    if (isSelected(r.id)) p.data.push_back(r.record);
  p.entityType = entityType;
  p.filteringMethod = method;
  p.navigationIntent = NavigationIntent::notApplicable;
  return p;
}

void CriterionRecordPickerAdapter::report() { selectionRelay.accept(payload()); }

// Rebuilds the ids from the records, which also drops those no longer in the list: with records a,
// b, c, the ids c, x, a become a, c.
void CriterionRecordPickerAdapter::keepInRecordOrder() {
  if (records.empty()) return;  // not loaded yet: keep what the form gave
  std::vector<std::string> ordered;
  for (const auto& r : records)
    if (isSelected(r.id)) ordered.push_back(r.id);
  selectedIds = std::move(ordered);
}

}  // namespace tavrine
