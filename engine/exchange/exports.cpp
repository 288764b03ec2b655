#include "engine/exchange/exports.h"

#include "engine/exchange/export_files.h"
#include "engine/exchange/mesh_exports.h"
#include "engine/exchange/mesh_import.h"
#include "engine/exchange/reports.h"

namespace quorvex {
void EngineExports::print_file_name(PDEData& problem, Plot& plot, const std::string& extension,
                                    bool no_suffix, int number_place, int sequence) {
  exporter::print_file_name(problem, plot, extension, no_suffix, number_place, sequence);
}

std::FILE* EngineExports::get_print_file(PDEData& problem, Plot& plot, int number_place,
                                         int sequence) {
  return exporter::get_print_file(problem, plot, number_place, sequence);
}

void EngineExports::close_print_file(PDEData& problem, const Plot& plot, std::FILE* file) {
  exporter::close_export(problem, plot, file);
}

void EngineExports::print_header(PDEData& problem, Plot& plot, std::FILE* file, int components,
                                 const DPoint3Vector* at_points) {
  exporter::print_header(problem, plot, file, components, at_points);
}

void EngineExports::print_point(PDEData&, Plot& plot, std::FILE* file, const DPoint& plane,
                                const DPoint3& space, const DVector& values, double distance,
                                double time, bool exterior) {
  exporter::print_point(plot, file, plane, space, values, distance, time, exterior);
}

void EngineExports::print_2dplot(PlotWork& plot, PlotGrid& grid, int number_place,
                                 const DRect& area, const DVector2& values, Evaluator& evaluator) {
  exporter::print_2dplot(plot, grid, number_place, area, values, evaluator);
}

void EngineExports::print_lineout(PlotWork& plot, PlotGrid& grid, const DVector2& values,
                                  const DVector& integrals) {
  exporter::print_lineout(plot, grid, values, integrals);
}

void EngineExports::export_plot(PlotWork& plot, PlotKinds& kinds, Evaluator& evaluator) {
  switch (plot.request.kind) {
    case PlotKind::tblexport: return exporter::table_export(plot, kinds, evaluator);
    case PlotKind::cdfexport: return exporter::cdf_export(plot, kinds, evaluator, cdf_writers_);
    case PlotKind::tecpexport: return exporter::tecp_export(plot, evaluator);
    case PlotKind::xferexport: return exporter::transfer_export(plot, evaluator);
    case PlotKind::vtkexport:
    case PlotKind::vtklinexport: return exporter::vtk_export(plot, evaluator);
    case PlotKind::restartexport: return dump_restart(plot.problem);
    default: return;
  }
}

void EngineExports::close_exports(PDEData&) {
  // Every writer is closed, even when one of them fails.
  auto writers = std::move(cdf_writers_);
  cdf_writers_.clear();
  for (auto& [plot, writer] : writers) writer->close();
}

}  // namespace quorvex
