#pragma once
// The threads of this process as the system counts them, to see that what
// a test started has ended with its owner.

#include <filesystem>

namespace tavik::test {

inline int ThreadsOfThisProcess() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

}  // namespace tavik::test
