#pragma once
// The rows of the first worksheet of an XLSX workbook, each row its stored
// cells' texts in order (cells the sheet does not store are not there).

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct XlsxSheet {
  XlsxSheet() = default;
  XlsxSheet(XlsxSheet&&) = default;
  XlsxSheet& operator=(XlsxSheet&&) = default;
  XlsxSheet(const XlsxSheet&) = delete;  // a copy's views would still point into this one's texts

  // Views into `texts`: a cell that refers to a shared string is no copy of it.
  std::vector<std::vector<std::optional<std::string_view>>> rows;  // none: a cell without text
  std::deque<std::string> texts;
};

struct XlsxReadResult {
  enum class Outcome { sheet, noSharedStrings, noSheet, error };
  Outcome outcome = Outcome::error;
  XlsxSheet sheet;
  std::string error;
};

// Each part read from the archive is capped at this many bytes once inflated.
constexpr std::size_t kXlsxPartLimit = 52'428'800;
// And the text of all cells, counted as often as cells refer to it.
constexpr std::size_t kXlsxTextLimit = 104'857'600;

XlsxReadResult readFirstXlsxSheet(std::string_view bytes);

}  // namespace tavrine
