#pragma once
// The rows of the first worksheet of an XLSX workbook, each row its stored
// cells' texts in order (cells the sheet does not store are not there).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct XlsxSheet {
  std::vector<std::vector<std::optional<std::string>>> rows;  // none: a cell without text
};

struct XlsxReadResult {
  enum class Outcome { sheet, noSharedStrings, noSheet, error };
  Outcome outcome = Outcome::error;
  XlsxSheet sheet;
  std::string error;
};

// Each part read from the archive is capped at this many bytes once inflated.
constexpr std::size_t kXlsxPartLimit = 52'428'800;

XlsxReadResult readFirstXlsxSheet(std::string_view bytes);

}  // namespace tavrine
