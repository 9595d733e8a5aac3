/*
 * Lists the languages that may be picked, filters them by search text and keeps the chosen set.
 * The lists, the chosen and claimed sets and the search flag are read and written in UI scheduler
 * tasks, while sorting and matching run on the generic scheduler over copies. Loading and search
 * therefore both go to the UI scheduler for a copy, back to the generic one to build, and through
 * publish to the UI again. setInitialSelection has to come before loading, because its purpose,
 * sets and exclude flag decide which languages are listed.
 */
#include "Tavrine/pickers/adapters/LanguageSelectionAdapter.h"

#include <algorithm>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace {

LanguageSelectionViewModel plainLanguageRow(const KnownLanguage& language, bool selected) {
  return {language, selected, false, plainStyledText(language.localizedNameCountryAndIdentifier), true};
}

std::string lowered(const std::string& text) {
  std::string out = text;
  // The cast matters: tolower is undefined for negative values, which bytes above 127 become where
  // char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool operator==(const LanguageSelectionViewModel& a, const LanguageSelectionViewModel& b) {
  return a.language == b.language && a.isSelected == b.isSelected &&
         a.shouldShowCellSeparator == b.shouldShowCellSeparator &&
         sameStyledText(a.highlightedText, b.highlightedText) && a.allowsSelection == b.allowsSelection;
}

LanguageSelectionAdapter::LanguageSelectionAdapter(std::shared_ptr<const LanguageProvider> languageProvider,
                                                   std::shared_ptr<const TextHighlighter> textHighlighter,
                                                   platform::rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                                   platform::rx::SchedulerPtr uiScheduler)
    : languageProvider(std::move(languageProvider)),
      textHighlighter(std::move(textHighlighter)),
      genericScheduler(std::move(genericScheduler)),
      userSettingsProvider(std::move(userSettingsProvider)),
      uiScheduler(std::move(uiScheduler)) {}

void LanguageSelectionAdapter::setInitialSelection(LanguageSelectionPurpose purpose,
                                                   const std::unordered_set<KnownLanguage>& languages, bool exclude,
                                                   std::optional<LanguagePickerRequester> requester) {
  // The flag decides what the given languages mean: the current choice when false, languages
  // already taken when true. In the second case the chosen set is replaced only for a file-import
  // requester that brings its own language, and is otherwise left as it was.
  shouldExcludePreviouslyClaimedLanguages = exclude;
  if (!exclude) {
    formSelectedLanguages = languages;
  } else {
    formPreviouslyClaimedLanguages = languages;
    if (requester && requester->isImportFile && requester->selectedLanguage)
      formSelectedLanguages = {*requester->selectedLanguage};
  }
  languageSelectionPurpose = purpose;
  // The requester is moved last because the exclude branch above still reads it.
  languageSelectionRequester = std::move(requester);
}

void LanguageSelectionAdapter::loadData() {
  std::weak_ptr<LanguageSelectionAdapter> weak = weak_from_this();
  userSettingsProvider->selectedProject()
      .observeOn(genericScheduler)
      .subscribe([weak](const ProjectViewModel& project) {
        // Each step locks the weak pointer afresh, so an adapter released between two steps ends
        // the chain quietly instead of being kept alive by it.
        auto self = weak.lock();
        if (!self) return;
        // The chosen set belongs to the UI thread: take a copy there, build here.
        self->uiScheduler->schedule([weak, project] {
          auto s = weak.lock();
          if (!s) return;
          // These copies are taken when a project arrives, not when loadData is called, so
          // selections made in between are included.
          auto claimed = s->formPreviouslyClaimedLanguages;
          auto selected = s->formSelectedLanguages;
          const auto purpose = s->languageSelectionPurpose;
          const bool exclude = s->shouldExcludePreviouslyClaimedLanguages;
          s->genericScheduler->schedule([weak, project, claimed, selected, purpose, exclude] {
            if (auto a = weak.lock()) a->buildLanguageList(project, claimed, selected, purpose, exclude);
          });
        });
      })
      .disposed(disposeBag);
}

void LanguageSelectionAdapter::buildLanguageList(const ProjectViewModel& project,
                                                 std::unordered_set<KnownLanguage> claimed,
                                                 std::unordered_set<KnownLanguage> selected,
                                                 LanguageSelectionPurpose purpose, bool exclude) {
  std::vector<KnownLanguage> candidates;
  // A file import offers only the project's own languages, and already chosen ones stay listed and
  // marked unless they are claimed.
  if (purpose == LanguageSelectionPurpose::fileImport) {
    candidates.push_back(project.baseLanguage);
    candidates.insert(candidates.end(), project.additionalLanguages.begin(), project.additionalLanguages.end());
    if (exclude) std::erase_if(candidates, [&](const KnownLanguage& l) { return claimed.contains(l); });
  } else {
    for (const auto& [id, language] : languageProvider->supportedLanguages()) {
      // Exactly one set filters here. With en, fr and de supported, fr chosen and de claimed,
      // excluding lists en and fr, while not excluding lists de and en.
      if (exclude ? claimed.contains(language) : selected.contains(language)) continue;
      candidates.push_back(language);
    }
  }
  // The order follows the locale identifier without regard to case, not the name shown in the row.
  std::stable_sort(candidates.begin(), candidates.end(), [](const KnownLanguage& a, const KnownLanguage& b) {
    return lowered(a.localeId) < lowered(b.localeId);
  });
  Lists lists;
  for (const auto& l : candidates) lists.rows.push_back(plainLanguageRow(l, selected.contains(l)));
  lists.full = std::move(candidates);
  // A load replaces both lists but leaves isInSearchMode as it is; publish then ignores
  // searchMode.
  lists.keepSearchMode = true;
  publish(std::move(lists));
}

