#pragma once
// The embedded file store: objects are files under a root folder inside the
// data folder (by default <data>/filestore), content types are kept beside
// them. Object paths go through confinePath, so no path can leave the root;
// a refused path is an `invalidPath` error. Writes go to a temporary file that
// is then renamed, so a reader never sees half an object.
// Work runs on one private thread, in call order; completions are called there.
// The destructor finishes queued work first. Safe for concurrent use.

#include <memory>

#include "platform/filestore/FileStore.h"

namespace platform::filestore {

class FileStoreImpl : public FileStore {
 public:
  // Test switches, each standing for a condition of a remote service.
  struct TestSwitches {
    bool notFound = false;            // every read, metadata read and delete reports 404
    int transientFailures = 0;        // the next N operations fail with a transient error
    std::optional<std::uint64_t> sizeCap;  // lowers the download cap of getData
  };

  static std::filesystem::path defaultRoot();  // <data folder>/filestore

  explicit FileStoreImpl(std::filesystem::path root = defaultRoot(), std::string bucket = "tavrine-embedded");
  ~FileStoreImpl() override;

  void setTestSwitches(TestSwitches switches);
  // Where an object's bytes lie on disk; nullopt for a refused path.
  std::optional<std::filesystem::path> localPath(const std::string& path) const;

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
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::filestore
