/*
 * Splits delimited text into rows in one forward pass. Each turn of the loop takes a whole quoted
 * field, a delimiter or one byte of plain text; fields gather in a row and rows in the result. A
 * refused input leaves an error and no rows, so a caller does not see a partial table.
 */
#include "Tavrine/import/formats/CsvReader.h"

#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {
namespace {


}  // namespace

CsvReadResult readCsv(std::string_view text, const CsvReaderConfiguration& configuration) {
  CsvReadResult result;
  std::string quote;
  appendUtf8(quote, configuration.quote);
  // An empty delimiter would match at every offset without moving on, so the defaults step in.
  const std::string& delimiter = configuration.fieldDelimiter.empty() ? std::string(",") : configuration.fieldDelimiter;
  const std::string& rowDelimiter = configuration.rowDelimiter.empty() ? std::string("\n") : configuration.rowDelimiter;
  const auto at = [&](std::size_t i, const std::string& token) { return text.compare(i, token.size(), token) == 0; };

  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  bool fieldStarted = false;
  const auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    result.rows.push_back(std::move(row));
    row.clear();
    fieldStarted = false;
  };
  while (i < text.size()) {
    // Quoting counts only at the start of a field: ab"c keeps its quote as text.
    if (!fieldStarted && at(i, quote)) {
      // A quoted field.
      i += quote.size();
      while (true) {
        if (i >= text.size()) {
          result.error = "a quoted field is not closed";
          result.rows.clear();
          return result;
        }
        if (at(i, quote)) {
          if (at(i + quote.size(), quote)) {
            field += quote;
            i += 2 * quote.size();
            continue;
          }
          i += quote.size();
          break;
        }
        field += text[i++];
      }
      // Marks even an empty quoted field as begun, so that "" at the end of the text still gives a
      // row.
      fieldStarted = true;
      if (i < text.size() && !at(i, delimiter) && !at(i, rowDelimiter)) {
        result.error = "text after a quoted field at offset " + std::to_string(i);
        result.rows.clear();
        return result;
      }
      continue;
    }
    if (at(i, delimiter)) {
      row.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      i += delimiter.size();
      continue;
    }
    if (at(i, rowDelimiter)) {
      endRow();
      i += rowDelimiter.size();
      continue;
    }
    field += text[i++];
    fieldStarted = true;
  }
  // Text ending in a row delimiter adds no empty row, while "a," ends as two fields, the second
  // empty.
  if (fieldStarted || !row.empty()) endRow();
  if (configuration.hasHeader && !result.rows.empty()) result.rows.erase(result.rows.begin());
  return result;
}

}  // namespace tavrine
