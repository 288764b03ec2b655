// The PLOTS, MONITORS and HISTORIES sections: what the statements of those sections share. Each
// statement makes a plot record and usually a plot-grid record; the modifiers after it write into
// those two, and nothing is computed while the script is read.
#pragma once

#include <string>
#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// Where the statements of the open section are filed.
enum class PlotSection { none, monitors, plots };

struct PlotState {
  PlotSection section = PlotSection::none;
  /// The current records, by number, since their lists may grow and a grid may be merged away.
  /// Plot 0 is the eigenvalue summary when `on_summary`, else `scratch`; grid 0 is `scratch_grid`.
  int plot = 0;
  bool on_summary = false;
  int grid = 0;
  int time = 0;      ///< the current time record; 0 for none
  int vs_count = 0;  ///< array-valued VS clauses of the current plot
  /// Functions of ELEVATION and of exports, with their texts, expanded when the statement ends.
  TreeVector pending;
  std::vector<std::string> pending_labels;
  /// What the modifiers of a statement without records of its own write into.
  Plot scratch;
  PlotBase scratch_grid;
};

Plot& current_plot(ParsePde& parser);
PlotBase& current_grid(ParsePde& parser);

/// Appends a plot record, files it in the section's list and under the current time record, and
/// makes it current. Returns its number.
int new_plotrec(ParsePde& parser, PlotKind kind, const TextLoc& span, bool paint);
/// Appends a plot-grid record, makes it that of the current plot, and returns its number.
int new_meshrec(ParsePde& parser, int points, const TextLoc& span, bool splittable);

/// Keeps a function of ELEVATION or of an export, with its text, until the statement ends.
void pend_function(ParsePde& parser, ParseValue& function);

/// Appends one plotted expression to the current plot, expanded into its parts: complex values
/// into the real and imaginary part, vectors into components, arrays of fields into elements.
void list_plot_arg(ParsePde& parser, Tree tree, const std::string& text);

/// Whether the records of these kinds are written by the exporter.
constexpr bool is_export_kind(PlotKind kind) {
  return kind >= PlotKind::cdfexport && kind <= PlotKind::restartexport;
}

/// The picture format of that name, compared without regard to case; -1 for none.
int picture_format(std::string_view name);
/// Sets the size and second number of the picture format of that name; false when there is none.
bool exportmods(Plot& plot, std::string_view name, int size, int second);

}  // namespace quorvex::script
