#pragma once
// A write that would take a file past the process's file size limit
// (RLIMIT_FSIZE) raises SIGXFSZ, whose default action ends the process, in
// the middle of an archive record. Ignored, the write fails with EFBIG
// instead, and the archive reports it as it reports a full disk: the error
// once, the file keeping its whole records.

namespace tavik {

// Sets SIGXFSZ to be ignored for the whole process; main calls it before
// anything is written. False when the system refuses.
bool IgnoreFileSizeSignal();

}  // namespace tavik
