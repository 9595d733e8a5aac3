#pragma once
// A person's name as the user's locale writes it. ICU 72 (Debian 12) has no
// person-name formatter yet, so the order is the locale's: family name first
// for Japanese, Chinese, Korean, Hungarian and Vietnamese, given name first
// otherwise. Names written in Han, kana or Hangul run together ("山田太郎");
// others are joined by a space. Safe from any thread.

#include <string>
#include <utility>

namespace tavrine {

// One part alone when the other is empty; "" for neither. `localeId` (ICU form,
// "ja_JP") empty: the process's default locale.
std::string personDisplayName(const std::string& firstName, const std::string& lastName,
                              const std::string& localeId = {});

// The system's person-name formatter: given and family name in the order and
// spacing of `localeId` (empty: the process's default locale).
struct PersonNameComponentsFormatter {
  std::string localeId;
  std::string string(const std::string& givenName, const std::string& familyName) const {
    return personDisplayName(givenName, familyName, localeId);
  }
};

// The application's person-name formatter, which screens and the member
// providers hold and hand on.
class PersonNameFormatter {
 public:
  virtual ~PersonNameFormatter() = default;
  virtual std::string format(const std::string& givenName, const std::string& familyName) const = 0;
};

class PersonNameFormatterImpl final : public PersonNameFormatter {
 public:
  explicit PersonNameFormatterImpl(PersonNameComponentsFormatter formatter = {})
      : personNameComponentsFormatter(std::move(formatter)) {}
  std::string format(const std::string& givenName, const std::string& familyName) const override {
    return personNameComponentsFormatter.string(givenName, familyName);
  }

  const PersonNameComponentsFormatter personNameComponentsFormatter;
};

}  // namespace tavrine
