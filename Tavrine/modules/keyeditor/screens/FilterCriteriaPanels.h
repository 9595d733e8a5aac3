#pragma once
// The filter editor's criteria panels over the key list's and key editor's
// panels: each opens in the filter-making workflow, shows what the form
// holds for its criteria and reports every change to the form. `make`
// builds a fresh panel each time (none: no panel).

#include <functional>
#include <memory>

#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"

namespace tavrine {

CreateFilterViewController::CriteriaPanelFactory keyAttributesCriteriaPanel(
    std::function<std::shared_ptr<KeyAttributesViewController>()> make);
CreateFilterViewController::CriteriaPanelFactory keyCreationCriteriaPanel(
    std::function<std::shared_ptr<KeyCreatedOrModifiedViewController>()> make);
// The base value's or the translations' attributes, by `purpose`.
CreateFilterViewController::CriteriaPanelFactory translationAttributesCriteriaPanel(
    std::function<std::shared_ptr<TranslationAttributesViewController>()> make, TranslationAttributesViewPurpose purpose);

}  // namespace tavrine
