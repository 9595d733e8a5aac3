/*
 * Both ways in end in createContent, which draws a new document id, has the path encoder build the
 * storage path and derives the local location from that path. Nothing is uploaded or deleted here:
 * the bytes travel in tempFileReference, and the path of a replaced document in
 * previousRelativePath.
 */
#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/fs/SafePath.h"

namespace tavrine {

LocalizableContentCreatorImpl::LocalizableContentCreatorImpl(std::shared_ptr<const UrlPathEncoder> urlPathEncoder,
                                                             std::shared_ptr<const FileCacher> fileCacher,
                                                             std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : urlPathEncoder_(std::move(urlPathEncoder)),
      fileCacher_(std::move(fileCacher)),
      entityIdGenerator_(std::move(entityIdGenerator)) {}

// A name that already is one safe component, such as "logo.png", is returned unchanged.
std::string LocalizableContentCreatorImpl::storedFileName(const std::string& fullName) {
  return platform::fs::isSafeComponent(fullName) ? fullName : platform::fs::sanitizeComponent(fullName);
}

std::string LocalizableContentCreatorImpl::newPath(const DroppedFileHandle& file, const std::string& projectId,
                                                   const std::string& keyId, const std::string& localeId) const {
  // Every call draws another id, so the same file attached twice gets two different paths.
  const std::string documentId = entityIdGenerator_->newDocumentId();
  return urlPathEncoder_->keyDocumentPath(projectId, keyId, localeId, documentId, storedFileName(file.fullName));
}

LocalizableContentViewModel LocalizableContentCreatorImpl::createContent(const DroppedFileHandle& file,
                                                                         const std::string& projectId,
                                                                         const std::string& keyId,
                                                                         const std::string& localeId) const {
  LocalizableContentViewModel content;
  content.relativePath = newPath(file, projectId, keyId, localeId);
  // Without a local location localUrl stays unset and the record is still returned.
  if (auto url = fileCacher_->constructLocalUrl(content.relativePath)) content.localUrl = url->string();
  // This is the name as given, which can differ from the last component of relativePath. Don't
  // rebuild the path from it.
  content.fileName = file.fullName;
  content.uti = file.fileUti;
  content.tempFileReference = file;
  return content;
}

std::optional<LocalizableContentViewModel> LocalizableContentCreatorImpl::createContentForDroppedFile(
    const std::optional<DroppedFileHandle>& file, const ProjectViewModel& project, const std::string& keyId,
    const std::string& localeId, const std::optional<TranslationValueViewModel>& currentValue) const {
  // Tested before createContent, so that a refused file uses up no document id.
  if (!file || project.keyType != ProjectKeyType::localizableAssets) return std::nullopt;
  LocalizableContentViewModel content = createContent(*file, project.id, keyId, localeId);
  if (currentValue && currentValue->localizableContent) {
    const LocalizableContentViewModel& current = *currentValue->localizableContent;
    // A blank path names no stored document, so there is nothing to remember.
    if (!isBlank(current.relativePath) && !current.previousRelativePath) content.previousRelativePath = current.relativePath;
  }
  return content;
}

}  // namespace tavrine
