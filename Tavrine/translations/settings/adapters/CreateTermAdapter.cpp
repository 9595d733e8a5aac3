/*
 * Runs the form for a term: a name, a description, a translatable switch and one translation row
 * for each additional language of the project. The values sit in one Fields record reached through
 * withFields, and the row builders work on a copy of it. Name and description edits write to it
 * directly and revalidate, while the switch and the translation edits travel through relays that
 * bindForm subscribes to, so they have no effect before it has run. buildTerm finally merges the
 * fields with the registered record into the term to be saved or deleted.
 */
#include "Tavrine/translations/settings/adapters/CreateTermAdapter.h"

#include <algorithm>

#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = CreateTermSection;

namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends and leaves inner ones alone.
// For "  ab \n" first is 2 and last is 3, so substr(2, 2) gives "ab".
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Empty or blank text has no first character to keep. Without this return, substr would be
  // called with npos and throw.
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::shared_ptr<CreateTermAdapter> CreateTermAdapter::self() {
  return std::static_pointer_cast<CreateTermAdapter>(shared_from_this());
}

// The lambda returns by value, so the caller gets a copy that later edits do not change. The other
// getters work the same way.
std::string CreateTermAdapter::formTermName() const { return withFields([](Fields& f) { return f.name; }); }
std::string CreateTermAdapter::formTermDescription() const {
  return withFields([](Fields& f) { return f.description; });
}
bool CreateTermAdapter::formTranslatable() const { return withFields([](Fields& f) { return f.translatable; }); }
std::vector<StatefulTermTranslation> CreateTermAdapter::formTermTranslations() const {
  return withFields([](Fields& f) { return f.translations; });
}

// Captures the user's edit permission at the moment of the call. Rows store this state, and
// completeTranslations keeps it for the rows it carries over.
UiState CreateTermAdapter::rowState() const {
  return UiState{false, ViewWorkflow::manageEntity, userInteractionStatusForEntity(), std::nullopt, true};
}

void CreateTermAdapter::setDefaultValues() {
  BaseCreateEntityAdapter::setDefaultValues();
  // Replacing the whole record also drops the translation rows of a term shown earlier.
  withFields([](Fields& f) { f = Fields{}; });
}

void CreateTermAdapter::showTerm(const std::optional<TermViewModel>& term, bool reload) {
  if (!term) {
    setTransactionMode(TransactionMode::create);
    setDefaultValues();
  } else {
    setRegisteredEntity(*term);
    // The rows are built before withFields is entered, so the callback only has to assign and
    // move.
    auto rows = makeTranslationRows(term->translations, currentProject());
    withFields([&](Fields& f) {
      f.name = term->name;
      f.description = term->description;
      f.translatable = term->translatable;
      f.translations = std::move(rows);
    });
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

std::vector<StatefulTermTranslation> CreateTermAdapter::makeTranslationRows(
    const std::vector<TermTranslationViewModel>& stored, const ProjectViewModel& project) {
  // Each stored translation lends its own id to its row, which is how applyTranslationEdit later
  // finds the row again.
  std::vector<StatefulTermTranslation> rows;
  const UiState state = rowState();
  for (const auto& t : stored) rows.push_back(StatefulTermTranslation{t.id, t, state});
  return completeTranslations(rows, project);
}

std::vector<StatefulTermTranslation> CreateTermAdapter::completeTranslations(
    const std::vector<StatefulTermTranslation>& rows, const ProjectViewModel& project) {
  const UiState state = rowState();
  const auto now = platform::docdb::Timestamp::now();
  const std::string userId = signedInUser().id;
  // The project's languages drive the result, not the given rows. With languages fr and de and
  // rows for de and it, de is kept with its text, fr gets a new empty row, it is left out, and the
  // sort returns de, fr.
  std::vector<StatefulTermTranslation> result;
  for (const auto& language : project.additionalLanguages) {
    auto existing = std::find_if(rows.begin(), rows.end(), [&](const StatefulTermTranslation& r) {
      return r.translation.localeId == language.localeId;
    });
    if (existing != rows.end()) {
      result.push_back(*existing);
      continue;
    }
    // The new row has no text yet. buildTerm skips empty translations, so a language nobody fills
    // in is not saved.
    TermTranslationViewModel t;
    t.id = entityIdGenerator->newDocumentId();
    t.localeId = language.localeId;
    t.language = language;
    t.creationDate = t.modifiedDate = now;
    t.createdBy = t.modifiedBy = userId;
    result.push_back(StatefulTermTranslation{t.id, t, state});
  }
  // Sorting gives the rows a fixed order by locale id, whatever order the project lists its
  // languages in; equal ids keep that listing order.
  std::stable_sort(result.begin(), result.end(), [](const StatefulTermTranslation& a, const StatefulTermTranslation& b) {
    return a.translation.language.localeId < b.translation.language.localeId;
  });
  return result;
}

void CreateTermAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The subscriptions go into the adapter's own disposeBag, so a strong capture would form a cycle
  // and keep the adapter alive.
  std::weak_ptr<CreateTermAdapter> weak = self();
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) {
        auto s = weak.lock();
        // If the adapter is gone there is no project to ask for; a stream that never emits
        // satisfies the return type without triggering the subscriber.
        if (!s) return rx::Observable<ProjectViewModel>::never();
        return s->userSettingsProvider->selectedProject();
      })
      .observeOn(networkScheduler)
      .subscribe([weak](const ProjectViewModel& project) {
        auto s = weak.lock();
        if (!s) return;
        // The set of rows depends on the project's languages, so each project delivered rebuilds
        // them, starting from the translations of the registered record.
        auto rows = s->makeTranslationRows(s->registeredEntity().translations, project);
        s->withFields([&](Fields& f) { f.translations = std::move(rows); });
        s->reloadView(false);
      })
      .disposed(disposeBag);
  didEnableTranslatable.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool on) {
        if (auto s = weak.lock()) s->applyTranslatable(on);
      })
      .disposed(disposeBag);
  updateTranslationRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::tuple<StatefulTermTranslation, std::string, bool>& edit) {
        if (auto s = weak.lock()) s->applyTranslationEdit(std::get<0>(edit), std::get<1>(edit), std::get<2>(edit));
      })
      .disposed(disposeBag);
}

