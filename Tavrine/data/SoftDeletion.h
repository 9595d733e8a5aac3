#pragma once
// The soft deletion every record view model shares: a record already
// deleted stays as it is (date and author kept); otherwise it is deleted
// now, by the given user.

#include <string>

#include "platform/docdb/Timestamp.h"

namespace tavrine {

template <class ViewModel>
ViewModel markedDeletedCopy(const ViewModel& viewModel, const std::string& userId) {
  ViewModel copy = viewModel;
  if (copy.isDeleted) return copy;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  copy.modifiedBy = userId;
  copy.isDeleted = true;
  return copy;
}

}  // namespace tavrine
