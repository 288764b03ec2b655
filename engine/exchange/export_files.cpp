#include "engine/exchange/export_files.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex::exporter {

std::string plot_number_text(int number) { return format_text("%02d", number); }

void print_file_name(const PDEData& problem, Plot& plot, const std::string& extension,
                     bool no_suffix, int number_place, int sequence) {
  const JobFiles& files = problem.job.files;
  std::string name = files.folder;
  std::string working_extension = extension;
  if (plot.namedfile) {
    BString directory, base, given_extension;
    BString(plot.filename).split_path(directory, base, given_extension);
    working_extension = given_extension.str();
    if (directory.empty())
      name += files.output_subfolder + base.str();
    else if (directory.str().front() == '/')
      name = directory.str() + base.str();
    else
      name += directory.str() + base.str();
  } else {
    name += files.output_subfolder + files.name;
    if (number_place == 1)
      working_extension += plot_number_text(plot.plotnum);
    else if (number_place >= 2)
      name += "_" + plot_number_text(plot.plotnum);
  }
  if (!no_suffix) {
    // The eigenvalue SUMMARY lists every mode at once, so in a staged run its file is the stage's.
    const bool all_modes = plot.plotnum == kEigenSummaryNumber;
    if (problem.eigen_mode() && !(all_modes && problem.controls.stages > 1))
      name += format_text("_%d", problem.current_mode);
    else if (problem.controls.stages > 1)
      name += format_text("_%d", problem.stage);
    else if (problem.time_dependent)
      name += format_text("_%d", sequence);
  }
  plot.exportname = name + working_extension;
}

namespace {

/// Whether the export is a table in the layout that a TABLE definition reads back: an unformatted
/// TABLE, or the grid or line of values that a CONTOUR, SURFACE, VECTOR or ELEVATION exports.
bool holds_one_table(const Plot& plot) {
  if (plot.formatted) return false;
  switch (plot.kind) {
    case PlotKind::tblexport:
    case PlotKind::lineout:
    case PlotKind::contourplot:
    case PlotKind::surfaceplot:
    case PlotKind::vectorplot: return true;
    default: return false;
  }
}

}  // namespace

std::FILE* open_export(PDEData& problem, Plot& plot, bool text) {
  // A later run may read the table back: a run that dies while writing must not leave half of it
  // under the name. Appending goes on at the end of what is there.
  // A stage's file gathers its times, except a history (written whole each time) and an unmerged
  // table, which a TABLE definition reads as one table: that file holds the stage's last time.
  const bool staged_file = problem.staged_time && plot.kind != PlotKind::historyplot &&
                           (plot.merge || !holds_one_table(plot));
  const bool appending = appends(plot) || (staged_file && plot.stage_file_begun);
  const std::string path = appending ? plot.exportname : writing_name(plot.exportname);
  const char* mode = appending ? (text ? "a" : "ab") : (text ? "w" : "wb");
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file) {
    plot.stage_file_begun |= staged_file;
    return file;
  }
  const std::string message = format_text("Can't open Export FILE %s\n", plot.exportname.c_str());
  if (std::FILE* out = thread_context().out) std::fputs(message.c_str(), out);
  problem.job.report_unwritten(message);
  return nullptr;
}

std::FILE* get_print_file(PDEData& problem, Plot& plot, int number_place, int sequence) {
  // A history runs over the whole run, so it keeps one file; but each stage of a staged run through
  // time starts its histories again, and a file for each stage keeps the earlier ones.
  const bool no_suffix = plot.merge || (plot.kind == PlotKind::historyplot && !problem.staged_time);
  if (number_place == 1)
    print_file_name(problem, plot, ".p", no_suffix, 1, sequence);
  else
    print_file_name(problem, plot, ".tbl", no_suffix, number_place, sequence);
  return open_export(problem, plot);
}

bool close_export(PDEData& problem, const Plot& plot, std::FILE* file) {
  if (!file) return true;
  const bool whole = !std::ferror(file);
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!closed) error = errno;
  // A draft was begun unless the file was appended to or is no plain file.
  const std::string draft = draft_path(plot.exportname);
  const std::string written_as = platform::is_file(draft) ? draft : plot.exportname;
  if (finish_writing(written_as, plot.exportname, closed && whole)) return true;
  if (closed && whole) error = errno;
  problem.job.report_unwritten(format_text("Export FILE %s was not written: %s\n",
                                           plot.exportname.c_str(),
                                           std::strerror(error ? error : EIO)));
  return false;
}

std::optional<DPoint3> cut_plane_normal(PDEData& problem, const Plot& plot, Evaluator& evaluator) {
  if (plot.meshnum < 1 || plot.meshnum > problem.plot_grids.size()) return std::nullopt;
  const PlotBase& grid = problem.plot_grids[plot.meshnum];
  if (!grid.oncutplane || grid.cutplanenormal.size() < 3) return std::nullopt;
  evaluator.element.cell = evaluator.element.region = 0;
  evaluator.current_point->point = {0, 0, 0};
  const DPoint3 n{evaluator.eval_in_context(grid.cutplanenormal[1]),
                  evaluator.eval_in_context(grid.cutplanenormal[2]),
                  evaluator.eval_in_context(grid.cutplanenormal[3])};
  const double length = norm(n);
  if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
  return n * (1 / length);
}

int report_filename(PDEData& problem, const Plot& plot) {
  BString directory, base, extension;
  BString(plot.exportname).split_path(directory, base, extension);
  JobView& view = problem.job.view;
  const int first = view.report(0, "Writing:", "", false);
  view.report(0, base.str() + extension.str(), "", false);
  return first;
}

void clear_report(PDEData& problem, int line) {
  if (line > 0) problem.job.view.clear_report(line, false);
}

std::string quote_name(const std::string& name) {
  const bool plain =
      !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  bool word = plain;
  for (char c : name) word &= std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  if (word) return name;
  if (name.find('"') == std::string::npos) return '"' + name + '"';
  if (name.find('\'') == std::string::npos) return '\'' + name + '\'';
  std::string text = name;
  for (char& c : text)
    if (c == '"') c = '\'';
  return '"' + text + '"';
}

ExportFile::ExportFile(PDEData& problem, Plot& plot, int number_place, int sequence)
    : problem_(problem), plot_(plot), file_(get_print_file(problem, plot, number_place, sequence)) {
  if (file_) status_line_ = report_filename(problem, plot);
}

bool ExportFile::close() {
  if (!file_) return true;
  const bool whole = close_export(problem_, plot_, file_);
  file_ = nullptr;
  clear_report(problem_, status_line_);
  status_line_ = 0;
  return whole;
}

}  // namespace quorvex::exporter