void CreateTermAdapter::applyTranslatable(bool on) {
  std::vector<StatefulTermTranslation> rows = formTermTranslations();
  // Only switching on adds missing languages. Switching off keeps the rows in the fields, so text
  // typed earlier is back when the switch is turned on again; until then items hides them and
  // buildTerm leaves them out.
  if (on) rows = completeTranslations(rows, currentProject());
  withFields([&](Fields& f) {
    f.translatable = on;
    f.translations = std::move(rows);
  });
  reloadView(true);
}

void CreateTermAdapter::applyTranslationEdit(const StatefulTermTranslation& row, const std::string& text,
                                             bool heightChanged) {
  const std::string userId = signedInUser().id;
  withFields([&](Fields& f) {
    for (auto& r : f.translations) {
      // Rows are matched by id and only the text is taken from the edit, so a stale copy of the
      // row cannot overwrite other values. An id that is no longer present changes nothing.
      if (r.id != row.id) continue;
      r.translation.translation = text;
      r.translation.modifiedDate = platform::docdb::Timestamp::now();
      r.translation.modifiedBy = userId;
    }
  });
  // A new layout is requested only when the text changed the row's height, not for each keystroke.
  if (heightChanged) requestLayoutRelay.accept(rx::Unit{});
}

// ---- rows

std::vector<platform::ui::AnyHashable> CreateTermAdapter::items(Section section) {
  const bool canEdit = canUserEditEntity();
  const UserInteractionStatus status = userInteractionStatusForEntity();
  const bool updating = transactionMode() == TransactionMode::update;
  // Taking one copy up front means the section is built from a single state of the form, even if
  // an edit arrives meanwhile.
  const Fields f = withFields([](Fields& fields) { return fields; });
  switch (section) {
    case Section::termId:
      if (!updating) return {};
      return {AnyHashable(entityIdRow(registeredEntity().id))};
    case Section::termName:
      return {AnyHashable(EntityNameViewModel{f.name, localized("term_name"), TextFieldPurpose::name, status})};
    case Section::termDescriptionHeader: {
      HeaderWithTitleViewModel header;
      header.titleText = localized("term_description");
      header.infoButtonText = localized("term_description_info");
      header.shouldShowCellSeparator = false;
      header.referencingSection = -1;
      return {AnyHashable(header)};
    }
    case Section::termDescription: {
      TextEntryViewModel text;
      text.text = f.description;
      text.placeholder = localized("term_description");
      text.userInteractionEnabled = status == UserInteractionStatus::interactionEnabled;
      return {AnyHashable(text)};
    }
    case Section::translatable:
      return {AnyHashable(SwitchViewModel{translatableSwitchId, localized("translatable"), f.translatable,
                                          localized("translatable_description"), status})};
    case Section::separator:
      return {AnyHashable(SeparatorAlignment::verticalCenter)};
    case Section::translations: {
      // Hidden rows are not lost: they stay in the fields while the switch is off.
      if (!f.translatable) return {};
      std::vector<AnyHashable> rows;
      for (const auto& r : f.translations) rows.emplace_back(r);
      return rows;
    }
    case Section::saveTerm:
      if (!canEdit || runningInMac) return {};
      // The save row carries the current validity as part of its item, which is why validateForm
      // refreshes this section.
      return {AnyHashable(saveRow(validFormRelay().value()))};
    case Section::deleteTerm:
      // A term being created has nothing to delete yet, so the row needs update mode as well as
      // edit rights.
      if (!updating || !canEdit || runningInMac) return {};
      return {AnyHashable(EntityDeleteViewModel::standard())};
  }
  return {};
}

