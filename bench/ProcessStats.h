#pragma once
// A clock's time and the bytes the process has written so far (Linux), for the
// benches' CPU and disk counters.
#include <time.h>

#include <fstream>
#include <string>

namespace bench {

inline double cpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The bytes the process has handed to write calls so far.
inline double writtenBytes() {
  std::ifstream io("/proc/self/io");
  std::string name;
  double value = 0;
  while (io >> name >> value)
    if (name == "wchar:") return value;
  return 0;
}

}  // namespace bench
