#pragma once
// Remote file storage: objects named by a path ("projects/P/icon.png") inside a
// bucket, each with a content type. Every operation is asynchronous and calls
// its completion exactly once, on the store's own thread, with either a value
// or an error (a StorageError inside the exception_ptr). Implementations are
// safe for concurrent use.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::filestore {

using Bytes = std::vector<std::uint8_t>;

struct ObjectMetadata {
  std::string bucket;
  std::string path;  // the object's full path, without the bucket
  std::string contentType;
  std::uint64_t size = 0;

  bool operator==(const ObjectMetadata&) const = default;
};

// Exactly one of value and error is set.
template <class T>
using Completion = std::function<void(std::optional<T> value, std::exception_ptr error)>;
using DoneCompletion = std::function<void(std::exception_ptr error)>;

class FileStore {
 public:
  virtual ~FileStore() = default;

  virtual std::string bucket() const = 0;

  // Creates or replaces the object; delivers its metadata.
  virtual void putData(const std::string& path, Bytes data, const std::string& contentType,
                       Completion<ObjectMetadata> done) = 0;
  virtual void putFile(const std::string& path, const std::filesystem::path& localFile,
                       const std::string& contentType, Completion<ObjectMetadata> done) = 0;
  // Delivers the whole object; an object larger than `maxSize` bytes is a
  // `sizeLimitExceeded` error, never a truncated result.
  virtual void getData(const std::string& path, std::uint64_t maxSize, Completion<Bytes> done) = 0;
  // Writes the object to `localFile` (replacing it, parents created); delivers that path.
  virtual void writeToFile(const std::string& path, const std::filesystem::path& localFile,
                           Completion<std::filesystem::path> done) = 0;
  virtual void getMetadata(const std::string& path, Completion<ObjectMetadata> done) = 0;
  // A missing object is a `notFound` error (404).
  virtual void deleteObject(const std::string& path, DoneCompletion done) = 0;
};

}  // namespace platform::filestore
