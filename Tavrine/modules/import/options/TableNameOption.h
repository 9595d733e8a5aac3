#pragma once
// The base name of an exported file: a name, or none (the empty raw value).

#include <cstddef>
#include <functional>
#include <string>

namespace tavrine {

class TableNameOption {
 public:
  TableNameOption() = default;
  // The empty text gives notApplicable, anything else hasTableName.
  explicit TableNameOption(std::string raw) : raw_(std::move(raw)) {}
  static TableNameOption hasTableName(std::string name) { return TableNameOption(std::move(name)); }
  static TableNameOption notApplicable() { return {}; }

  bool isNotApplicable() const { return raw_.empty(); }
  const std::string& rawValue() const { return raw_; }
  std::string id() const { return raw_.empty() ? std::string("w331SWEjKP12H5sOtk56") : "xfXop3XbkS2g6Tv7J7Pa - " + raw_; }

  friend bool operator==(const TableNameOption&, const TableNameOption&) = default;

 private:
  std::string raw_;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TableNameOption> {
  std::size_t operator()(const tavrine::TableNameOption& o) const { return std::hash<std::string>()(o.rawValue()); }
};
