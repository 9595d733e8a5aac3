/*
 * Turns placeholder documents into records and records into view models by copying field by field,
 * with no lookup of other data. A document goes through dbModel first, and the resulting records
 * go to convert, which emits them as one list.
 */
#include "Tavrine/ui_kit/forms/DummyProvider.h"

#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

// Emits the base template's members for this pair of types here, which needs the definitions
// header included above.
template class BaseProvider2<DummyDbModel, DummyViewModel>;

DummyViewModel dummyViewModel(const DummyDbModel& record) {
  DummyViewModel placeholder;
  placeholder.id = record.id;
  placeholder.creationDate = record.creationDate.toTimePoint();
  placeholder.modifiedDate = record.modifiedDate.toTimePoint();
  placeholder.createdBy = record.createdBy;
  placeholder.modifiedBy = record.modifiedBy;
  placeholder.isDeleted = record.isDeleted;
  return placeholder;
}

// The first case of the enumeration.
DataEntityType DummyProvider::dataEntityType() const { return DataEntityType::notAnEntity; }

auto DummyProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams&) const
    -> std::optional<DummyDbModel> {
  // A document that yields no data gives no record, and initFromDictionary is not reached.
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return DummyDbModel::initFromDictionary(*data);
}

auto DummyProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  ViewModels placeholders;
  placeholders.reserve(dbModels.size());
  // Output order follows input order, and an empty input still emits one empty list.
  for (const auto& record : dbModels) placeholders.push_back(dummyViewModel(record));
  return platform::rx::Observable<ViewModels>::just(std::move(placeholders));
}

}  // namespace tavrine
