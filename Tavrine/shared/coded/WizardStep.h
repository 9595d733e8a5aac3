/*
 * Gives each wizard step three things: a fixed number, a fixed id text and a localized title. The
 * numbers and ids sit side by side in the table, where the id lookup finds them, while the titles
 * come from a switch in the source file. A new step therefore needs an enumerator, a table row and
 * a case in that switch.
 */
#pragma once
// Which step of a multi-step flow a screen stands for. Coded names in the form of
// CodedEnum.h; the id column is the step's fixed `id`.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// The numbers are explicit and have gaps: 2, 17 and 22 to 24 are not used. Adding or reordering
// steps must not renumber the existing ones, and the order of the numbers is not a promise about
// the order of screens.
enum class WizardStep : int {
  chooseFileFormat = 0,
  selectScope = 1,
  selectLanguage = 3,
  exportOptions = 4,
  orderAddons = 5,
  nameTemplate = 6,
  wizardComplete = 7,
  dueDate = 8,
  assignUsers = 9,
  endWizard = 10,
  nameTask = 11,
  saveOrder = 12,
  getQuote = 13,
  reviewOrder = 14,
  selectBillingAddress = 15,
  selectPaymentMethod = 16,
  acceptTermsOfService = 18,
  acceptInvitations = 19,
  createOrganization = 20,
  notAStep = 21,
  fileDeliveryOptions = 25,
};

template <>
struct CodedEnumTable<WizardStep> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  // The raw value is not an index into this array: selectLanguage is 3 but sits at index 2, and
  // fileDeliveryOptions is 25 at index 20. The number in each row must match its enumerator above.
  // The ids come in two shapes, with and without hyphens, so treat them as opaque text.
  static constexpr std::array<CodedCase<WizardStep, int>, 21> cases{{
      {WizardStep::chooseFileFormat, 0, "914bbdea-bdc2-42cb-b78a-3134b50942ca"},
      {WizardStep::selectScope, 1, "a97cffad-334b-4b09-9ce4-0171ebbf7f0b"},
      {WizardStep::selectLanguage, 3, "03d92e28-e85e-4a3d-b3da-f215af480288"},
      {WizardStep::exportOptions, 4, "83ab9aa6-2c8d-4e73-9840-5e051f96ae56"},
      {WizardStep::orderAddons, 5, "joHeDLVDsyqPmKs40MaV"},
      {WizardStep::nameTemplate, 6, "b0f81910-3222-46d3-aa3c-e9fee024ea59"},
      {WizardStep::wizardComplete, 7, "26ef1052-6b3b-49d4-ad99-649c835bfc51"},
      {WizardStep::dueDate, 8, "3469e771-36e2-4c50-967e-d69cfe114aa2"},
      {WizardStep::assignUsers, 9, "37f33e5c-8a26-4bca-b0f9-618b68d23079"},
      {WizardStep::endWizard, 10, "6536a831-b2f7-44cc-be4c-55eb09a092cd"},
      {WizardStep::nameTask, 11, "d55b28bd-8bc1-47e2-958f-535943d87e54"},
      {WizardStep::saveOrder, 12, "0YmkqoLPlCJuUjaVUZiB"},
      {WizardStep::getQuote, 13, "RbyTzb5JSH5O7WAuTSXE"},
      {WizardStep::reviewOrder, 14, "9w7mV1ROmCzQT09xlBwW"},
      {WizardStep::selectBillingAddress, 15, "8WLs19UFnVdnMrCwHGUb"},
      {WizardStep::selectPaymentMethod, 16, "deocZMLGC3x9qkJOmd7N"},
      {WizardStep::acceptTermsOfService, 18, "TnLwASScXdJxMGVKpeGQ"},
      {WizardStep::acceptInvitations, 19, "PyFjH5eR745EbEa4TYH9"},
      {WizardStep::createOrganization, 20, "Xo7vWSAUNAl08jeHz6uR"},
      {WizardStep::notAStep, 21, "1216f01a-ee9a-4d91-b1f7-9b09439b8742"},
      {WizardStep::fileDeliveryOptions, 25, "o6nTCGhurJnIEB98JivI"},
  }};
};

// The localized title; empty for a step without one (endWizard).
std::string name(WizardStep step);
// Relies on kIdentity being among the table's traits and on the third column being filled in for
// each row.
inline std::string_view id(WizardStep step) { return identity(step); }

}  // namespace tavrine
