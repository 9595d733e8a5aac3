/*
 * Pairs a shared store with a normalised path and forwards each operation to the store under that
 * path. Every reference passes through the one constructor that normalises, so equality and name()
 * can rely on a path without stray slashes.
 */
#include "platform/filestore/StorageReference.h"

namespace platform::filestore {

// Walks from slash to slash and keeps the non-empty stretches. For "/a//b/" these are "a" and "b",
// joined as "a/b". Components "." and ".." are kept like any other name.
std::string normalizeObjectPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out += '/';
      out.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

StorageReference::StorageReference(std::shared_ptr<FileStore> store, std::string_view path)
    : store_(std::move(store)), path_(normalizeObjectPath(path)) {}

StorageReference StorageReference::child(std::string_view path) const {
  std::string joined = path_;
  // At the root this gives "/a" for "a"; the constructor drops the leading slash again.
  joined += '/';
  joined.append(path);
  return StorageReference(store_, joined);
}

std::string StorageReference::name() const {
  auto slash = path_.rfind('/');
  // Without a slash the whole path is the name, which also covers the empty root.
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void StorageReference::putData(Bytes data, const std::string& contentType, Completion<ObjectMetadata> done) const {
  store_->putData(path_, std::move(data), contentType, std::move(done));
}

void StorageReference::putFile(const std::filesystem::path& localFile, const std::string& contentType,
                               Completion<ObjectMetadata> done) const {
  store_->putFile(path_, localFile, contentType, std::move(done));
}

void StorageReference::getData(std::uint64_t maxSize, Completion<Bytes> done) const {
  store_->getData(path_, maxSize, std::move(done));
}

void StorageReference::writeToFile(const std::filesystem::path& localFile,
                                   Completion<std::filesystem::path> done) const {
  store_->writeToFile(path_, localFile, std::move(done));
}

void StorageReference::getMetadata(Completion<ObjectMetadata> done) const {
  store_->getMetadata(path_, std::move(done));
}

void StorageReference::deleteObject(DoneCompletion done) const { store_->deleteObject(path_, std::move(done)); }

}  // namespace platform::filestore
