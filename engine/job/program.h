// The start-up and shut-down that both programs share.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/thread_context.h"
#include "engine/host/launch_options.h"
#include "engine/problem/data_import.h"

namespace quorvex {

/// Made on the main thread, once the front end is installed. It opens the user folder and the debug
/// log, installs the signal handlers, and reads the command line and the settings; its end writes
/// the settings back.
class Program {
 public:
  Program(const LaunchOptions& defaults, const std::vector<std::string>& arguments);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Completes the name on the command line. False, after telling the user, when there is no such
  /// file.
  bool find_named_file();

  const std::string user_folder;
  const std::string program_folder;

 private:
  std::FILE* debug_log_;
  std::unique_ptr<DataImport> import_;
  std::unique_ptr<DataImportScope> import_scope_;
  AllocCounter memory_ = 0;
};

}  // namespace quorvex
