// The names of export files, and the opening and closing that every export writer shares.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "engine/expr/evaluator.h"
#include "engine/problem/pde_data.h"

namespace quorvex::exporter {

/// The plot number as file names carry it: two digits at least.
std::string plot_number_text(int number);

/// Builds `plot.exportname`. `number_place` is a `NumberPlace`: in the extension, after the name
/// following "_" (2 or more), or nowhere. Unless `no_suffix`, the mode, the stage or, in a
/// time-dependent run, `sequence` follows the name. A FILE name gets no plot number, and its own
/// extension replaces `extension`.
void print_file_name(const PDEData& problem, Plot& plot, const std::string& extension,
                     bool no_suffix, int number_place, int sequence);

/// Whether a further export of the plot goes to the end of the file written before.
inline bool appends(const Plot& plot) { return plot.framecount > 1 && plot.merge; }

/// Opens `plot.exportname` for writing, or for appending as `appends` says. In a staged run
/// through time each stage has one file, so every text export after the stage's first goes to its
/// end; a history, written whole each time, replaces its file, and so does an unmerged table that
/// a TABLE definition may read back (it must stay one table). On failure writes
/// "Can't open Export FILE %s\n" to the thread's output, asks the user whether to go on (a run
/// that may not ask goes on), marks the run failed and returns null.
std::FILE* open_export(PDEData& problem, Plot& plot, bool text = true);

/// The text-table file of a plot: ".p" with the plot number for number place 1, else ".tbl".
std::FILE* get_print_file(PDEData& problem, Plot& plot, int number_place, int sequence);

/// Closes an export file; when its contents did not all reach the disk, says so in the log and
/// marks the run failed. Returns whether the file is whole. Null does nothing.
bool close_export(PDEData& problem, const Plot& plot, std::FILE* file);

/// The unit normal of the cut plane that the plot's grid lies on, for expressions that read the
/// normal where the plot is sampled; none for other plots.
std::optional<DPoint3> cut_plane_normal(PDEData& problem, const Plot& plot, Evaluator& evaluator);

/// Shows "Writing:" and the file's name in the status lines; returns the first line's number.
int report_filename(PDEData& problem, const Plot& plot);
/// Removes those lines again.
void clear_report(PDEData& problem, int line);

/// A name as exports write it: as it is when it is a plain word, else between the quote
/// character that it does not hold. A name that holds both is written between double quotes with
/// its double quotes made apostrophes.
std::string quote_name(const std::string& name);

/// An export file that is open for a scope, with its status lines.
class ExportFile {
 public:
  /// Opens the plot's text table through `get_print_file`.
  ExportFile(PDEData& problem, Plot& plot, int number_place, int sequence);
  ~ExportFile() { close(); }
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }
  /// Returns whether the file is whole.
  bool close();

 private:
  PDEData& problem_;
  const Plot& plot_;
  std::FILE* file_;
  int status_line_ = 0;
};

}  // namespace quorvex::exporter
