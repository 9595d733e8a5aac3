#pragma once
// The language picker's row model and adapter: the candidates of a purpose (the
// supported languages, or the project's languages for an import file), sorted by
// locale id, searched with highlights, and the chosen set (one language completes
// the base-language and file pickers; the project-languages picker takes any number).
//
// Threads: lists are built on the generic scheduler and handed to the UI scheduler
// (the main thread) before the reload signal; the rows, the search mode and the
// chosen set live there.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/LangSelectionPayload.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/ui/StyledText.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

struct LanguageSelectionViewModel {
  KnownLanguage language;
  bool isSelected = false;
  bool shouldShowCellSeparator = false;
  StyledText highlightedText;
  bool allowsSelection = true;
  friend bool operator==(const LanguageSelectionViewModel& a, const LanguageSelectionViewModel& b);
};

class SingleLanguageSelectionDelegate {
 public:
  virtual ~SingleLanguageSelectionDelegate() = default;
  virtual void didSelectLanguage(const KnownLanguage& language) = 0;
  virtual void didDeselectLanguage(const KnownLanguage& language) = 0;
};

// Who opened the picker: its name for the result, and for an import file the
// file's name and the language it already has.
struct LanguagePickerRequester {
  std::string id;
  std::string fileName;
  std::optional<KnownLanguage> selectedLanguage;
  bool isImportFile = false;
};

class LanguageSelectionAdapter : public BaseNonSpecializedAdapter,
                                 public SingleLanguageSelectionDelegate,
                                 public std::enable_shared_from_this<LanguageSelectionAdapter> {
 public:
  LanguageSelectionAdapter(std::shared_ptr<const LanguageProvider> languageProvider,
                           std::shared_ptr<const TextHighlighter> textHighlighter,
                           platform::rx::SchedulerPtr genericScheduler,
                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                           platform::rx::SchedulerPtr uiScheduler);

  const std::shared_ptr<const LanguageProvider> languageProvider;
  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const platform::rx::SchedulerPtr uiScheduler;

  const platform::rx::PublishRelay<bool> shouldReloadTable;
  const platform::rx::PublishRelay<KnownLanguage> deselectPreviouslySelectedCell;
  const platform::rx::PublishRelay<bool> languageSelectionCompleted;

  // UI scheduler state.
  LanguageSelectionPurpose languageSelectionPurpose = LanguageSelectionPurpose::baseLanguage;
  std::optional<LanguagePickerRequester> languageSelectionRequester;
  bool isInSearchMode = false;
  bool shouldExcludePreviouslyClaimedLanguages = false;
  std::unordered_set<KnownLanguage> formSelectedLanguages;
  std::unordered_set<KnownLanguage> formPreviouslyClaimedLanguages;
  std::vector<KnownLanguage> fullLanguageList;
  std::vector<LanguageSelectionViewModel> filteredLanguageList;

  void setInitialSelection(LanguageSelectionPurpose purpose, const std::unordered_set<KnownLanguage>& languages,
                           bool exclude, std::optional<LanguagePickerRequester> requester);
  void loadData();
  void applyWithSearchQuery(const std::string& text) override;

  int numberOfRows() const { return static_cast<int>(filteredLanguageList.size()); }
  LanguageSelectionViewModel viewModelAtIndexPath(platform::ui::IndexPath path) const;
  std::vector<KnownLanguage> selectedLanguagesArray() const;
  LangSelectionPayload payload() const;
  // 40 points, scaled.
  static int rowHeight();

  void didSelectLanguage(const KnownLanguage& language) override;
  void didDeselectLanguage(const KnownLanguage& language) override;

 private:
  struct Lists {
    std::vector<KnownLanguage> full;
    std::vector<LanguageSelectionViewModel> rows;
    bool searchMode = false;
    bool keepSearchMode = false;
  };
  void buildLanguageList(const ProjectViewModel& project, std::unordered_set<KnownLanguage> claimed,
                         std::unordered_set<KnownLanguage> selected, LanguageSelectionPurpose purpose, bool exclude);
  void publish(Lists lists);
};

}  // namespace tavrine

// Rows of forms are boxed by hash: the language and the flags (the text follows the language).
template <>
struct std::hash<tavrine::LanguageSelectionViewModel> {
  std::size_t operator()(const tavrine::LanguageSelectionViewModel& row) const {
    std::size_t seed = std::hash<tavrine::KnownLanguage>()(row.language);
    seed = seed * 31 + (row.isSelected ? 1 : 0);
    seed = seed * 31 + (row.shouldShowCellSeparator ? 1 : 0);
    return seed * 31 + (row.allowsSelection ? 1 : 0);
  }
};
