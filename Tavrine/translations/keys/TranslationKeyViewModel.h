#pragma once
// One translation key in memory: name, base phrase, description, values per
// language and plural form, the project records it is assigned to,
// screenshots, limits, bucket, custom attributes and audit fields. The
// shared key type; an immutable value, every change is a copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/InternedText.h"
#include "Tavrine/translations/keys/KeySnapshot.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/translations/keys/TranslationValueMap.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct TranslationKeyDbModel;

// A display warning of a key.
enum class Warning { requiresTranslation, partOfTask, pendingTranslationOrder };

// The lists of a key. Most keys have none of them, so a key keeps them apart,
// behind one pointer that stays null while all are empty.
struct TranslationKeyLists {
  std::vector<PlatformViewModel> platforms;
  std::vector<ScreenshotViewModel> screenshots;
  std::vector<TagViewModel> tags;
  std::vector<FeatureViewModel> features;
  std::vector<MilestoneViewModel> milestones;
  std::map<std::string, std::string> customAttributes;
  std::vector<Warning> warnings;

  bool empty() const {
    return platforms.empty() && screenshots.empty() && tags.empty() && features.empty() && milestones.empty() &&
           customAttributes.empty() && warnings.empty();
  }
  friend bool operator==(const TranslationKeyLists&, const TranslationKeyLists&) = default;
};

// The lists held by value: copied with the key, and no lists equal to all
// lists empty.
class TranslationKeyListsBox {
 public:
  TranslationKeyListsBox() = default;
  TranslationKeyListsBox(const TranslationKeyListsBox& other)
      : lists_(other.lists_ ? std::make_unique<TranslationKeyLists>(*other.lists_) : nullptr) {}
  TranslationKeyListsBox(TranslationKeyListsBox&&) noexcept = default;
  TranslationKeyListsBox& operator=(const TranslationKeyListsBox& other) {
    if (this != &other) lists_ = other.lists_ ? std::make_unique<TranslationKeyLists>(*other.lists_) : nullptr;
    return *this;
  }
  TranslationKeyListsBox& operator=(TranslationKeyListsBox&&) noexcept = default;

  const TranslationKeyLists& get() const { return lists_ ? *lists_ : none(); }
  TranslationKeyLists& edit() {
    if (!lists_) lists_ = std::make_unique<TranslationKeyLists>();
    return *lists_;
  }
  // Sets one list; an empty one set on a key with no lists allocates nothing.
  template <class List>
  void set(List TranslationKeyLists::*member, List value) {
    if (value.empty() && !lists_) return;
    edit().*member = std::move(value);
    if (lists_->empty()) lists_.reset();
  }
  bool allocated() const { return lists_ != nullptr; }

  friend bool operator==(const TranslationKeyListsBox& a, const TranslationKeyListsBox& b) {
    return a.lists_ == b.lists_ || a.get() == b.get();
  }

 private:
  static const TranslationKeyLists& none();
  std::unique_ptr<TranslationKeyLists> lists_;
};

struct TranslationKeyViewModel {
  std::string id;
  // The project's and the authors' ids are few and repeat from key to key:
  // kept once in the process.
  InternedText projectId;
  AttributedText key;
  std::string secondaryId;
  AttributedText basePhrase;
  TranslationValueMap translationValues;
  AttributedText description;
  std::int64_t charLimit = 0;
  std::int64_t bucket = 0;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  InternedText createdBy;
  InternedText modifiedBy;
  // Platforms, screenshots, tags, features, milestones, custom attributes
  // and warnings: read and set through the accessors below.
  TranslationKeyListsBox lists;
  // The flags together after the last member: a project holds every key, and
  // each flag placed alone would take eight bytes.
  CapitalizationOption capitalizationPreference = CapitalizationOption::original;
  bool isPlural = false;
  bool areScreenshotsLoaded = false;
  bool hasScreenshots = false;
  bool isDeleted = false;

  // The custom attribute naming the string table of the key.
  static constexpr std::string_view tableNameAttributeKey = "table_name";

  const std::vector<PlatformViewModel>& platforms() const { return lists.get().platforms; }
  const std::vector<ScreenshotViewModel>& screenshots() const { return lists.get().screenshots; }
  const std::vector<TagViewModel>& tags() const { return lists.get().tags; }
  const std::vector<FeatureViewModel>& features() const { return lists.get().features; }
  const std::vector<MilestoneViewModel>& milestones() const { return lists.get().milestones; }
  const std::map<std::string, std::string>& customAttributes() const { return lists.get().customAttributes; }
  const std::vector<Warning>& warnings() const { return lists.get().warnings; }

