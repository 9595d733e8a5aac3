/*
 * Gives the app's settings their concrete parts: the id of a granted folder, the default sort
 * order, the one explicit instantiation of the settings provider, and the property-list form in
 * which a granted folder is stored and read back.
 */
#include "Tavrine/di/AppUserSettings.h"

#include "Tavrine/shared/Constants.h"

namespace tavrine {

std::string PermissionGrantedFolder::id() const { return projectId + std::string(compositeIdSeparator) + templateId; }

SortAndOrder AppSettingsTypes::defaultSortAndOrder() { return tavrine::defaultSortAndOrder(); }

template class UserSettingsProviderImpl<AppSettingsTypes>;

}  // namespace tavrine

namespace plist = platform::plist;

plist::Value plist::Coding<tavrine::PermissionGrantedFolder>::encode(const tavrine::PermissionGrantedFolder& folder) {
  KeyedEncoder e;
  e.encode("projectId", folder.projectId);
  e.encode("templateId", folder.templateId);
  e.encode("bookmarkData", folder.bookmarkData);
  e.encode("originalUrl", folder.originalUrl);
  return std::move(e).finish();
}

tavrine::PermissionGrantedFolder plist::Coding<tavrine::PermissionGrantedFolder>::decode(const Value& value) {
  KeyedDecoder d(value);
  // The values fill the fields by position, and each key must match the one encode() writes.
  return {d.decode<std::string>("projectId"), d.decode<std::string>("templateId"), d.decode<Bytes>("bookmarkData"),
          d.decode<std::string>("originalUrl")};
}
