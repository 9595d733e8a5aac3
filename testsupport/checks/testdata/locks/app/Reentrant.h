/*
 * Guards a recursive mutex, which a "recursive locks" entry is enough to allow.
 */
#pragma once
#include <mutex>
class Reentrant {
  void touch() { std::lock_guard<std::recursive_mutex> lock(mutex_); }
  std::recursive_mutex mutex_;
};