  void setPlatforms(std::vector<PlatformViewModel> v) { lists.set(&TranslationKeyLists::platforms, std::move(v)); }
  void setScreenshots(std::vector<ScreenshotViewModel> v) {
    lists.set(&TranslationKeyLists::screenshots, std::move(v));
  }
  void setTags(std::vector<TagViewModel> v) { lists.set(&TranslationKeyLists::tags, std::move(v)); }
  void setFeatures(std::vector<FeatureViewModel> v) { lists.set(&TranslationKeyLists::features, std::move(v)); }
  void setMilestones(std::vector<MilestoneViewModel> v) { lists.set(&TranslationKeyLists::milestones, std::move(v)); }
  void setCustomAttributes(std::map<std::string, std::string> v) {
    lists.set(&TranslationKeyLists::customAttributes, std::move(v));
  }
  void setWarnings(std::vector<Warning> v) { lists.set(&TranslationKeyLists::warnings, std::move(v)); }

  // In-place edits; they give the key its lists if it had none.
  std::vector<PlatformViewModel>& mutablePlatforms() { return lists.edit().platforms; }
  std::vector<ScreenshotViewModel>& mutableScreenshots() { return lists.edit().screenshots; }
  std::vector<TagViewModel>& mutableTags() { return lists.edit().tags; }
  std::vector<FeatureViewModel>& mutableFeatures() { return lists.edit().features; }
  std::vector<MilestoneViewModel>& mutableMilestones() { return lists.edit().milestones; }
  std::map<std::string, std::string>& mutableCustomAttributes() { return lists.edit().customAttributes; }
  std::vector<Warning>& mutableWarnings() { return lists.edit().warnings; }

  // The blank key of the create-key editor: random bucket, both dates now,
  // both authors the placeholder author.
  static TranslationKeyViewModel makeEmpty();

  // The plain text of the key's singular value in `language`, or "".
  std::string baseValueText(const KnownLanguage& language) const;
  // Some value is held by an order or a task (an empty id counts as held).
  bool isHeldByOrderOrTask() const;
  bool isEmpty() const { return id.empty() && projectId.empty(); }
  TranslationKeyDbModel toDbModel() const;
  KeySnapshot orderKeySnapshot(const KnownLanguage& language) const;

  TranslationKeyViewModel withHighlightedTexts(AttributedText highlightedKey, AttributedText highlightedBasePhrase) const;
  TranslationKeyViewModel withScreenshots(std::vector<ScreenshotViewModel> list) const;
  TranslationKeyViewModel withTranslationValues(TranslationValueMap values,
                                                platform::docdb::Timestamp modified) const;
  TranslationKeyViewModel withSecondaryId(std::string id) const;
  TranslationKeyViewModel markedDeleted(const std::string& userId) const;

  // Defaulted below, not here: a constructor defaulted where it is declared
  // makes a made-empty key (a load's array makes one in each place) be
  // zeroed over all its bytes before its members are set.
  TranslationKeyViewModel();
  // Defined once in the .cpp rather than in every unit that copies one.
  TranslationKeyViewModel(const TranslationKeyViewModel&);
  TranslationKeyViewModel(TranslationKeyViewModel&&) noexcept;
  TranslationKeyViewModel& operator=(const TranslationKeyViewModel&);
  TranslationKeyViewModel& operator=(TranslationKeyViewModel&&) noexcept;
  ~TranslationKeyViewModel();

  friend bool operator==(const TranslationKeyViewModel&, const TranslationKeyViewModel&);
};

inline TranslationKeyViewModel::TranslationKeyViewModel() = default;

}  // namespace tavrine

// Compiled once, in TranslationKeyViewModel.cpp.
extern template class std::vector<tavrine::TranslationKeyViewModel>;

template <>
struct std::hash<tavrine::TranslationKeyViewModel> {
  std::size_t operator()(const tavrine::TranslationKeyViewModel& k) const;
};

// The stream classes of these values are compiled once, in KeyStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::TranslationKeyViewModel, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::TranslationKeyViewModel>, extern)
