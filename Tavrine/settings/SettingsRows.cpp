/*
 * Fills in the row models and payloads that settings forms share, and converts icons between
 * RgbaImage and QImage. The functions keep no state, and both conversions return pixels of their
 * own.
 */
#include "Tavrine/settings/SettingsRows.h"

#include <cstring>

#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

EntityIdViewModel entityIdRow(const std::string& id) { return EntityIdViewModel{id, localized("title_id")}; }

FooterViewModel calloutFooter(const std::string& text) {
  FooterViewModel footer;
  footer.callout = text;
  footer.shouldIncludeTopAndBottomPadding = true;
  footer.ignoreWidthToTakeAllAvailableSpace = false;
  footer.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
  return footer;
}

EntitySaveViewModel saveRow(const ValidForm& valid) {
  // The row is built even when saving is not possible, only disabled: a valid form whose user may
  // not edit gives true && false = false.
  return EntitySaveViewModel{localized("common_save"), valid.isFormValid && valid.canUserEditEntity,
                             TransactionMode::createOrUpdate};
}

EntityPayload entityPayload(const platform::ui::AnyHashable& entity, EntityType type, TransactionMode mode) {
  EntityPayload payload;
  payload.data = {entity};
  payload.entityType = type;
  payload.filteringMethod = FilteringMethod::none;
  payload.wizardStep = WizardStep::notAStep;
  payload.navigationIntent = NavigationIntent::notApplicable;
  payload.transactionMode = mode;
  payload.isEphemeralEntity = false;
  return payload;
}

QImage qImageOf(const platform::images::RgbaImage& image) {
  if (image.isEmpty()) return {};
  // The QImage constructor borrows the pixels; copy() detaches the result from the RgbaImage's
  // lifetime.
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

platform::images::RgbaImage rgbaImageOf(const QImage& source) {
  const QImage converted = source.convertToFormat(QImage::Format_RGBA8888);
  platform::images::RgbaImage out;
  out.width = converted.width();
  out.height = converted.height();
  // Asked of the source, because the converted RGBA8888 image reports an alpha channel even when
  // the source had none.
  out.hasAlphaChannel = source.hasAlphaChannel();
  // Widened before multiplying: 40000 x 20000 x 4 is 3.2 billion, beyond a 32-bit int. A null
  // source gives 0 x 0, hence no pixels and no copying.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const std::size_t row = static_cast<std::size_t>(out.width) * 4;
  // Copied by scan line, so the result is tightly packed whatever line stride Qt uses.
  for (int y = 0; y < out.height; ++y) std::memcpy(out.pixels.data() + y * row, converted.constScanLine(y), row);
  return out;
}

}  // namespace tavrine
