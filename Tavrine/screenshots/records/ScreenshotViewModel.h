#pragma once
// A screenshot of a key: the stored record (one document in the key's
// "screenshots" collection, pointing at an image in remote storage) and the
// view model with the local state of its image; the count of a key's
// screenshots, one delivery of them, and the image the viewer shows. A
// screenshot is deleted by marking its record (the image file goes), so
// that other installations' incremental reads see the deletion.
// Plain values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/RecordHashing.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace platform::images {
struct RgbaImage;
}

namespace tavrine {

struct ScreenshotViewModel;

struct ScreenshotDbModel {
  std::string id;
  std::string projectId;
  std::string keyId;
  std::string relativePath;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  // The creation, until the screenshot is deleted.
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;
  bool isDeleted = false;

  // The key id is not stored: the document's place gives it.
  platform::docdb::Map toDictionary() const;
  static ScreenshotDbModel initFromDictionary(const platform::docdb::Map& map);

  friend bool operator==(const ScreenshotDbModel&, const ScreenshotDbModel&) = default;
};

struct ScreenshotViewModel {
  using BackingDbModel = ScreenshotDbModel;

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
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;
  bool isDeleted = false;

  bool isEmpty() const { return id.empty() && projectId.empty() && keyId.empty(); }
  // The stored form; the local image, bytes and URL stay behind.
  ScreenshotDbModel toDbModel() const;
  // Deleted now by the user; a deleted screenshot stays as it is.
  ScreenshotViewModel markedDeleted(const std::string& userId) const;

  ScreenshotViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  ScreenshotViewModel(const ScreenshotViewModel&);
  ScreenshotViewModel(ScreenshotViewModel&&) noexcept;
  ScreenshotViewModel& operator=(const ScreenshotViewModel&);
  ScreenshotViewModel& operator=(ScreenshotViewModel&&) noexcept;
  ~ScreenshotViewModel();

  friend bool operator==(const ScreenshotViewModel&, const ScreenshotViewModel&);
};

// How many screenshots a key has now.
struct KeyAndScreenshotCount {
  std::string keyId;
  std::int64_t numberOfScreenshots = 0;
  friend bool operator==(const KeyAndScreenshotCount&, const KeyAndScreenshotCount&) = default;
};

// One delivery of a key's screenshots; the first after a fresh start is the initial load.
struct KeyAndScreenshots {
  std::string keyId;
  std::vector<ScreenshotViewModel> screenshots;
  bool isInitialLoad = false;
  friend bool operator==(const KeyAndScreenshots&, const KeyAndScreenshots&) = default;
};

// The image the viewer shows, with the on-screen view it was opened from
// (opaque here: the screens own it). Identified by `id`.
struct ActiveScreenshotInfo {
  std::string id;
  std::shared_ptr<const void> referencingView;
  std::shared_ptr<const platform::images::RgbaImage> screenshotImage;
  friend bool operator==(const ActiveScreenshotInfo& a, const ActiveScreenshotInfo& b) { return a.id == b.id; }
};

}  // namespace tavrine

// Compiled once, in ScreenshotViewModel.cpp.
extern template class std::vector<tavrine::ScreenshotViewModel>;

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
    tavrine::hashCombine(h, v.isDeleted);
    return h;
  }
};
