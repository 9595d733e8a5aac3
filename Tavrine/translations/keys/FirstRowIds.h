#pragma once
// The document ids of a project's first key-list rows in each order the list
// offers, as its last whole load had them: kept in a small file beside the
// local cache so that a list of many keys shows its first screen from a few
// reads by id while every key is still loading. A file that is missing, torn,
// of another project or of another layout reads as nothing. Safe from any
// thread; writes are atomic (a temporary file renamed over the last one).

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/translations/keys/SortAndOrder.h"

namespace tavrine {

struct TranslationKeyViewModel;

struct FirstRowIds {
  static constexpr std::size_t orderCount = 6;
  // Rows kept per order: a tall window's screen and more.
  static constexpr std::size_t rowsKept = 100;

  std::string projectId;
  // By orderSlot, each in the list's order.
  std::array<std::vector<std::string>, orderCount> byOrder;

  static std::size_t orderSlot(SortAndOrder sorting);
  const std::vector<std::string>& ids(SortAndOrder sorting) const { return byOrder[orderSlot(sorting)]; }
  friend bool operator==(const FirstRowIds&, const FirstRowIds&) = default;
};

// The first `rows` ids of `keys` in each order, equal keys in the order given (a list's
// sort is stable over the load's order).
FirstRowIds firstRowIdsOf(std::string projectId, const std::vector<TranslationKeyViewModel>& keys,
                          std::size_t rows = FirstRowIds::rowsKept);

std::string encodedFirstRowIds(const FirstRowIds& rows);
// Nothing unless `bytes` are whole and of this layout.
std::optional<FirstRowIds> decodedFirstRowIds(std::string_view bytes);

// The project's file in `folder`: named from a hash of the id, which the file holds too.
std::filesystem::path firstRowIdsFile(const std::filesystem::path& folder, const std::string& projectId);
// False when it cannot be written (the last file, if any, stays).
bool storeFirstRowIds(const std::filesystem::path& folder, const FirstRowIds& rows);
// The project's ids, or nothing (no file, or one that is not whole or not the project's).
std::optional<FirstRowIds> readFirstRowIds(const std::filesystem::path& folder, const std::string& projectId);

}  // namespace tavrine
