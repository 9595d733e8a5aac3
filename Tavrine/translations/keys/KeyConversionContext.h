#pragma once
// What a key record needs to become a key view model: the language table, the
// file cache, and the project's records by id. One per load of keys; read only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/shared/InternedText.h"

namespace tavrine {

class LanguageProvider;
class FileCacher;

struct KeyConversionContext {
  const LanguageProvider* languageProvider = nullptr;  // required
  const FileCacher* fileCacher = nullptr;
  std::map<std::string, StatusViewModel> statuses;
  std::map<std::string, PlatformViewModel> platforms;
  std::map<std::string, TagViewModel> tags;
  std::map<std::string, FeatureViewModel> features;
  std::map<std::string, MilestoneViewModel> milestones;
  std::vector<TermViewModel> terms;
  std::vector<ScreenshotViewModel> screenshots;
  bool areScreenshotsLoaded = false;
  // Keep the language table and file cache alive while a load uses them.
  std::shared_ptr<const void> languageOwner;
  std::shared_ptr<const void> fileCacherOwner;
};

// The languages of the stored values one reader has met, by the value's place
// in its key: a project's keys mostly list the same languages in the same
// order, so a load looks each place up once instead of once a value. One per
// reading thread, over one language table.
class StoredValueLanguages {
 public:
  explicit StoredValueLanguages(const LanguageProvider& languages) : languages_(&languages) {}
  StoredLocale at(std::size_t place, std::string_view storedLocaleId);
  // The id of the value at `place`, kept once for the process: the same few
  // ids come again at the same places key after key.
  InternedText valueId(std::size_t place, std::string_view storedId);

 private:
  const LanguageProvider* languages_;
  std::vector<StoredLocale> places_;
  std::vector<InternedText> ids_;
};

}  // namespace tavrine
