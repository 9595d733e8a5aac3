#pragma once
// The storage paths of stored files, percent-encoded with the URL path set
// ("/" kept). The same relative path names the file's local copy.

#include <memory>
#include <string>
#include <string_view>

namespace tavrine {

class TextUtils;

// Letters, digits and !$&'()*+,-./:=@_~ stay; every other byte becomes %XX.
std::string percentEncodePath(std::string_view text);

class UrlPathEncoder {
 public:
  virtual ~UrlPathEncoder() = default;
  // The dropped file's full name is appended after the encoded part, as given.
  virtual std::string keyDocumentPath(const std::string& projectId, const std::string& keyId, const std::string& localeId,
                                      const std::string& documentId, const std::string& droppedFileFullName) const = 0;
  virtual std::string projectIconPath(const std::string& projectId) const = 0;
  virtual std::string platformIconPath(const std::string& projectId) const = 0;
  virtual std::string screenshotPath(const std::string& projectId, const std::string& keyId,
                                     const std::string& screenshotId) const = 0;
  virtual std::string chatMessageImagePath(const std::string& projectId, const std::string& imageId) const = 0;
  virtual std::string threadImagePath(const std::string& threadId, const std::string& imageId) const = 0;
};

class UrlPathEncoderImpl : public UrlPathEncoder {
 public:
  explicit UrlPathEncoderImpl(std::shared_ptr<const TextUtils> textUtils);
  std::string keyDocumentPath(const std::string& projectId, const std::string& keyId, const std::string& localeId,
                              const std::string& documentId, const std::string& droppedFileFullName) const override;
  std::string projectIconPath(const std::string& projectId) const override;
  std::string platformIconPath(const std::string& projectId) const override;
  std::string screenshotPath(const std::string& projectId, const std::string& keyId,
                             const std::string& screenshotId) const override;
  std::string chatMessageImagePath(const std::string& projectId, const std::string& imageId) const override;
  std::string threadImagePath(const std::string& threadId, const std::string& imageId) const override;

  const std::shared_ptr<const TextUtils> textUtils;
};

}  // namespace tavrine
