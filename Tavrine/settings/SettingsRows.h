#pragma once
// Row models and payloads that every settings form builds the same way: the id row,
// the centred callout, the save and delete rows, the reports of a built entity, and
// the conversions between the stored icon images and Qt's.

#include <QImage>
#include <string>

#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/ValidForm.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/images/RgbaImage.h"

namespace tavrine {

// "title_id" as placeholder.
EntityIdViewModel entityIdRow(const std::string& id);
// A centred callout with padding above and below.
FooterViewModel calloutFooter(const std::string& text);
// "common_save", enabled when the form is valid and the user may edit.
EntitySaveViewModel saveRow(const ValidForm& valid);
// A one-entity payload as forms report it: no filter, requester or wizard step.
EntityPayload entityPayload(const platform::ui::AnyHashable& entity, EntityType type, TransactionMode mode);

QImage qImageOf(const platform::images::RgbaImage& image);
platform::images::RgbaImage rgbaImageOf(const QImage& image);

}  // namespace tavrine
