#pragma once
// A key-list sort choice: field and direction.

namespace tavrine {

enum class SortOption { alphabetically, creationDate, modifiedDate };
enum class OrderOption { ascending, descending };

struct SortAndOrder {
  SortOption sort = SortOption::alphabetically;
  OrderOption order = OrderOption::ascending;
  friend bool operator==(const SortAndOrder&, const SortAndOrder&) = default;
};

}  // namespace tavrine
