// Plain-text tables of plotted values, for people and for reading back as TABLE data: the header
// block, the FORMAT lines, and the tables of TABLE exports and PRINT requests.
#pragma once

#include <cstdio>

#include "engine/plot/export_writers.h"

namespace quorvex::exporter {

/// The brace-comment block, unless NOHEADER. `components` is 0 for one value per function and
/// point, 2 for vector components; it only matters to the FORMAT echo, which names each value's
/// AT point by its coordinates when `at_points` holds them, and by the axes' letters otherwise.
void print_header(const PDEData& problem, const Plot& plot, std::FILE* file, int components,
                  const DPoint3Vector* at_points = nullptr);

/// The same block as text, the leading comment of transfer files.
std::string header_text(const PDEData& problem, const Plot& plot);

/// The FORMAT echo of the header, with the names of the values in place of the codes.
void print_prototype(const PDEData& problem, const Plot& plot, std::FILE* file, int components,
                     const DPoint3Vector* at_points = nullptr);

/// One line of FORMAT output. The plane point gives #P and #Q, the space point #X, #Y and #Z.
/// An index beyond the values is the script error "Illegal Argument Index" at the FORMAT.
void print_point(const Plot& plot, std::FILE* file, const DPoint& plane, const DPoint3& space,
                 const DVector& values, double distance, double time, bool exterior);

/// Numbers in the column form: twelve digits right-aligned in fifteen characters, and a newline
/// after every fifth and after the last.
void print_column(std::FILE* file, const DVector& values);
/// The point form: a blank and twelve digits without trailing zeros.
std::string point_text(double value);

/// The box that a gridded export samples: the plot grid's FRAME, else its ZOOM, else the domain's
/// extent; a window that leaves z open takes the domain's depth.
DRect3 export_box(PDEData& problem, PlotKinds& kinds, const Plot& plot, Evaluator& evaluator);
/// EXPORT FORMAT TABLE of the plot's functions over its box.
void table_export(PlotWork& plot, PlotKinds& kinds, Evaluator& evaluator);
/// PRINT of a plane or surface plot: one set of nodal values per component, one or two.
void print_2dplot(PlotWork& plot, PlotGrid& grid, int number_place, const DRect& area,
                  const DVector2& values, Evaluator& evaluator);
/// PRINT of an ELEVATION.
void print_lineout(PlotWork& plot, PlotGrid& grid, const DVector2& values,
                   const DVector& integrals);

}  // namespace quorvex::exporter
