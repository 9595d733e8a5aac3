#pragma once
// A value naming one object (or folder) of a FileStore, the way callers walk
// from the root: root.child("projects/P").child("icon.png"). Paths are
// normalised: empty components (leading, trailing or doubled "/") are dropped,
// so child("a//b/") names "a/b". Whether a path is acceptable is the store's
// decision. Cheap to copy; safe to share between threads.

#include <memory>
#include <string>
#include <string_view>

#include "platform/filestore/FileStore.h"

namespace platform::filestore {

class StorageReference {
 public:
  explicit StorageReference(std::shared_ptr<FileStore> store, std::string_view path = {});

  static StorageReference root(std::shared_ptr<FileStore> store) { return StorageReference(std::move(store)); }

  StorageReference child(std::string_view path) const;
  // The object's full path without the bucket, e.g. "projects/P/icon.png"; empty for the root.
  const std::string& fullPath() const { return path_; }
  // The last component of the path; empty for the root.
  std::string name() const;
  std::string bucket() const { return store_->bucket(); }
  const std::shared_ptr<FileStore>& store() const { return store_; }

  void putData(Bytes data, const std::string& contentType, Completion<ObjectMetadata> done) const;
  void putFile(const std::filesystem::path& localFile, const std::string& contentType,
               Completion<ObjectMetadata> done) const;
  void getData(std::uint64_t maxSize, Completion<Bytes> done) const;
  void writeToFile(const std::filesystem::path& localFile, Completion<std::filesystem::path> done) const;
  void getMetadata(Completion<ObjectMetadata> done) const;
  void deleteObject(DoneCompletion done) const;

  bool operator==(const StorageReference& other) const {
    return store_ == other.store_ && path_ == other.path_;
  }

 private:
  std::shared_ptr<FileStore> store_;
  std::string path_;
};

// Drops empty components: "/a//b/" -> "a/b".
std::string normalizeObjectPath(std::string_view path);

}  // namespace platform::filestore
