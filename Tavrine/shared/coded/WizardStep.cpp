/*
 * Maps a wizard step to its title by choosing a string key and looking it up on each call. Nothing
 * is cached here.
 */
#include "Tavrine/shared/coded/WizardStep.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(WizardStep step) {
  // There is no default label, so a compiler that checks switches over enums can report a step
  // added to the enum but not here.
  switch (step) {
    case WizardStep::chooseFileFormat: return platform::strings::localized("choose_format");
    case WizardStep::selectScope: return platform::strings::localized("select_scope");
    case WizardStep::selectLanguage: return platform::strings::localized("select_languages");
    case WizardStep::exportOptions: return platform::strings::localized("export_options");
    // The keys do not always follow the step names: this one asks for options, and wizardComplete
    // uses a title key. Search for the key, not the step, when changing a text.
    case WizardStep::orderAddons: return platform::strings::localized("select_options");
    case WizardStep::nameTemplate: return platform::strings::localized("template_name");
    case WizardStep::wizardComplete: return platform::strings::localized("title_complete");
    case WizardStep::dueDate: return platform::strings::localized("due_date");
    case WizardStep::assignUsers: return platform::strings::localized("assign_users");
    // Returns before any lookup, so callers must accept an empty title for this step. notAStep
    // differs: it has a text of its own.
    case WizardStep::endWizard: return {};
    case WizardStep::nameTask: return platform::strings::localized("task_name_placeholder");
    case WizardStep::saveOrder: return platform::strings::localized("save_order");
    case WizardStep::getQuote: return platform::strings::localized("get_quote");
    case WizardStep::reviewOrder: return platform::strings::localized("review_order");
    case WizardStep::selectBillingAddress: return platform::strings::localized("select_billing_address");
    case WizardStep::selectPaymentMethod: return platform::strings::localized("select_payment_method");
    case WizardStep::acceptTermsOfService: return platform::strings::localized("terms_of_service");
    case WizardStep::acceptInvitations: return platform::strings::localized("title_invitations");
    case WizardStep::createOrganization: return platform::strings::localized("title_create_organization");
    case WizardStep::notAStep: return platform::strings::localized("common_none");
    case WizardStep::fileDeliveryOptions: return platform::strings::localized("title_file_delivery");
  }
  // Reached only by a value that matches no enumerator, such as 2 cast to WizardStep.
  return {};
}

}  // namespace tavrine
