#pragma once
// The writer of each export format, over its generator; the format table
// names one per row.

#include <memory>

#include "Tavrine/export/formats/ExportFormatTable.h"

namespace tavrine {

std::unique_ptr<const ExportFormatWriter> makeAppleStringsWriter();
std::unique_ptr<const ExportFormatWriter> makeStringCatalogWriter();
std::unique_ptr<const ExportFormatWriter> makeJsonWriter();
std::unique_ptr<const ExportFormatWriter> makeCsvWriter();
std::unique_ptr<const ExportFormatWriter> makePoWriter();
std::unique_ptr<const ExportFormatWriter> makeAndroidXmlWriter();
std::unique_ptr<const ExportFormatWriter> makeReswWriter();
std::unique_ptr<const ExportFormatWriter> makeXliffWriter();

}  // namespace tavrine
