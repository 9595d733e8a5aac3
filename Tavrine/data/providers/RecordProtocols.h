#pragma once
// What records and view models must offer to travel through a record
// provider. Records use the roles of RecordFields.h; a record type without a
// deletion flag declares `static constexpr bool isDeleted = false;`.

#include <concepts>
#include <string>

#include "Tavrine/data/RecordFields.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

// A record a provider reads and writes: comparable, serializable, stored,
// with the modification date that delta reads compare.
template <class T>
concept ProviderRecord = std::equality_comparable<T> && DocumentSerializable<T> && FirestoreModel<T> &&
                         requires(const T& t) {
                           { t.modifiedDate } -> std::convertible_to<platform::docdb::Timestamp>;
                         };

// A view model backed by a stored record: converts into it for writes and
// makes its soft-deleted copy (isDeleted, modification date now, editor).
template <class T>
concept ViewModel3 = std::equality_comparable<T> && ProviderRecord<typename T::BackingDbModel> &&
                     requires(const T& t, const std::string& userId) {
                       { t.id } -> std::convertible_to<std::string>;
                       { t.isDeleted } -> std::convertible_to<bool>;
                       { t.toDbModel() } -> std::convertible_to<typename T::BackingDbModel>;
                       { t.markedDeleted(userId) } -> std::convertible_to<T>;
                     };

}  // namespace tavrine
