#pragma once
// The record provider of the placeholder record: the adapters that need a
// provider object but keep no records through it get this one. It names no
// collection of its own, so a write through it stops like any provider's
// write without a collection.

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

// The placeholder view model of a stored placeholder record.
DummyViewModel dummyViewModel(const DummyDbModel& record);

class DummyProvider final : public BaseProvider2<DummyDbModel, DummyViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  DataEntityType dataEntityType() const override;
  std::optional<DummyDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                      const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
};

}  // namespace tavrine
