#pragma once
// Stand-ins for the archive's ports: a directory in memory, a clock that
// shows a set time, a random source that hands out listed numbers; the
// notices that keep their texts are FakeNotices.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/ports.h"
#include "fake_notices.h"

namespace tavik::test {

struct FakeEntry {
  std::vector<std::uint8_t> bytes;
  bool held = false;
  int appends = 0;  // Append calls, failed ones included
  int inPlace = 0;  // WriteAt and Truncate calls, failed ones included
};

// The files by name; a file removed is gone from the map.
using FakeFiles = std::map<std::string, FakeEntry>;

class FakeFile : public ArchiveFile {
 public:
  FakeFile(FakeFiles& files, std::string name, std::function<bool(int)> failAppend, std::vector<std::string>& removeRequests,
           const std::string& inPlaceFailure)
      : files_(files),
        name_(std::move(name)),
        failAppend_(std::move(failAppend)),
        removeRequests_(removeRequests),
        inPlaceFailure_(inPlaceFailure) {
    Entry().held = true;
  }
  ~FakeFile() override {
    if (!removed_) Entry().held = false;
  }
  bool Append(const std::uint8_t* data, std::size_t n, std::string& error) override {
    if (removed_) return true;  // into a file no one can find any more
    FakeEntry& entry = Entry();
    ++entry.appends;
    if (failAppend_ && failAppend_(entry.appends)) {
      error = "No space left on device";
      return false;
    }
    entry.bytes.insert(entry.bytes.end(), data, data + n);
    return true;
  }
  bool ReadAll(std::vector<std::uint8_t>& out, std::string&) override {
    if (removed_) out.clear();
    else out = Entry().bytes;
    return true;
  }
  // Like the real file: nothing past the end is written, and a cut never
  // makes the file longer.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t n, std::string& error) override {
    if (removed_) return true;
    FakeEntry& entry = Entry();
    ++entry.inPlace;
    if (!inPlaceFailure_.empty() || offset > entry.bytes.size() || n > entry.bytes.size() - offset) {
      error = inPlaceFailure_.empty() ? "Invalid argument" : inPlaceFailure_;
      return false;
    }
    std::copy(data, data + n, entry.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  bool Truncate(std::uint64_t size, std::string& error) override {
    if (removed_) return true;
    FakeEntry& entry = Entry();
    ++entry.inPlace;
    if (!inPlaceFailure_.empty() || size > entry.bytes.size()) {
      error = inPlaceFailure_.empty() ? "Invalid argument" : inPlaceFailure_;
      return false;
    }
    entry.bytes.resize(static_cast<std::size_t>(size));
    return true;
  }
  bool RemoveIfHeaderOnly() override {
    removeRequests_.push_back(name_);
    if (removed_ || Entry().bytes.size() > 32) return false;
    files_.erase(name_);
    removed_ = true;
    return true;
  }
  bool Remove() override {
    removeRequests_.push_back(name_);
    if (removed_) return false;
    files_.erase(name_);
    removed_ = true;
    return true;
  }

 private:
  FakeEntry& Entry() { return files_.at(name_); }

  FakeFiles& files_;
  std::string name_;
  std::function<bool(int)> failAppend_;
  std::vector<std::string>& removeRequests_;
  const std::string& inPlaceFailure_;
  bool removed_ = false;
};

class FakeStorage : public ArchiveStorage {
 public:
  std::unique_ptr<ArchiveFile> CreateExclusive(const std::string& name, bool& nameTaken,
                                               std::string& error) override {
    created.push_back(name);
    if (files.count(name) != 0) {
      nameTaken = true;
      return nullptr;
    }
    if (!createFailure.empty()) {
      error = createFailure;
      return nullptr;
    }
    files[name];
    return std::make_unique<FakeFile>(files, name, failAppend, removeRequests, inPlaceFailure);
  }
  std::unique_ptr<ArchiveFile> OpenExclusive(const std::string& name, std::string& error) override {
    auto it = files.find(name);
    if (it == files.end() || it->second.held) {
      error = "unavailable";
      return nullptr;
    }
    return std::make_unique<FakeFile>(files, name, failAppend, removeRequests, inPlaceFailure);
  }
  std::string FullPath(const std::string& name) const override { return directory + "/" + name; }

  FakeFiles files;
  std::vector<std::string> created;  // every name tried, in order
  std::vector<std::string> removeRequests;  // every RemoveIfHeaderOnly and Remove, by file name
  std::string createFailure;         // when set, creating a free name fails with it
  std::function<bool(int)> failAppend;  // given the file's append count, true to fail
  std::string inPlaceFailure;           // when set, WriteAt and Truncate fail with it
  std::string directory = "/home/gracz/tavik";
};

class FakeClock : public Clock {
 public:
  LocalTime Now() const override { return now; }
  LocalTime now{2026, 12, 18, 12, 0, 0, 0};
};

class FakeRandom : public RandomSource {
 public:
  void Reseed() override { ++reseeds; }
  std::uint32_t Below(std::uint32_t bound) override {
    bounds.push_back(bound);
    if (draws.empty()) return fallback;
    const std::uint32_t n = draws.front();
    draws.pop_front();
    return n;
  }
  std::deque<std::uint32_t> draws;
  std::uint32_t fallback = 0;
  int reseeds = 0;
  std::vector<std::uint32_t> bounds;
};

}  // namespace tavik::test
