/*
 * Answers what a format allows by looking up its row in the format table and returning the
 * availability stored there.
 */
#include "Tavrine/export/model/ExportOptionAvailability.h"

#include "Tavrine/export/formats/ExportFormatTable.h"

namespace tavrine {

ExportOptionAvailability ExportOptionAvailabilityCalculatorImpl::availability(SupportedExportFile format) const {
  return exportFormatRow(format).availability;
}

}  // namespace tavrine
