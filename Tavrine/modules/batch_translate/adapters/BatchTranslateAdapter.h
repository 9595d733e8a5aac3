#pragma once
// The logic behind the batch translate screen: loads the project's keys,
// splits the target languages into those the chosen provider can and cannot
// translate, asks for the statistics, builds the rows of the twelve sections,
// keeps the chosen provider and languages, and says whether a job may start.
// Turns the choices into a job request, and carries out a confirmed erase
// itself.
//
// Its own state (keys, languages, selections, statistics) is touched on the
// generic scheduler only; calls from other threads hop onto it. Create with
// std::make_shared.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class BatchStatisticsCalculator;
class ChatGptLanguageConverter;
class DeeplLanguageConverter;
class GoogleLanguageConverter;
class TranslationKeyProvider2;
class TranslationValueWriter;

enum class BatchTranslateSection : int {
  jobScopeTitle = 0,
  jobScope = 1,
  projectLanguagesTitle = 2,
  projectLanguages = 3,
  translationProviderTitle = 4,
  translationProvider = 5,
  untranslatableLanguagesTitle = 6,
  untranslatableLanguages = 7,
  separator = 8,
  bulkTranslateDirections = 9,
  startTranslateButton = 10,
  eraseTranslationsButton = 11,
};

std::optional<BatchTranslateSection> batchTranslateSectionFromRaw(int raw);

template <>
struct ViewSectionTraits<BatchTranslateSection> {
  static constexpr int primarySelectableSection = 3;
  static constexpr int secondarySelectableSection = 5;
  static constexpr std::array<BatchTranslateSection, 12> allCases() {
    std::array<BatchTranslateSection, 12> all{};
    for (int i = 0; i < 12; ++i) all[static_cast<std::size_t>(i)] = static_cast<BatchTranslateSection>(i);
    return all;
  }
  static constexpr int sectionIndex(BatchTranslateSection s) { return static_cast<int>(s); }
  static platform::ui::SectionLayout layout(BatchTranslateSection s);
};

// The project's keys, delivered again after each change.
class ProjectKeysSource {
 public:
  virtual ~ProjectKeysSource() = default;
  virtual platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) = 0;
};

// The key provider as a source of a project's keys.
class KeyProviderKeysSource : public ProjectKeysSource {
 public:
  explicit KeyProviderKeysSource(std::shared_ptr<TranslationKeyProvider2> provider) : provider_(std::move(provider)) {}
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) override;

 private:
  std::shared_ptr<TranslationKeyProvider2> provider_;
};

class BatchTranslateAdapter : public BaseViewAdapter2<DummyDbModel, DummyViewModel, BatchTranslateSection>,
                              public IdentifiableOptionWithNameDelegate,
                              public HeaderInfoDelegate,
                              public EntityTransactionDelegate,
                              public FooterInteractionDelegate {
 public:
  BatchTranslateAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                        std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                        std::shared_ptr<PermissionResolver> permissionResolver,
                        std::shared_ptr<const GoogleLanguageConverter> googleLanguageConverter,
                        std::shared_ptr<const DeeplLanguageConverter> deeplLanguageConverter,
                        std::shared_ptr<const ChatGptLanguageConverter> chatGptLanguageConverter,
                        std::shared_ptr<ProjectKeysSource> translationKeyProvider,
                        std::shared_ptr<BatchStatisticsCalculator> batchStatisticsCalculator,
                        std::shared_ptr<TranslationValueWriter> translationValueWriter,
                        // The placeholder records' provider: the screen keeps no records of its own.
                        std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholderProvider = nullptr);
  // Out of line, so that only the .cpp compiles the generic base.
  ~BatchTranslateAdapter() override;

  const std::shared_ptr<const GoogleLanguageConverter> googleLanguageConverter;
  const std::shared_ptr<const DeeplLanguageConverter> deeplLanguageConverter;
  const std::shared_ptr<const ChatGptLanguageConverter> chatGptLanguageConverter;
  const std::shared_ptr<ProjectKeysSource> translationKeyProvider;
  const std::shared_ptr<BatchStatisticsCalculator> batchStatisticsCalculator;
  const std::shared_ptr<TranslationValueWriter> translationValueWriter;
  const platform::rx::PublishRelay<BatchTranslationRequest> startBulkJobRelay;
  const platform::rx::PublishRelay<std::pair<IdentifiableOptionWithName, bool>> identifiableOptionRelay;

  // Generic-scheduler state.
  std::vector<TranslationKeyViewModel> formAllKeysInProject;
  std::vector<KnownLanguage> translatableLangs;
  std::vector<KnownLanguage> untranslatableLangs;
  std::string reasonForUntranslatableLanguages;
  BatchStatisticsViewModel formBatchStatistics;
  std::int64_t formTotalNumberOfTranslatablePhrases = 0;
  MachineTranslationProvider formTranslationProvider = MachineTranslationProvider::google;
  // The project the keys were loaded for.
  ProjectViewModel formProject;

  void bindRelays();
  EntityType entityType() const override { return EntityType::translationKey; }
  std::vector<AnyHashable> items(BatchTranslateSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;

  void preselectProviderAndLanguages();
  bool splitLanguagesForGoogle();
  bool splitLanguagesForDeepl();
  bool splitLanguagesForChatGpt();
  void changeProvider(const IdentifiableOptionWithName& option, bool isSelected);
  void refreshSectionData(BatchTranslateSection section);
  void showHeaderInfo(const std::optional<std::string>& text);
  // Publishes the request built from the current choices (from any thread).
  void startBulkJob(BatchJobOption option);
  // Empties the request's languages in every key of the request and saves.
  void eraseTranslations(const BatchTranslationRequest& request);

  // The rows' delegates.
  void didSelectOption(const IdentifiableOptionWithName& option) override;
  void didDeselectOption(const IdentifiableOptionWithName& option) override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override { showHeaderInfo(header.infoButtonText); }
  void didTapOnSectionButton(int) override {}
  void didRequestToUpdate() override;
  void didRequestToDelete() override { startBulkJob(BatchJobOption::erase); }
  void didTapOnCallout(const FooterViewModel&) override {}

 private:
  std::weak_ptr<BatchTranslateAdapter> weakSelf();
  void didDeliverKeys(const std::vector<TranslationKeyViewModel>& keys, const ProjectViewModel& project);
  void didCalculate(const BatchStatisticsViewModel& statistics);
  bool splitLanguages(MachineTranslationProvider provider);
  void recountTranslationsToFill();
  void publishValidity();
  bool keysLoaded_ = false;
};

// An option row's value for a provider and for a language.
IdentifiableOptionWithName optionFor(MachineTranslationProvider provider);
IdentifiableOptionWithName optionFor(const KnownLanguage& language);

}  // namespace tavrine
