#pragma once
// What the test process holds in memory now, as the system counts it.

#include <cstdint>
#include <fstream>
#include <string>

namespace tavik::test {

// VmRSS of this process in bytes; 0 when /proc cannot tell.
inline std::uint64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      std::uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace tavik::test
