#pragma once
// The export formats, in their fixed order.

namespace tavrine {

enum class SupportedExportFile {
  appleStrings,
  xcodeStringCatalog,
  json,
  csv,
  unrealEnginePo,
  androidXml,
  visualStudioResources,
  unityXliff,
  variousLocalizableDocument,
  unsupported,
};

}  // namespace tavrine
