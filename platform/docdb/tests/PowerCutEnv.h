#pragma once
// A leveldb file layer that can lose power: powerCut() takes every file
// written through it back to what its last Sync covered, as the disk holds
// it after a power cut. A file made and never synced is gone; one renamed
// keeps what its old name had synced. Files it did not write are left alone,
// but for the stores' marks of their last sync, which are never synced.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <leveldb/env.h>

#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/LogRecords.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb::test {

class PowerCutEnv : public leveldb::EnvWrapper {
 public:
  PowerCutEnv() : EnvWrapper(leveldb::Env::Default()) {}

  leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** file) override {
    leveldb::Status s = target()->NewWritableFile(name, file);
    if (s.ok()) track(name, 0, file);
    return s;
  }
  leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** file) override {
    uint64_t size = 0;
    if (!target()->GetFileSize(name, &size).ok()) size = 0;
    leveldb::Status s = target()->NewAppendableFile(name, file);
    if (s.ok()) track(name, size, file);
    return s;
  }
  leveldb::Status RenameFile(const std::string& from, const std::string& to) override {
    leveldb::Status s = target()->RenameFile(from, to);
    MutexLock lock(mu_);
    if (s.ok()) {
      auto it = files_.find(from);
      if (it != files_.end()) {
        files_[to] = it->second;
        files_.erase(it);
      } else {
        files_.erase(to);
      }
    }
    return s;
  }
  leveldb::Status RemoveFile(const std::string& name) override {
    MutexLock lock(mu_);
    files_.erase(name);
    return target()->RemoveFile(name);
  }

  // The power goes now: syncs from here on keep nothing more, and files made
  // from here on are gone after powerCut().
  void freeze() {
    MutexLock lock(mu_);
    frozen_ = true;
  }

  // Call with the stores closed: leaves each written file as a power cut would.
  void powerCut() {
    MutexLock lock(mu_);
    for (auto& [name, state] : files_) {
      std::error_code ec;
      // The mark of a store's last sync, written beside leveldb, is never synced.
      std::filesystem::remove(std::filesystem::path(name).parent_path() / internal::kSyncedMarkFile, ec);
      if (!state->everSynced)
        std::filesystem::remove(name, ec);
      else if (std::filesystem::exists(name, ec) && std::filesystem::file_size(name, ec) > state->synced)
        std::filesystem::resize_file(name, state->synced, ec);
    }
    files_.clear();
    frozen_ = false;
  }

 private:
  struct State {
    uint64_t written = 0, synced = 0;
    bool everSynced = false;
  };
  // A store syncs its logs beside leveldb and says so (syncedBeside).
  class File : public leveldb::WritableFile, public internal::DocumentStore::LogSyncListener {
   public:
    File(std::shared_ptr<State> state, Mutex& mu, const bool& frozen, leveldb::WritableFile* file)
        : state_(std::move(state)), start_(state_->written), mu_(mu), frozen_(frozen), file_(file) {}
    leveldb::Status Append(const leveldb::Slice& data) override {
      leveldb::Status s = file_->Append(data);
      MutexLock lock(mu_);
      if (s.ok()) state_->written += data.size();
      return s;
    }
    leveldb::Status Close() override { return file_->Close(); }
    leveldb::Status Flush() override { return file_->Flush(); }
    leveldb::Status Sync() override {
      leveldb::Status s = file_->Sync();
      MutexLock lock(mu_);
      if (s.ok() && !frozen_) {
        state_->synced = state_->written;
        state_->everSynced = true;
      }
      return s;
    }
    leveldb::Status syncedBeside(uint64_t appended) override {
      MutexLock lock(mu_);
      if (frozen_) return leveldb::Status::OK();
      state_->synced = std::max(state_->synced, start_ + appended);
      state_->everSynced = true;
      return leveldb::Status::OK();
    }

   private:
    std::shared_ptr<State> state_;
    const uint64_t start_;  // the file's size when it was opened
    Mutex& mu_;
    const bool& frozen_ GUARDED_BY(mu_);
    std::unique_ptr<leveldb::WritableFile> file_;
  };
  void track(const std::string& name, uint64_t existing, leveldb::WritableFile** file) {
    auto state = std::make_shared<State>();
    state->written = state->synced = existing;
    state->everSynced = existing > 0;
    MutexLock lock(mu_);
    files_[name] = state;
    *file = new File(state, mu_, frozen_, *file);
  }
  Mutex mu_;  // also guards the files' State
  bool frozen_ GUARDED_BY(mu_) = false;
  std::map<std::string, std::shared_ptr<State>> files_ GUARDED_BY(mu_);
};

}  // namespace platform::docdb::test
