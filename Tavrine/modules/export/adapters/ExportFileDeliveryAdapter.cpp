/*
 * Holds the form state for where an export goes: one pair of paths for each of the three
 * deliveries, the chosen delivery and the base-language switch. configure() fills this state and
 * has to run before the rest is meaningful; edits then go through pathsOf() to the pair of the
 * chosen delivery. isValid() and makeDelivery() read that same pair, and makePayload() wraps the
 * result for the wizard. makeDelivery() does not check validity itself, so the caller asks
 * isValid() first.
 */
#include "Tavrine/modules/export/adapters/ExportFileDeliveryAdapter.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"

namespace tavrine {

ExportFileDeliveryAdapter::ExportFileDeliveryAdapter(ProjectViewModel project) : project_(std::move(project)) {}

// Returns a reference into this object, so assigning through it changes the stored pair. The file
// system case leaves the switch and shares the final return, which also gives the function a
// result after the switch.
ExportFileDeliveryAdapter::Paths& ExportFileDeliveryAdapter::pathsOf(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return zipArchive_;
    case ExportFileDelivery::gitRepository: return gitRepo_;
    case ExportFileDelivery::fileSystem: break;
  }
  return fileSystem_;
}

const ExportFileDeliveryAdapter::Paths& ExportFileDeliveryAdapter::pathsOf(ExportFileDelivery delivery) const {
  // Reuses the switch above rather than repeating it. Casting const away changes nothing here,
  // since the other overload only selects a member, and the result is const again for the caller.
  return const_cast<ExportFileDeliveryAdapter*>(this)->pathsOf(delivery);
}

void ExportFileDeliveryAdapter::configure(SupportedExportFile format, const ExportFileDeliveryViewModel& d,
                                          TransactionMode mode) {
  originalExportFile_ = format;
  selected_ = d.fileDelivery;
  if (d.baseDynamicPath) differentBasePath_ = true;
  // All three pairs are cleared first, so paths from an earlier configuration cannot show up under
  // a delivery that the given model does not describe.
  fileSystem_ = zipArchive_ = gitRepo_ = Paths{};
  pathsOf(d.fileDelivery) = {d.dynamicPath, d.baseDynamicPath};
  shouldShowToolTipOnDynamicPath_ = mode == TransactionMode::create;
  if (mode == TransactionMode::create) {
    for (const auto delivery : {ExportFileDelivery::fileSystem, ExportFileDelivery::zipArchive,
                                ExportFileDelivery::gitRepository}) {
      // For a new template the defaults replace all three pairs, including the one just taken from
      // the model; only the model's choice of delivery survives. This loop therefore has to come
      // after that assignment.
      pathsOf(delivery) = {helper_.defaultPathTemplate(format, delivery), helper_.defaultBasePathTemplate(format, delivery)};
    }
    if (exportFormatRow(format).separateBaseFileByDefault) differentBasePath_ = true;
  }
  // Where every language shares one file there is no base-language path.
  if (!exportFormatRow(format).separateBaseFile) {
    baseApplicable_ = false;
    differentBasePath_ = false;
  }
}

void ExportFileDeliveryAdapter::didSelectDelivery(ExportFileDelivery delivery) { selected_ = delivery; }

void ExportFileDeliveryAdapter::didChangePath(bool baseLanguage, const std::string& text) {
  auto& paths = pathsOf(selected_);
  if (baseLanguage) {
    // Even empty text makes the optional present. It then counts as blank in isValid(), just as a
    // missing base path does.
    paths.base = text;
  } else {
    paths.path = text;
  }
}

void ExportFileDeliveryAdapter::didToggleBaseLanguageSwitch(bool on) { differentBasePath_ = on; }

std::string ExportFileDeliveryAdapter::path() const { return pathsOf(selected_).path; }
std::string ExportFileDeliveryAdapter::basePath() const { return pathsOf(selected_).base.value_or(""); }

ExportFileDeliveryViewModel ExportFileDeliveryAdapter::makeDelivery() const {
  const auto& paths = pathsOf(selected_);
  std::optional<std::string> base;
  // Three conditions must hold for a base path to be handed on. Turning the switch off only leaves
  // it out of the result: the typed text stays in the pair and returns when the switch is turned
  // on again. Trimming happens on this copy, so " out/app.json " is delivered as "out/app.json"
  // while the field keeps its spaces.
  if (baseApplicable_ && differentBasePath_ && paths.base) base = std::string(trimmingWhiteSpaceAndNewlines(*paths.base));
  return {selected_, std::string(trimmingWhiteSpaceAndNewlines(paths.path)), base};
}

bool ExportFileDeliveryAdapter::isValid() const {
  const auto& paths = pathsOf(selected_);
  // Only the chosen delivery is checked, so blank paths of the other two do not block the step. A
  // base path hidden by the switch is not checked either.
  if (baseApplicable_ && differentBasePath_ && optionalStringIsNilOrBlank(paths.base)) return false;
  return !isBlank(paths.path);
}

// Reads and clears the flag in one call: after configuring for create the first call returns true
// and later ones false, until the next such configure().
bool ExportFileDeliveryAdapter::takeExampleToolTip() {
  const bool show = shouldShowToolTipOnDynamicPath_;
  shouldShowToolTipOnDynamicPath_ = false;
  return show;
}

EntityPayload ExportFileDeliveryAdapter::makePayload(NavigationIntent intent, WizardStep step) const {
  std::vector<platform::ui::AnyHashable> data;
  if (intent == NavigationIntent::goForward) data.emplace_back(makeDelivery());
  return stepPayload(step, intent, std::move(data), EntityType::exportOptions);
}

std::string ExportFileDeliveryAdapter::pathTitle() const {
  switch (selected_) {
    case ExportFileDelivery::zipArchive: return platform::strings::localized("title_dynamic_archive_path");
    case ExportFileDelivery::gitRepository: return platform::strings::localized("title_dynamic_repository_path");
    case ExportFileDelivery::fileSystem: break;
  }
  return platform::strings::localized("title_dynamic_save_path");
}

PathDescription ExportFileDeliveryAdapter::pathDescription() const {
  return helper_.pathDescription(originalExportFile_, project_.keyType);
}

// The three numbers here and the three in basePathIdentifier() all differ, so one identifier is
// enough to tell both the delivery and the field. Keep them distinct when adding a delivery.
int ExportFileDeliveryAdapter::pathIdentifier(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return 4282;
    case ExportFileDelivery::gitRepository: return 6922;
    case ExportFileDelivery::fileSystem: break;
  }
  return 701;
}

int ExportFileDeliveryAdapter::basePathIdentifier(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return 183;
    case ExportFileDelivery::gitRepository: return 5;
    case ExportFileDelivery::fileSystem: break;
  }
  return 206;
}

}  // namespace tavrine
