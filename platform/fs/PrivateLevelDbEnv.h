#pragma once
// A leveldb environment whose files are 0600 and folders 0700 whatever the
// umask (leveldb itself creates them 0644 and 0755), for stores in the
// program's data folder. Include only where leveldb is linked.

#include <leveldb/env.h>

#include "platform/fs/Folders.h"

namespace platform::fs {

class PrivateLevelDbEnv final : public leveldb::EnvWrapper {
 public:
  explicit PrivateLevelDbEnv(leveldb::Env* target) : EnvWrapper(target) {}

  leveldb::Status NewWritableFile(const std::string& name, leveldb::WritableFile** result) override {
    return made(name, target()->NewWritableFile(name, result));
  }
  leveldb::Status NewAppendableFile(const std::string& name, leveldb::WritableFile** result) override {
    return made(name, target()->NewAppendableFile(name, result));
  }
  leveldb::Status NewLogger(const std::string& name, leveldb::Logger** result) override {
    return made(name, target()->NewLogger(name, result));
  }
  leveldb::Status LockFile(const std::string& name, leveldb::FileLock** lock) override {
    return made(name, target()->LockFile(name, lock));
  }
  leveldb::Status CreateDir(const std::string& name) override {
    return made(name, target()->CreateDir(name));
  }

  // The process's one instance over leveldb's default environment.
  static leveldb::Env* shared() {
    static PrivateLevelDbEnv* env = new PrivateLevelDbEnv(leveldb::Env::Default());
    return env;
  }

 private:
  // The folder holding the store is 0700, so nobody else sees the file
  // in the moment before its mode is set.
  static leveldb::Status made(const std::string& name, leveldb::Status status) {
    if (status.ok()) makePrivate(name);
    return status;
  }
};

}  // namespace platform::fs
