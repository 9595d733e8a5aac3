#pragma once
// Splits a display name from an identity provider into given and family
// name: one word is the given name, two are one each, three give two words
// to the given name, more give the last two to the family name. "--" stands
// for a missing part. Stateless; safe from any thread.

#include <optional>
#include <string>
#include <utility>

namespace tavrine {

class PersonNameParser {
 public:
  virtual ~PersonNameParser() = default;
  // (given name, family name)
  virtual std::pair<std::string, std::string> parse(const std::optional<std::string>& fullName) const = 0;
};

class PersonNameParserImpl : public PersonNameParser {
 public:
  std::pair<std::string, std::string> parse(const std::optional<std::string>& fullName) const override;
};

}  // namespace tavrine
