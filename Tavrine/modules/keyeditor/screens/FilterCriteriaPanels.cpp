/*
 * Builds the filter editor's criteria panels: a caller supplies `make`, and gets back a closure
 * that produces a configured panel on every call. Control takes one path in all three: build the
 * panel, put it in the filter-creation workflow, restore what the form holds, then attach
 * `report`. The observer comes last, so it is not yet in place while the restore call runs. The
 * form is read only during the call and is not kept by the panel factory.
 */
#include "Tavrine/modules/keyeditor/screens/FilterCriteriaPanels.h"

#include <utility>

#include "platform/ui/AnyHashable.h"

namespace tavrine {

namespace {

// The workflow goes to the adapters before the form's choice is restored.
template <class Panel>
void openForFilterCreation(Panel& panel) {
  panel.workflow = ViewWorkflow::filterCreation;
  panel.applyWorkflowToAdapters();
}

}  // namespace

CreateFilterViewController::CriteriaPanelFactory keyAttributesCriteriaPanel(
    std::function<std::shared_ptr<KeyAttributesViewController>()> make) {
  return [make = std::move(make)](const CreateFilterAdapter& form,
                                  std::function<void(const EntityPayload&)> report) -> std::shared_ptr<BaseViewController> {
    // Calling an empty std::function throws, so `make` is tested first; an empty one and one that
    // returns null both end as a null panel, which the caller has to handle.
    auto panel = make ? make() : nullptr;
    if (!panel) return nullptr;
    openForFilterCreation(*panel);
    panel->keyAttributesAdapter->restoreSelections(form.keyAttributesFiltering);
    panel->keyAttributesSelectionObserver = std::move(report);
    return panel;
  };
}

CreateFilterViewController::CriteriaPanelFactory keyCreationCriteriaPanel(
    std::function<std::shared_ptr<KeyCreatedOrModifiedViewController>()> make) {
  return [make = std::move(make)](const CreateFilterAdapter& form,
                                  std::function<void(const EntityPayload&)> report) -> std::shared_ptr<BaseViewController> {
    auto panel = make ? make() : nullptr;
    if (!panel) return nullptr;
    openForFilterCreation(*panel);
    // These criteria are optional in the form: with none, the panel keeps the state it was built
    // with. They travel as an AnyHashable because the same adapter also restores other criteria
    // types, such as TranslationModifiedFiltering.
    if (form.keyCreationFiltering)
      panel->keyCreatedOrModifiedAdapter->restoreSelections(platform::ui::AnyHashable(*form.keyCreationFiltering));
    panel->keyCreationSelectionObserver = std::move(report);
    return panel;
  };
}

CreateFilterViewController::CriteriaPanelFactory translationAttributesCriteriaPanel(
    std::function<std::shared_ptr<TranslationAttributesViewController>()> make, TranslationAttributesViewPurpose purpose) {
  return [make = std::move(make), purpose](
             const CreateFilterAdapter& form,
             std::function<void(const EntityPayload&)> report) -> std::shared_ptr<BaseViewController> {
    auto panel = make ? make() : nullptr;
    if (!panel) return nullptr;
    openForFilterCreation(*panel);
    // The one `purpose` sets the panel's mode and picks the form field below, so the two cannot
    // disagree.
    panel->attributesViewPurpose = purpose;
    if (purpose == TranslationAttributesViewPurpose::baseValue)
      panel->translationAttributesAdapter->configureForBaseValue(form.baseValueAttributesFiltering);
    else
      panel->translationAttributesAdapter->configureForTranslation(form.translationAttributesFiltering);
    panel->translationAttributesSelectionObserver = std::move(report);
    return panel;
  };
}

}  // namespace tavrine
