#pragma once
// The view model of a record that has none of its own: the record itself,
// with the conversion back to it and the soft-deleted copy. Every record type
// of the program has its own view model; the providers' and lists' tests use
// this one over StoredRecord.

#include <string>
#include <vector>

#include "Tavrine/data/SoftDeletion.h"
#include "platform/rx/Observable.h"

namespace tavrine {

template <class Record>
struct RecordViewModel : Record {
  using BackingDbModel = Record;

  Record toDbModel() const { return *this; }
  // Deleted now by the user; an already deleted value stays as it is.
  RecordViewModel markedDeleted(const std::string& userId) const {
    if constexpr (requires(Record& r) { r.isDeleted = true; })
      return markedDeletedCopy(*this, userId);
    else
      return *this;
  }
  friend bool operator==(const RecordViewModel&, const RecordViewModel&) = default;
};

}  // namespace tavrine

namespace tavrine {

// The view models of records, one per record, in order.
template <class ViewModel, class Record>
std::vector<ViewModel> viewModelsOf(const std::vector<Record>& records) {
  std::vector<ViewModel> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back(ViewModel{r});
  return out;
}

// The view models of records as a one-value stream. Built without just(),
// whose initializer list would copy the whole list once more.
template <class ViewModel, class Record>
platform::rx::Observable<std::vector<ViewModel>> viewModelStreamOf(const std::vector<Record>& records) {
  std::vector<std::vector<ViewModel>> one(1);
  one.front() = viewModelsOf<ViewModel>(records);
  return platform::rx::Observable<std::vector<ViewModel>>::from(std::move(one));
}

}  // namespace tavrine
