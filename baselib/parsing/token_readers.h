#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "baselib/parsing/text_file.h"
#include "baselib/runtime/btoken.h"

namespace quorvex {

/// Reads the tokens of the script language from a `TextFile` and records where each one lies.
class PDEToken : public BToken {
 public:
  PDEToken();

  /// Reading goes on wherever the file stands. It is borrowed.
  void set_text(TextFile& file) { span_.file = file_ = &file; }
  /// Of the last token.
  const TextLoc& span() const { return span_; }

  /// As `next`, skipping comments. A malformed token is a script error.
  Type next_checked();

  unsigned char get_char() final { return file_->get_char(); }
  void unget_char(unsigned char c) final { file_->unget_char(c); }
  void mark_start() final { span_.mark_start(); }
  void mark_end() final { span_.mark_end(); }

 private:
  TextFile* file_ = nullptr;
  TextLoc span_;
};

/// Reads tokens from a plain file, without positions. A point does not start a number.
class ReadToken : public BToken {
 public:
  /// The comments, by a letter of either case: 'F' as in scripts, 'P' "(* *)", 'C' "/* */" and
  /// "//"; any other gives none.
  explicit ReadToken(char style);

  bool open(const std::string& name);
  bool close();

  unsigned char get_char() override;
  void unget_char(unsigned char c) override { pushed_back_.push_back(static_cast<char>(c)); }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::string pushed_back_;
};

}  // namespace quorvex
