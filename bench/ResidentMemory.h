#pragma once
// The process's resident size and its high-water mark, in megabytes (Linux).
#include <malloc.h>

#include <fstream>
#include <string>

namespace bench {

inline double statusMegabytes(const char* field) {
  const std::string name(field);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name, 0) == 0) return std::stod(line.substr(name.size())) / 1024;
  }
  return 0;
}

inline double residentMegabytes() { return statusMegabytes("VmRSS:"); }
inline double peakResidentMegabytes() { return statusMegabytes("VmHWM:"); }

// Freed heap the allocator still holds is given back first, so that the mark
// starts from what is in use.
inline void resetPeakResident() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench
