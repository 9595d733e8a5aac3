/*
 * Holds a plain std::mutex outside test code, refused unless layers.txt lists its place.
 */
#pragma once
#include <mutex>
class Cache {
  std::mutex mutex_;
};
