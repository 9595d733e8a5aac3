#pragma once
// The glossary term form: a term's name, description, whether it is translatable
// and, when it is, one translation row per language of the current project. It never
// writes the database: saves (createOrUpdate on entityModificationRelay) and
// deletions (marked deleted, on didIndicateToDeleteEntityRelay) go to the glossary
// list, which stores them.
//
// Threads: the cells call in on the GUI thread, the switch and translation edits
// are applied on the generic scheduler, the project's languages arrive on the network
// scheduler; the form values sit behind one lock. Create with std::make_shared.

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/FieldsFormAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

// One translation row of the term form.
struct StatefulTermTranslation {
  std::string id;
  TermTranslationViewModel translation;
  UiState state;
  friend bool operator==(const StatefulTermTranslation&, const StatefulTermTranslation&) = default;
};

class TermTranslationChangedDelegate {
 public:
  virtual ~TermTranslationChangedDelegate() = default;
  virtual void termTranslationDidChange(const StatefulTermTranslation& row, const std::string& text,
                                        bool heightChanged) = 0;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulTermTranslation> {
  std::size_t operator()(const tavrine::StatefulTermTranslation& t) const noexcept {
    return std::hash<std::string>()(t.id + "|" + t.translation.translation);
  }
};

namespace tavrine {

// What the user typed; the form reads and writes it under its lock.
struct TermFormFields {
  std::string name;
  std::string description;
  bool translatable = false;
  std::vector<StatefulTermTranslation> translations;
};

class CreateTermAdapter : public EntityFormAdapter<TermViewModel, CreateTermSection, TermFormFields>,
                          public EntityNameDelegate,
                          public TextAreaDelegate,
                          public SwitchDelegate,
                          public HeaderInfoDelegate,
                          public TermTranslationChangedDelegate {
 public:
  static constexpr const char* translatableSwitchId = "miSY5rno39nGIAVbqXTu";

  CreateTermAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~CreateTermAdapter() override;

  const platform::rx::PublishRelay<bool> didEnableTranslatable;
  const platform::rx::PublishRelay<std::tuple<StatefulTermTranslation, std::string, bool>> updateTranslationRelay;

  // ---- the form values (locked)
  std::string formTermName() const;
  std::string formTermDescription() const;
  bool formTranslatable() const;
  std::vector<StatefulTermTranslation> formTermTranslations() const;

  void showTerm(const std::optional<TermViewModel>& term, bool reload);
  TermViewModel buildTerm(bool isDeleted);
  std::vector<StatefulTermTranslation> makeTranslationRows(const std::vector<TermTranslationViewModel>& stored,
                                                           const ProjectViewModel& project);
  std::vector<StatefulTermTranslation> completeTranslations(const std::vector<StatefulTermTranslation>& rows,
                                                            const ProjectViewModel& project);
  void applyTranslatable(bool on);
  void applyTranslationEdit(const StatefulTermTranslation& row, const std::string& text, bool heightChanged);

  // ---- the form framework
  EntityType entityType() const override { return EntityType::term; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateTermSection::saveTerm), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreateTermSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void setDefaultValues() override;
  TermViewModel buildEntity(bool isDeleted) override { return buildTerm(isDeleted); }

  // ---- the cells
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didChangeText(const std::string& text, bool heightChanged) override;
  void didToggleSwitch(bool isOn, const SwitchViewModel& viewModel) override;
  void didRequestLearnMore(const SwitchViewModel& viewModel) override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) override;
  void didTapOnSectionButton(int) override {}
  void termTranslationDidChange(const StatefulTermTranslation& row, const std::string& text,
                                bool heightChanged) override;

 private:
  using Fields = TermFormFields;
  UiState rowState() const;
  std::shared_ptr<CreateTermAdapter> self();
};

}  // namespace tavrine
