/*
 * Creates, compares and hashes filter values. The criteria come from FilterCriteria.def, included
 * with a different X for each use, so a criterion added there reaches the fields, hasNoCriteria
 * and hash together.
 */
#include "Tavrine/filters/FilterViewModel.h"

#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {
namespace {

template <class Shape>
void hashCriterion(std::size_t& seed, const std::optional<Shape>& criterion) {
  // The presence flag keeps fields apart: a criterion with hash h followed by an absent one mixes
  // 1, h, 0, and the reverse mixes 0, 1, h.
  hashMix(seed, criterion ? 1 : 0);
  if (criterion) hashMix(seed, criterion->hash());
}

void hashDate(std::size_t& seed, const platform::docdb::Timestamp& date) {
  hashCombine(seed, date.seconds());
  hashCombine(seed, date.nanoseconds());
}

}  // namespace

FilterViewModel FilterViewModel::makeEmpty() {
  FilterViewModel f;
  // One clock reading serves both fields, so a new filter's two dates are equal.
  f.modifiedDate = f.creationDate = platform::docdb::Timestamp::now();
  return f;
}

FilterViewModel FilterViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

bool FilterViewModel::hasNoCriteria() const {
  bool any = false;
#define X(shape, field, ...) any = any || field.has_value();
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  return !any;
}

// Equal filters must hash alike. That holds while each value mixed in here also takes part in the
// defaulted operator==.
std::size_t FilterViewModel::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, id);
  hashCombine(seed, projectId);
  hashCombine(seed, name);
  hashCombine(seed, toRaw(technique));
  hashCombine(seed, toRaw(restorationMethod));
#define X(shape, field, ...) hashCriterion(seed, field);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
  hashDate(seed, modifiedDate);
  hashDate(seed, creationDate);
  hashCombine(seed, createdBy);
  hashCombine(seed, modifiedBy);
  hashCombine(seed, isDeleted);
  return seed;
}

}  // namespace tavrine

namespace tavrine {

FilterViewModel::FilterViewModel(const FilterViewModel&) = default;
FilterViewModel::FilterViewModel(FilterViewModel&&) noexcept = default;
FilterViewModel& FilterViewModel::operator=(const FilterViewModel&) = default;
FilterViewModel& FilterViewModel::operator=(FilterViewModel&&) noexcept = default;
FilterViewModel::~FilterViewModel() = default;
bool operator==(const FilterViewModel&, const FilterViewModel&) = default;

}  // namespace tavrine
