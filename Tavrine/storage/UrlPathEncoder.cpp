/*
 * Builds the relative paths under which uploaded files are stored. Each path method joins its ids
 * with fixed folder names and passes the result through percentEncodePath, which works byte by
 * byte and keeps "/" so the folders survive. Icon paths also take a random part from the shared
 * textUtils, while the other paths depend on their arguments alone.
 */
#include "Tavrine/storage/UrlPathEncoder.h"

#include <cctype>

#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

std::string percentEncodePath(std::string_view text) {
  static constexpr std::string_view kAllowed = "!$&'()*+,-./:=@_~";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The cast keeps the argument of std::isalnum in its valid range, since a plain char may be
    // negative. The 128 limit stops a locale from letting bytes of a UTF-8 sequence through.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) {
      out += c;
    } else if (kAllowed.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // High half first: a space (0x20) becomes "%20". "%" is not in the kept set, so encoding a
      // path twice turns "%20" into "%2520".
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

UrlPathEncoderImpl::UrlPathEncoderImpl(std::shared_ptr<const TextUtils> textUtils) : textUtils(std::move(textUtils)) {}

std::string UrlPathEncoderImpl::keyDocumentPath(const std::string& projectId, const std::string& keyId,
                                                const std::string& localeId, const std::string& documentId,
                                                const std::string& droppedFileFullName) const {
  // Only the part up to the document id is encoded; a space or "%" in the file name stays as it
  // is.
  return percentEncodePath("projects/" + projectId + "/keys/" + keyId + "/documents/" + localeId + "/" + documentId) + "/" +
         droppedFileFullName;
}

std::string UrlPathEncoderImpl::projectIconPath(const std::string& projectId) const {
  // The random part differs between calls, so keep the returned path rather than building it
  // again.
  return percentEncodePath("projects/" + projectId + "/project_icon_" + textUtils->randomAlphanumericString(20) + ".png");
}

std::string UrlPathEncoderImpl::platformIconPath(const std::string& projectId) const {
  return percentEncodePath("projects/" + projectId + "/platform_icons/" + textUtils->randomAlphanumericString(20) + ".png");
}

std::string UrlPathEncoderImpl::screenshotPath(const std::string& projectId, const std::string& keyId,
                                               const std::string& screenshotId) const {
  return percentEncodePath("projects/" + projectId + "/keys/" + keyId + "/screenshots/" + screenshotId + ".jpg");
}

std::string UrlPathEncoderImpl::chatMessageImagePath(const std::string& projectId, const std::string& imageId) const {
  return percentEncodePath("projects/" + projectId + "/chat_messages/" + imageId + ".jpg");
}

std::string UrlPathEncoderImpl::threadImagePath(const std::string& threadId, const std::string& imageId) const {
  return percentEncodePath("threads/" + threadId + "/" + imageId + ".jpg");
}

}  // namespace tavrine
