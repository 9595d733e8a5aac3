#pragma once
// Display and masked forms of phone numbers. A stored number is the dialing
// code with its "+", "|~|" and the national number as typed. Nothing here
// fails: a number the phone library cannot read is shown as plain text.
// Safe from any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/HashCombine.h"


namespace tavrine {

// One phone verification in progress.
struct PhoneNumberVerificationViewModel {
  std::string dialingCodeWithPrefix;
  std::string phoneNumber;
  std::string verificationId;
  std::string verificationCode;
  std::string presentablePhoneNumber;
  friend bool operator==(const PhoneNumberVerificationViewModel&, const PhoneNumberVerificationViewModel&) = default;
};

class PhoneNumberPresenter {
 public:
  virtual ~PhoneNumberPresenter() = default;
  virtual std::string presentablePhoneNumber(std::string_view storedPhoneNumber) const = 0;
  virtual std::string presentablePhoneNumber(std::string_view dialingCode, std::string_view number) const = 0;
};

// The phone number metadata is loaded on the first number, not when the
// presenter is made (the program makes one at its start).
class PhoneNumberPresenterImpl : public PhoneNumberPresenter {
 public:
  std::string presentablePhoneNumber(std::string_view storedPhoneNumber) const override;
  std::string presentablePhoneNumber(std::string_view dialingCode, std::string_view number) const override;
};

// The number in E.164 form ("+447911123456"), none when it cannot be read;
// look-ups compare numbers in this form.
std::optional<std::string> e164PhoneNumber(std::string_view storedPhoneNumber);
// The stored form with the national significant number ("+44|~|7911123456"
// for "+44|~|07911 123456"); none when it cannot be read.
std::optional<std::string> canonicalStoredPhoneNumber(std::string_view storedPhoneNumber);

class PhoneNumberObfuscator {
 public:
  virtual ~PhoneNumberObfuscator() = default;
  virtual std::string obfuscate(std::string_view storedPhoneNumber) const = 0;
};

class PhoneNumberObfuscatorImpl : public PhoneNumberObfuscator {
 public:
  // The calling code, the first two and the last digit stay visible.
  std::string obfuscate(std::string_view storedPhoneNumber) const override;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PhoneNumberVerificationViewModel> {
  std::size_t operator()(const tavrine::PhoneNumberVerificationViewModel& v) const {
    std::size_t seed = 0;
    for (const std::string* text :
         {&v.dialingCodeWithPrefix, &v.phoneNumber, &v.verificationId, &v.verificationCode, &v.presentablePhoneNumber}) {
      tavrine::hashCombine(seed, *text);
    }
    return seed;
  }
};
