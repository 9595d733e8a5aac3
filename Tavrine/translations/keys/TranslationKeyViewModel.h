#pragma once
// One translation key in memory: name, base phrase, description, values per
// language and plural form, the project records it is assigned to,
// screenshots, limits, bucket, custom attributes and audit fields. The
// shared key type; an immutable value, every change is a copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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
  std::vector<PlatformViewModel> platforms;
  std::vector<ScreenshotViewModel> screenshots;
  std::vector<TagViewModel> tags;
  std::int64_t charLimit = 0;
  std::vector<FeatureViewModel> features;
  std::vector<MilestoneViewModel> milestones;
  std::int64_t bucket = 0;
  std::map<std::string, std::string> customAttributes;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  InternedText createdBy;
  InternedText modifiedBy;
  std::vector<Warning> warnings;
  // The flags together after the last member: a project holds every key, and
  // each flag placed alone would take eight bytes.
  CapitalizationOption capitalizationPreference = CapitalizationOption::original;
  bool isPlural = false;
  bool areScreenshotsLoaded = false;
  bool hasScreenshots = false;
  bool isDeleted = false;

  // The custom attribute naming the string table of the key.
  static constexpr std::string_view tableNameAttributeKey = "table_name";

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
