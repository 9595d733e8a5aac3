#pragma once
// Delimited text into rows of fields, with the usual quoting: a field that
// starts with the quoting character runs to the next lone quoting
// character, a doubled one standing for itself. No trimming.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct CsvReaderConfiguration {
  std::string fieldDelimiter = ",";
  std::string rowDelimiter = "\n";
  char32_t quote = U'"';
  bool hasHeader = false;
};

struct CsvReadResult {
  std::vector<std::vector<std::string>> rows;  // the header excluded
  std::string error;                          // set when the input is refused
};

CsvReadResult readCsv(std::string_view text, const CsvReaderConfiguration& configuration);

}  // namespace tavrine
