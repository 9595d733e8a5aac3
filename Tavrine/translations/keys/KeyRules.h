#pragma once
// Custom-attribute rows of the key editors and the key-name rules.
// Stateless; safe from any thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"

namespace tavrine {

class TextUtils;
struct ProjectViewModel;

// One editable custom-attribute row.
struct CustomAttributesViewModel {
  std::string id;
  std::string key;
  std::string value;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool isRequired = false;
  bool displayOnlyKeyField = false;
  friend bool operator==(const CustomAttributesViewModel&, const CustomAttributesViewModel&) = default;
};

class CustomAttributeConverter {
 public:
  virtual ~CustomAttributeConverter() = default;
  // The attributes plus the project's missing required ones (empty), sorted
  // by name ignoring case, one row each with a new random id.
  virtual std::vector<CustomAttributesViewModel> addMissingRequiredAttributes(
      const std::map<std::string, std::string>& attributes, UserInteractionStatus status,
      const ProjectViewModel& project) const = 0;
  virtual std::vector<std::string> nonBlankAttributeKeys(const std::vector<CustomAttributesViewModel>& rows) const = 0;
  // Two values of one name: the non-blank one, or both joined by " | ".
  virtual std::string mergeAttributeValues(const std::string& first, const std::string& second) const = 0;
};

class CustomAttributeConverterImpl : public CustomAttributeConverter {
 public:
  explicit CustomAttributeConverterImpl(std::shared_ptr<const TextUtils> textUtils);
  std::vector<CustomAttributesViewModel> addMissingRequiredAttributes(const std::map<std::string, std::string>& attributes,
                                                                      UserInteractionStatus status,
                                                                      const ProjectViewModel& project) const override;
  std::vector<std::string> nonBlankAttributeKeys(const std::vector<CustomAttributesViewModel>& rows) const override;
  std::string mergeAttributeValues(const std::string& first, const std::string& second) const override;

 private:
  std::shared_ptr<const TextUtils> textUtils_;
};

enum class KeyNameVerdict { valid, blank, tooLong, containsSlash, onlyDots, reservedName };

// At most this many user-perceived characters in a key name.
inline constexpr std::size_t maxKeyNameCharacters = 256;

class TranslationKeyVerifier {
 public:
  virtual ~TranslationKeyVerifier() = default;
  virtual KeyNameVerdict verifyKeyName(std::string_view name) const = 0;
};

class TranslationKeyVerifierImpl : public TranslationKeyVerifier {
 public:
  KeyNameVerdict verifyKeyName(std::string_view name) const override;
};

// User-perceived characters (grapheme clusters) of a UTF-8 text.
std::size_t graphemeCount(std::string_view text);

}  // namespace tavrine

template <>
struct std::hash<tavrine::CustomAttributesViewModel> {
  std::size_t operator()(const tavrine::CustomAttributesViewModel& row) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, row.id);
    tavrine::hashCombine(h, row.key);
    tavrine::hashCombine(h, row.value);
    tavrine::hashMix(h, static_cast<std::size_t>(row.userInteractionStatus));
    tavrine::hashCombine(h, row.isRequired);
    tavrine::hashCombine(h, row.displayOnlyKeyField);
    return h;
  }
};
