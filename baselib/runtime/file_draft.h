// Files that are written whole or not at all.
//
// A file that another run reads (a restart file, a table, the settings) is written under a draft
// name beside it and renamed over it once it is complete. A process killed part way, or a disk
// that fills, then leaves the earlier file or none, never the first half of a new one.
#pragma once

#include <cstdio>
#include <string>

namespace quorvex {

/// The name under which `path` is written before it replaces it: in the same folder, so that the
/// rename cannot cross file systems, and carrying the process number and the host's name
/// ("NAME.partPID@HOST"), so that two processes never share one, even on two machines that write
/// one shared folder.
std::string draft_path(const std::string& path);

/// Whether `path` may be replaced through a draft: it is missing, or a plain file that may be
/// written in a folder that may be written. A link, a device or a pipe is written where it is,
/// since a rename would put a plain file in its place, and so is a file protected from writing
/// or one whose folder takes no new names.
bool replaceable(const std::string& path);

/// Moves a finished draft over `path`. On failure the draft is removed, errno tells why, and the
/// answer is false.
bool commit_draft(const std::string& draft, const std::string& path);

/// Removes the drafts of `path` that a process of this host left when it died before finishing
/// them. Drafts of other files, of processes still running, and of other hosts, whose processes
/// cannot be seen from here, are left alone. A draft that names no host, as earlier builds wrote
/// them, is removed only when its process has ended, its folder lies on a file system of this
/// machine alone, and it has not been written for a day.
void remove_stale_drafts(const std::string& path);

/// The name to write `path` under: a draft when it is `replaceable` and its folder takes the
/// draft's longer name, else the path itself. Stale drafts of `path` are removed first.
std::string writing_name(const std::string& path);

/// Ends a write begun under `written_as`, the `writing_name` of `path`: when the text is `whole`
/// a draft replaces `path`, otherwise it is removed. Returns whether `path` holds the whole text;
/// when not, errno tells why if it can.
bool finish_writing(const std::string& written_as, const std::string& path, bool whole);

/// Opens `name` for writing, as `std::fopen` with "w" or "a" does, except that a pipe that no
/// program reads fails at once (ENXIO) instead of holding the writer until one comes.
std::FILE* open_output(const std::string& name, const char* mode);

}  // namespace quorvex
