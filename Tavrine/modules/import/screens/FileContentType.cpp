/*
 * Looks a file's type up by extension first and asks the MIME database only when the table has no
 * entry.
 */
#include "Tavrine/modules/import/screens/FileContentType.h"

#include <QMimeDatabase>

#include "Tavrine/import/analysis/FileTypeIdentifier.h"
#include "Tavrine/import/model/FileTypeCatalog.h"

namespace tavrine {

std::optional<std::string> fileContentType(const std::string& path) {
  if (auto known = preferredIdentifierForExtension(FileTypeQuery::extensionOf(path))) return std::string(*known);
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
  // The default type is Qt's answer for files it can't recognise, so it counts as no result. The
  // ancestors are passed along with the name below.
  if (!mime.isValid() || mime.isDefault()) return std::nullopt;
  std::vector<std::string> ancestors;
  for (const QString& parent : mime.allAncestors()) ancestors.push_back(parent.toStdString());
  if (auto found = identifierForMimeType(mime.name().toStdString(), ancestors)) return std::string(*found);
  return std::nullopt;
}

}  // namespace tavrine