std::string CreateTermAdapter::reuseIdentifier(IndexPath path) const {
  // These names must stay in step with the item types that items returns for the same section,
  // since the cell chosen here is the one that receives the item.
  switch (static_cast<Section>(path.section)) {
    case Section::termId: return "EntityIdCCell";
    case Section::termName: return "EntityNameCCell";
    case Section::termDescriptionHeader: return "HeaderCCell";
    case Section::termDescription: return "EditableTextAreaCell";
    case Section::translatable: return "SwitchCell";
    case Section::separator: return "SeparatorCCell";
    case Section::translations: return "TermTranslationCell";
    case Section::saveTerm: return "EntitySaveCCell";
    case Section::deleteTerm: return "EntityDeleteCCell";
  }
  // Reached when the integer section matches no enumerator, as the cast does not check its range.
  return "EntityNameCCell";
}

// ---- editing

void CreateTermAdapter::validateForm() {
  const Fields f = withFields([](Fields& fields) { return fields; });
  // Translations have no part in validity. The result is published before the refresh because the
  // save row reads it from validFormRelay.
  publishValidity(!f.name.empty() && !f.description.empty());
  refreshSectionItems(Section::saveTerm);
}

void CreateTermAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  // The field is written first, because the refresh and validateForm both read the stored value.
  withFields([&](Fields& f) { f.name = text; });
  refreshSectionItems(Section::termName);
  validateForm();
}

void CreateTermAdapter::didChangeText(const std::string& text, bool heightChanged) {
  withFields([&](Fields& f) { f.description = text; });
  refreshSectionItems(Section::termDescription);
  validateForm();
  if (heightChanged) requestLayoutRelay.accept(rx::Unit{});
}

// Only announces the change; the subscription made in bindForm applies it through
// applyTranslatable.
void CreateTermAdapter::didToggleSwitch(bool isOn, const SwitchViewModel&) { didEnableTranslatable.accept(isOn); }

void CreateTermAdapter::didRequestLearnMore(const SwitchViewModel& viewModel) {
  infoAlert.accept(InfoAlert{localized("translatable"), viewModel.switchFootnote, std::nullopt});
}

void CreateTermAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) {
  // The header's info text is optional, so a header without one opens an alert with an empty
  // message.
  infoAlert.accept(InfoAlert{viewModel.titleText, viewModel.infoButtonText.value_or(""), std::nullopt});
}

void CreateTermAdapter::termTranslationDidChange(const StatefulTermTranslation& row, const std::string& text,
                                                 bool heightChanged) {
  // There is no validateForm call here, unlike for name and description, because translation text
  // does not affect validity.
  updateTranslationRelay.accept({row, text, heightChanged});
  refreshSectionItems(Section::translations);
}

// ---- building and reporting

TermViewModel CreateTermAdapter::buildTerm(bool isDeleted) {
  const auto now = platform::docdb::Timestamp::now();
  const TermViewModel edited = registeredEntity();
  const Fields f = withFields([](Fields& fields) { return fields; });
  const std::string userId = signedInUser().id;
  // The mode decides identity: a new term gets a fresh id, the signed-in user as creator and the
  // current time, while an edited one keeps all three from the registered record.
  const bool creating = transactionMode() == TransactionMode::create;
  TermViewModel t;
  t.id = creating ? entityIdGenerator->newDocumentId() : edited.id;
  t.orgId = currentProject().organizationId;
  t.name = trimmed(f.name);
  t.description = trimmed(f.description);
  // With the switch off the built term has no translations, even though the form still holds the
  // rows.
  if (f.translatable) {
    for (const auto& r : f.translations) {
      if (r.translation.translation.empty()) continue;
      auto translation = r.translation;
      translation.translation = trimmed(translation.translation);
      // Each translation that is kept takes the build's timestamp, the same value as the term's
      // modifiedDate, in place of the time of its last edit.
      translation.modifiedDate = now;
      t.translations.push_back(translation);
    }
  }
  t.translatable = f.translatable;
  t.modifiedDate = now;
  t.creationDate = creating ? now : edited.creationDate;
  t.createdBy = creating ? userId : edited.createdBy;
  t.modifiedBy = userId;
  t.isDeleted = isDeleted;
  return t;
}

CreateTermAdapter::CreateTermAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<PermissionResolver> permissionResolver,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : EntityFormAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
          std::move(userSettingsProvider), std::move(entityIdGenerator)) {}

CreateTermAdapter::~CreateTermAdapter() = default;

}  // namespace tavrine
