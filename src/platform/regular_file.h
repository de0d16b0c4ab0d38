#pragma once
// What stands at a path, looked at without opening it. Files the program
// opens by a name it did not create (the settings file, its lock) are looked
// at first: opening a FIFO waits for a writer, and a device may act on being
// opened, so anything but a regular file is left alone.

#include <cstddef>
#include <string>
#include <vector>

namespace tavik {

enum class PathKind {
  Missing,    // nothing there: a file may be made there
  Regular,    // a regular file, or a symbolic link to one
  Directory,  // a directory, or a symbolic link to one
  Other,      // a FIFO, a socket, a device, a dangling or looping link, or
              // a path that cannot be looked at (a folder not searchable)
};

// lstat, and for a symbolic link stat of what it points to: a link is as
// good as its target, so a settings file kept elsewhere and linked in still
// works, and a link to a FIFO is a FIFO.
PathKind KindOfPath(const std::string& path);

// The whole of the regular file at path (a link to one counts), at most
// limit bytes; false, with out empty, for anything else, for a larger file
// and on a read error. Looked at first; then opened without blocking and
// looked at again through the descriptor, so that a FIFO put in its place
// in between is neither waited on nor read.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<char>& out);

}  // namespace tavik
