#pragma once

#include <memory>
#include <vector>

#include "baselib/parsing/text_file.h"

namespace quorvex {

/// A script and the files it includes. Each file is read from disk once and stays, for the spans
/// that point into it, as long as the group.
class TextFileGroup {
 public:
  static constexpr int kMaxDepth = 100;

  enum class Nesting { entered, missing, circular, too_deep };

  /// The listing file of every file entered from now on.
  void set_echo(std::FILE* echo) { echo_ = echo; }

  /// Makes the named file current, at its start; `text`, when given, stands in for the disk.
  /// Unless the result is `entered` the group is unchanged.
  Nesting nest_file(const std::string& name, const std::string* text = nullptr);
  /// Returns to the including file; false, with nothing changed, in the main script.
  bool pop_file();

  /// The first file entered, and the one being read; null before there is one.
  TextFile* main_file() const { return open_.empty() ? nullptr : open_.front(); }
  TextFile* current() const { return open_.empty() ? nullptr : open_.back(); }

 private:
  std::vector<std::unique_ptr<TextFile>> files_;
  std::vector<TextFile*> open_;
  std::FILE* echo_ = nullptr;
};

}  // namespace quorvex
