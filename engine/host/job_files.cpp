#include "engine/host/job_files.h"

#include <filesystem>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

void JobFiles::setpdename(const std::string& path, bool consolidate) {
  std::error_code error;
  const fs::path whole = fs::absolute(path, error);
  folder = (whole.parent_path() / "").string();
  name = whole.stem().string();
  extension = whole.extension().string();
  if (extension.empty() && !fs::is_regular_file(whole, error)) extension = ".pde";
  output_subfolder = consolidate ? name + "_output/" : "";
  // A folder that cannot be made is reported by the first file that is opened in it.
  if (consolidate) fs::create_directories(output_folder(), error);
}

bool JobFiles::locate_file(const std::string& file, std::string& path) const {
  path = file.find('/') != std::string::npos ? file : output_folder() + file;
  if (exists(path)) return true;
  if (!file.starts_with('/')) path = folder + file;
  return exists(path);
}

}  // namespace quorvex
