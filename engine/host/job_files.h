// The names and places of a job's files.
#pragma once

#include <string>

namespace quorvex {

struct JobFiles {
  std::string folder;            ///< of the script, ending in "/"
  std::string name;              ///< of the script, without extension; the stem of every output
  std::string extension;         ///< with its dot
  std::string output_subfolder;  ///< name + "_output/" when output is consolidated, else empty

  /// Splits the script's path and, when `consolidate` is set, makes the output folder.
  void setpdename(const std::string& path, bool consolidate);

  std::string script_path() const { return folder + name + extension; }
  std::string output_folder() const { return folder + output_subfolder; }
  /// The path of an output named after the script, such as `output_path("_log.txt")`.
  std::string output_path(const std::string& suffix) const {
    return output_folder() + name + suffix;
  }

  /// Looks for a file that the script names: one with a folder part as given, one without in the
  /// output folder, and then either beside the script. `path` is set even when nothing is found.
  bool locate_file(const std::string& file, std::string& path) const;
};

}  // namespace quorvex
