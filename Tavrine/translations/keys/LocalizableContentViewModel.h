#pragma once
// A file attached to a translation value, in memory: where it is stored,
// where the local copy is, its type, and a dropped file still to upload or a
// replaced file still to delete.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/SupportedFileUti.h"

namespace tavrine {

struct DroppedFileHandle {
  std::string dataContents;  // bytes
  std::string fullName;
  SupportedFileUti fileUti = SupportedFileUti::unsupported;
  // The name without its last extension: "report.final.csv" gives "report.final",
  // ".env" gives "", a name without a dot stays as it is.
  std::string nameWithoutExtension() const {
    const auto dot = fullName.rfind('.');
    return dot == std::string::npos ? fullName : fullName.substr(0, dot);
  }
  friend bool operator==(const DroppedFileHandle&, const DroppedFileHandle&) = default;
};

struct LocalizableContentViewModel {
  std::string relativePath;
  std::optional<std::string> localUrl;  // a file path
  std::string fileName;
  SupportedFileUti uti = SupportedFileUti::text;
  std::optional<DroppedFileHandle> tempFileReference;
  std::optional<std::string> previousRelativePath;
  friend bool operator==(const LocalizableContentViewModel&, const LocalizableContentViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::DroppedFileHandle> {
  std::size_t operator()(const tavrine::DroppedFileHandle& d) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, d.dataContents);
    tavrine::hashCombine(h, d.fullName);
    tavrine::hashMix(h, static_cast<std::size_t>(d.fileUti));
    return h;
  }
};

template <>
struct std::hash<tavrine::LocalizableContentViewModel> {
  std::size_t operator()(const tavrine::LocalizableContentViewModel& c) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, c.relativePath);
    tavrine::hashCombine(h, c.localUrl);
    tavrine::hashCombine(h, c.fileName);
    tavrine::hashMix(h, static_cast<std::size_t>(c.uti));
    tavrine::hashCombine(h, c.tempFileReference);
    tavrine::hashCombine(h, c.previousRelativePath);
    return h;
  }
};
