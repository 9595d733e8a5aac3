/*
 * Wraps a std::mutex, which needs a "plain locks" entry; a recursive one does not cover it.
 */
#pragma once
#include <mutex>
class Mutex {
  std::mutex mutex_;
};
