#pragma once
// A leveldb file layer whose disk can be made full: while `full`, new files
// cannot be made, and an append writes half its bytes and fails, as a disk
// filling up in the middle of a record does. While `syncFails`, a sync fails
// as one whose write-back the disk refused does (appends still work).

#include <atomic>
#include <memory>
#include <string>

#include <leveldb/env.h>

#include "platform/docdb/internal/DocumentStore.h"

namespace platform::docdb::test {

class FullDiskEnv : public leveldb::EnvWrapper {
 public:
  FullDiskEnv() : EnvWrapper(leveldb::Env::Default()) {}
  std::atomic<bool> full{false};
  std::atomic<bool> syncFails{false};

  leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override {
    return wrap(name, target()->NewWritableFile(name, file), file);
  }
  leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** file) override {
    return wrap(name, target()->NewAppendableFile(name, file), file);
  }

 private:
  static leveldb::Status noSpace(const std::string& name) {
    return leveldb::Status::IOError(name, "No space left on device");
  }
  class File : public leveldb::WritableFile, public internal::DocumentStore::LogSyncListener {
   public:
    File(FullDiskEnv& env, std::string name, leveldb::WritableFile* file)
        : env_(env), name_(std::move(name)), file_(file) {}
    leveldb::Status Append(const leveldb::Slice& data) override {
      if (!env_.full) return file_->Append(data);
      file_->Append(leveldb::Slice(data.data(), data.size() / 2));
      file_->Flush();
      return noSpace(name_);
    }
    leveldb::Status Close() override { return file_->Close(); }
    leveldb::Status Flush() override { return env_.full ? noSpace(name_) : file_->Flush(); }
    leveldb::Status Sync() override {
      leveldb::Status failed = failure();
      return failed.ok() ? file_->Sync() : failed;
    }
    leveldb::Status syncedBeside(uint64_t) override { return failure(); }

   private:
    leveldb::Status failure() const {
      if (env_.full) return noSpace(name_);
      return env_.syncFails ? leveldb::Status::IOError(name_, "Input/output error") : leveldb::Status::OK();
    }
    FullDiskEnv& env_;
    std::string name_;
    std::unique_ptr<leveldb::WritableFile> file_;
  };
  leveldb::Status wrap(const std::string& name, leveldb::Status opened, leveldb::WritableFile** file) {
    if (!opened.ok()) return opened;
    if (full) {
      delete *file;
      *file = nullptr;
      return noSpace(name);
    }
    *file = new File(*this, name, *file);
    return opened;
  }
};

}  // namespace platform::docdb::test
