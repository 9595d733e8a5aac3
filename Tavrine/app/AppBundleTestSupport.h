/*
 * Gives code that takes an AppBundleLoader a bundle whose only content is the short version a test
 * picks.
 */
#pragma once
// A bundle loader for tests: no resources, no plug-in, and the version given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/app/AppBundleLoader.h"

namespace tavrine::test {

class FixedVersionLoader : public AppBundleLoader {
 public:
  // Passing std::nullopt plays a bundle that has no version at all.
  explicit FixedVersionLoader(std::optional<std::string> v) : version_(std::move(v)) {}
  const ProgramBundle& bundle() const override { return bundle_; }
  // The key is ignored, so a version asked for by key is not found even when shortVersion() has
  // one.
  std::optional<std::string> infoValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> shortVersion() const override { return version_; }
  std::optional<std::string> buildVersion() const override { return std::nullopt; }
  std::optional<std::filesystem::path> resourcePath(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
  std::optional<std::string> resourceText(const std::string&, const std::string&,
                                          const std::optional<std::string>&) const override {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> resourceData(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
  void loadVondrelashireBundle() override {}

 private:
  // Stays default-constructed, as loading does nothing; bundle() hands out a reference to it,
  // valid only while this loader lives.
  ProgramBundle bundle_;
  std::optional<std::string> version_;
};

}  // namespace tavrine::test
