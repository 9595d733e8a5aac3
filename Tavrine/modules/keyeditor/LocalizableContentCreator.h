#pragma once
// Makes the document record of a translation value of an asset key when a file
// is attached: a new document id, the file's storage path, its local cache
// location, and the file itself until it is uploaded. Stateless apart from its
// collaborators; callers run it on their own scheduler.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class UrlPathEncoder;
struct ProjectViewModel;
struct TranslationValueViewModel;

class LocalizableContentCreator {
 public:
  virtual ~LocalizableContentCreator() = default;
  virtual LocalizableContentViewModel createContent(const DroppedFileHandle& file, const std::string& projectId,
                                                    const std::string& keyId, const std::string& localeId) const = 0;
  // Nothing without a file or outside an asset project. The new record remembers
  // the current document's path to delete, unless that document is itself a
  // replacement still to be stored.
  virtual std::optional<LocalizableContentViewModel> createContentForDroppedFile(
      const std::optional<DroppedFileHandle>& file, const ProjectViewModel& project, const std::string& keyId,
      const std::string& localeId, const std::optional<TranslationValueViewModel>& currentValue) const = 0;
};

class LocalizableContentCreatorImpl final : public LocalizableContentCreator {
 public:
  LocalizableContentCreatorImpl(std::shared_ptr<const UrlPathEncoder> urlPathEncoder,
                                std::shared_ptr<const FileCacher> fileCacher,
                                std::shared_ptr<EntityIdGenerator> entityIdGenerator);

  LocalizableContentViewModel createContent(const DroppedFileHandle& file, const std::string& projectId,
                                            const std::string& keyId, const std::string& localeId) const override;
  std::optional<LocalizableContentViewModel> createContentForDroppedFile(
      const std::optional<DroppedFileHandle>& file, const ProjectViewModel& project, const std::string& keyId,
      const std::string& localeId, const std::optional<TranslationValueViewModel>& currentValue) const override;

  // The file name as the last component of a storage path: a name from outside
  // that is not one safe component ("../x", "a/b", "") is made into one.
  static std::string storedFileName(const std::string& fullName);

 private:
  std::string newPath(const DroppedFileHandle& file, const std::string& projectId, const std::string& keyId,
                      const std::string& localeId) const;

  std::shared_ptr<const UrlPathEncoder> urlPathEncoder_;
  std::shared_ptr<const FileCacher> fileCacher_;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator_;
};

}  // namespace tavrine
