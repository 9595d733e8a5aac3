#pragma once
// Which file type a file is: by the content type the desktop reports for it
// (first exact match), else by the identifier its extension is declared as
// (last conforming match). The document identifier considers every known
// type, the import identifier only the importable ones. Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/SupportedFileUti.h"

namespace tavrine {

// What identification reads of a file: its name's extension as written and
// the identifier of its content type, when the desktop could tell one.
struct FileTypeQuery {
  std::string pathExtension;
  std::optional<std::string> contentType;
  // The extension of a path ("" when the last component has no dot).
  static std::string extensionOf(std::string_view path);
};

class DocumentTypeIdentifier {
 public:
  virtual ~DocumentTypeIdentifier() = default;
  virtual SupportedFileUti identifyDocumentType(const FileTypeQuery& file) const = 0;
  // The last known type declared with exactly this identifier.
  virtual SupportedFileUti identifyTypeIdentifier(std::string_view identifier) const = 0;
};

class DocumentTypeIdentifierImpl : public DocumentTypeIdentifier {
 public:
  SupportedFileUti identifyDocumentType(const FileTypeQuery& file) const override;
  SupportedFileUti identifyTypeIdentifier(std::string_view identifier) const override;
};

class ImportFileTypeIdentifier {
 public:
  virtual ~ImportFileTypeIdentifier() = default;
  // One of the importable document types, or unsupported.
  virtual SupportedFileUti identifyImportFileType(const FileTypeQuery& file) const = 0;
};

class ImportFileTypeIdentifierImpl : public ImportFileTypeIdentifier {
 public:
  SupportedFileUti identifyImportFileType(const FileTypeQuery& file) const override;
};

}  // namespace tavrine
