#pragma once
// A leveldb file layer whose disk can be made full: while `full`, new files
// cannot be made, and an append writes half its bytes and fails, as a disk
// filling up in the middle of a record does. While `syncFails`, a sync fails
// as one whose write-back the disk refused does (appends still work).

#include <atomic>
#include <memory>
#include <string>
#include <utility>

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

namespace platform::docdb::test {

// A leveldb file layer whose disk fills up at the `fullAt`th write of a log
// (counted from 1 over the stores opened on it; 0: never), as a real disk
// does under leveldb's own files: a log file holds what it is handed until
// a flush writes it out, and the write that finds the disk full puts part of
// its bytes in the file and fails, what the file held gone with it. From
// then on every write, sync and new file fails as on a full disk, until
// `full` is cleared.
class DiskFillingAtLogWrite : public leveldb::EnvWrapper {
 public:
  DiskFillingAtLogWrite() : EnvWrapper(leveldb::Env::Default()) {}
  std::atomic<int> fullAt{0};
  std::atomic<int> logWrites{0};  // writes of a log so far
  std::atomic<bool> full{false};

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
  class File : public leveldb::WritableFile {
   public:
    File(DiskFillingAtLogWrite& env, std::string name, leveldb::WritableFile* file)
        : env_(env),
          name_(std::move(name)),
          log_(name_.size() > 4 && name_.compare(name_.size() - 4, 4, ".log") == 0),
          file_(file) {}
    ~File() override { Flush(); }
    leveldb::Status Append(const leveldb::Slice& data) override {
      if (env_.full) return noSpace(name_);
      if (!log_) return file_->Append(data);
      held_.append(data.data(), data.size());
      return held_.size() <= kHeld ? leveldb::Status::OK() : writeOut();
    }
    leveldb::Status Flush() override {
      if (!log_) return env_.full ? noSpace(name_) : file_->Flush();
      return held_.empty() ? leveldb::Status::OK() : writeOut();
    }
    leveldb::Status Sync() override {
      leveldb::Status s = Flush();
      if (s.ok() && env_.full) s = noSpace(name_);
      return s.ok() ? file_->Sync() : s;
    }
    leveldb::Status Close() override {
      leveldb::Status s = Flush();
      leveldb::Status closed = file_->Close();
      return s.ok() ? closed : s;
    }

   private:
    static constexpr size_t kHeld = 64 << 10;
    leveldb::Status writeOut() {
      const std::string bytes = std::exchange(held_, {});
      if (!env_.full && ++env_.logWrites == env_.fullAt) env_.full = true;
      if (!env_.full) {
        leveldb::Status s = file_->Append(bytes);
        return s.ok() ? file_->Flush() : s;
      }
      file_->Append(leveldb::Slice(bytes.data(), bytes.size() / 2));
      file_->Flush();
      return noSpace(name_);
    }
    DiskFillingAtLogWrite& env_;
    std::string name_;
    bool log_;
    std::string held_;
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
