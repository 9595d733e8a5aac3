#pragma once
// The one-time value that binds an Apple sign-in request to its answer, and
// the SHA-256 digest that goes into the request. Stateless; safe from any
// thread.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrine {

// The failure of the random source, in the form the sign-in screen reports:
// a domain, a code and a map of texts.
class NonceError : public std::runtime_error {
 public:
  NonceError(std::string domain, int code, std::map<std::string, std::string> userInfo);
  const std::string& domain() const { return domain_; }
  int code() const { return code_; }
  const std::map<std::string, std::string>& userInfo() const { return userInfo_; }

 private:
  std::string domain_;
  int code_;
  std::map<std::string, std::string> userInfo_;
};

class NonceProvider {
 public:
  virtual ~NonceProvider() = default;
  // `length` (at least 1) characters of the nonce alphabet; throws NonceError.
  virtual std::string randomNonceString(int length) const = 0;
};

class NonceProviderImpl : public NonceProvider {
 public:
  // Fills the buffer; returns 0, or a failure status.
  using RandomSource = std::function<int(std::span<std::uint8_t>)>;
  static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";

  explicit NonceProviderImpl(RandomSource randomSource = systemRandom());
  std::string randomNonceString(int length) const override;

  // The operating system's secure generator (getrandom); its status is the
  // error number when it fails.
  static RandomSource systemRandom();

 private:
  RandomSource randomSource_;
};

class ShaHasher {
 public:
  virtual ~ShaHasher() = default;
  // SHA-256 of the text's UTF-8 bytes, 64 lower-case hexadecimal digits.
  virtual std::string sha256Hex(std::string_view text) const = 0;
};

class ShaHasherImpl : public ShaHasher {
 public:
  std::string sha256Hex(std::string_view text) const override;
};

}  // namespace tavrine
