// What the plot driver asks of the export writers, which live above it. The job hands the driver
// the writers it has.
#pragma once

#include <cstdio>
#include <string>

#include "engine/plot/plot_kinds.h"

namespace quorvex {

/// Where the plot number goes in a file name built by `print_file_name`.
struct NumberPlace {
  enum : int { none = 0, extension = 1, name = 2 };
};

class ExportWriters {
 public:
  virtual ~ExportWriters() = default;

  /// Builds `exportname` of the plot for the given frame.
  virtual void print_file_name(PDEData& problem, Plot& plot, const std::string& extension,
                               bool no_suffix, int number_place, int sequence) = 0;
  /// The text file of a plot, open for writing or appending; null, after telling the user and
  /// marking the run failed, when it cannot be opened.
  virtual std::FILE* get_print_file(PDEData& problem, Plot& plot, int number_place,
                                    int sequence) = 0;
  /// Closes it, and marks the run failed when what was written did not reach the file.
  virtual void close_print_file(PDEData& problem, const Plot& plot, std::FILE* file) = 0;
  /// The header block; `at_points`, where the AT points of the plot have been placed, or null.
  virtual void print_header(PDEData& problem, Plot& plot, std::FILE* file, int components,
                            const DPoint3Vector* at_points) = 0;
  /// One line of a FORMAT; values from 1.
  virtual void print_point(PDEData& problem, Plot& plot, std::FILE* file, const DPoint& plane,
                           const DPoint3& space, const DVector& values, double distance,
                           double time, bool exterior) = 0;

  /// PRINT of a plane, surface or vector plot: one set of values per component.
  virtual void print_2dplot(PlotWork& plot, PlotGrid& grid, int number_place, const DRect& area,
                            const DVector2& values, Evaluator& evaluator) = 0;
  virtual void print_lineout(PlotWork& plot, PlotGrid& grid, const DVector2& values,
                             const DVector& integrals) = 0;
  /// An EXPORT request: the kinds from CDF to the restart dump.
  virtual void export_plot(PlotWork& plot, PlotKinds& kinds, Evaluator& evaluator) = 0;
  /// At every end of a run.
  virtual void close_exports(PDEData& problem) = 0;
};

}  // namespace quorvex
