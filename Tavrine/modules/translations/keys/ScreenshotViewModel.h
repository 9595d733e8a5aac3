#pragma once
// A screenshot of a key: the stored record (one document in the key's
// "screenshots" collection, pointing at an image in remote storage) and the
// view model with the local state of its image. Plain values.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <cstdint>

#include "Tavrine/data/RecordHashing.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace platform::images {
struct RgbaImage;
}

namespace tavrine {

struct ScreenshotViewModel;

struct ScreenshotDbModel {
  // Removed by deleting its document, never by a flag.
  static constexpr bool isDeleted = false;

  std::string id;
  std::string projectId;
  std::string keyId;
  std::string relativePath;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  // A screenshot is never modified: its creation stands for its last change.
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;

  // The key id is not stored: the document's place gives it.
  platform::docdb::Map toDictionary() const;
  static ScreenshotDbModel initFromDictionary(const platform::docdb::Map& map);

  friend bool operator==(const ScreenshotDbModel&, const ScreenshotDbModel&) = default;
};

struct ScreenshotViewModel {
  using BackingDbModel = ScreenshotDbModel;
  static constexpr bool isDeleted = false;

  std::string id;
  std::string projectId;
  std::string keyId;
  std::string relativePath;
  std::optional<std::string> fullLocalUrl;
  // An image picked while the program runs, still to be uploaded; by object.
  std::shared_ptr<const platform::images::RgbaImage> screenshotForCurrentSession;
  // File contents to upload unchanged.
  std::optional<std::vector<std::uint8_t>> screenshotImageData;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;

  bool isEmpty() const { return id.empty() && projectId.empty() && keyId.empty(); }
  ScreenshotDbModel toDbModel() const;
  ScreenshotViewModel markedDeleted(const std::string&) const { return *this; }

  friend bool operator==(const ScreenshotViewModel&, const ScreenshotViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ScreenshotViewModel> {
  std::size_t operator()(const tavrine::ScreenshotViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.id);
    tavrine::hashCombine(h, v.projectId);
    tavrine::hashCombine(h, v.keyId);
    tavrine::hashCombine(h, v.relativePath);
    tavrine::hashCombine(h, v.fullLocalUrl);
    tavrine::hashCombine(h, v.screenshotForCurrentSession.get());
    tavrine::hashCombine(h, v.creationDate);
    tavrine::hashCombine(h, v.createdBy);
    return h;
  }
};