// Called on the generic scheduler with the debounced search text.
void LanguageSelectionAdapter::applyWithSearchQuery(const std::string& text) {
  std::weak_ptr<LanguageSelectionAdapter> weak = weak_from_this();
  // The full list belongs to the UI thread; search a copy taken there.
  uiScheduler->schedule([weak, text] {
    auto self = weak.lock();
    if (!self) return;
    auto full = self->fullLanguageList;
    self->genericScheduler->schedule([weak, text, full] {
      auto s = weak.lock();
      if (!s) return;
      Lists lists;
      // publish overwrites the full list every time, so a search must hand it back whole;
      // otherwise the next search would have nothing to look through.
      lists.full = full;
      const std::string trimmed = trimSpacesAndTabs(text);
      if (trimmed.empty()) {
        // The false is only a placeholder, as viewModelAtIndexPath sets the mark from the chosen
        // set when the row is read.
        for (const auto& l : full) lists.rows.push_back(plainLanguageRow(l, false));
      } else {
        lists.searchMode = true;
        const auto words = splitIntoWords(trimmed);
        QStringList terms;
        for (const auto& w : words) terms << QString::fromStdString(w);
        for (const auto& l : full) {
          const auto& name = l.localizedNameCountryAndIdentifier;
          // Every word must occur in the name, in any order: "bra por" keeps a name holding both
          // "Portuguese" and "Brazil", and drops one holding only "Portuguese".
          if (!std::all_of(words.begin(), words.end(),
                           [&](const std::string& w) { return localizedCaseInsensitiveContains(name, w); }))
            continue;
          lists.rows.push_back({l, false, false, s->textHighlighter->highlight(QString::fromStdString(name), terms), true});
        }
      }
      s->publish(std::move(lists));
    });
  });
}

void LanguageSelectionAdapter::publish(Lists lists) {
  std::weak_ptr<LanguageSelectionAdapter> weak = weak_from_this();
  auto shared = std::make_shared<Lists>(std::move(lists));
  uiScheduler->schedule([weak, shared] {
    auto self = weak.lock();
    if (!self) return;
    // Both lists and the flag change within one task before the reload signal, so a listener does
    // not see a new list beside an old one.
    self->fullLanguageList = std::move(shared->full);
    self->filteredLanguageList = std::move(shared->rows);
    if (!shared->keepSearchMode) self->isInSearchMode = shared->searchMode;
    self->shouldReloadTable.accept(true);
  });
}

LanguageSelectionViewModel LanguageSelectionAdapter::viewModelAtIndexPath(platform::ui::IndexPath path) const {
  // Works on a copy, so a changed selection shows on the next read without rebuilding the list. An
  // index past the end throws.
  auto row = filteredLanguageList.at(static_cast<std::size_t>(path.item));
  row.isSelected = formSelectedLanguages.contains(row.language);
  row.shouldShowCellSeparator = false;
  row.allowsSelection = true;
  return row;
}

std::vector<KnownLanguage> LanguageSelectionAdapter::selectedLanguagesArray() const {
  // The set is unordered, so callers cannot rely on the order of the result.
  return {formSelectedLanguages.begin(), formSelectedLanguages.end()};
}

LangSelectionPayload LanguageSelectionAdapter::payload() const {
  LangSelectionPayload p;
  p.data = selectedLanguagesArray();
  p.purpose = languageSelectionPurpose;
  // Without a requester the field keeps its default.
  if (languageSelectionRequester) p.requester = languageSelectionRequester->id;
  return p;
}

int LanguageSelectionAdapter::rowHeight() { return scaledPoints(40); }

void LanguageSelectionAdapter::didSelectLanguage(const KnownLanguage& language) {
  // Project languages gather any number of choices and send no signal; the other purposes hold one
  // choice and finish at once.
  if (languageSelectionPurpose == LanguageSelectionPurpose::projectLanguages) {
    formSelectedLanguages.insert(language);
    return;
  }
  if (!formSelectedLanguages.empty()) {
    // Copied by value, because clear destroys the element that a reference would point to.
    const KnownLanguage previous = *formSelectedLanguages.begin();
    formSelectedLanguages.clear();
    // Sent while the set is empty, so a listener that reads the selection no longer finds the old
    // language. Choosing the same language again also passes through here and is then inserted
    // once more.
    deselectPreviouslySelectedCell.accept(previous);
  }
  formSelectedLanguages.insert(language);
  // Follows the insert so that a listener calling payload gets the new language.
  languageSelectionCompleted.accept(true);
}

void LanguageSelectionAdapter::didDeselectLanguage(const KnownLanguage& language) {
  // Erasing a language that is not chosen does nothing, and no signal is sent either way.
  formSelectedLanguages.erase(language);
}

}  // namespace tavrine
