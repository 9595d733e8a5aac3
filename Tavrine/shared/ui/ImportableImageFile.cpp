/*
 * Maps a file name to an image kind by asking the MIME database for the name's type and trying the
 * supported kinds in a fixed order.
 */
#include "Tavrine/shared/ui/ImportableImageFile.h"

#include <QMimeDatabase>
#include <QString>

#include "Tavrine/shared/ImportableImageTypes.h"

namespace tavrine {

ImportableImageUti importableImageKind(const std::filesystem::path& file) {
  const QString name = QString::fromStdString(file.filename().string());
  const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  // An extension the database does not know yields its default type, not an invalid one.
  if (!type.isValid() || type.isDefault()) return ImportableImageUti::unsupported;
  for (auto kind : {ImportableImageUti::png, ImportableImageUti::jpeg, ImportableImageUti::jpeg2000,
                    ImportableImageUti::svg, ImportableImageUti::pdf}) {
    // inherits also holds for the type itself.
    if (type.inherits(QString::fromUtf8(typeIdentifier(kind).data(), static_cast<qsizetype>(typeIdentifier(kind).size()))))
      return kind;
  }
  return ImportableImageUti::unsupported;
}

}  // namespace tavrine
