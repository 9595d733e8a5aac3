#pragma once
// The team server's file store, over its TLS channel (see platform/remote);
// calls carry the signed-in user's ID token. Work runs on one private thread,
// in call order, and completions are called there. An unreachable server is
// a `transient` error. Safe for concurrent use.

#include <memory>

#include "platform/filestore/FileStore.h"
#include "platform/remote/ServerSettings.h"

namespace platform::filestore {

class RemoteFileStore : public FileStore {
 public:
  // A null supplier: the process's one.
  explicit RemoteFileStore(const remote::ServerSettings& settings, remote::IdTokenSupplier idToken = {});
  ~RemoteFileStore() override;

  std::string bucket() const override;
  void putData(const std::string& path, Bytes data, const std::string& contentType,
               Completion<ObjectMetadata> done) override;
  void putFile(const std::string& path, const std::filesystem::path& localFile, const std::string& contentType,
               Completion<ObjectMetadata> done) override;
  void getData(const std::string& path, std::uint64_t maxSize, Completion<Bytes> done) override;
  void writeToFile(const std::string& path, const std::filesystem::path& localFile,
                   Completion<std::filesystem::path> done) override;
  void getMetadata(const std::string& path, Completion<ObjectMetadata> done) override;
  void deleteObject(const std::string& path, DoneCompletion done) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::filestore
