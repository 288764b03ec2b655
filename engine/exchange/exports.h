// The export writers of the engine, as the plot driver reaches them.
#pragma once

#include <map>
#include <memory>

#include "engine/exchange/netcdf_export.h"
#include "engine/plot/export_writers.h"

namespace quorvex {

/// One per job; it keeps what a run's exports hold open from one plot time to the next.
class EngineExports : public ExportWriters {
 public:
  void print_file_name(PDEData& problem, Plot& plot, const std::string& extension, bool no_suffix,
                       int number_place, int sequence) override;
  std::FILE* get_print_file(PDEData& problem, Plot& plot, int number_place, int sequence) override;
  void close_print_file(PDEData& problem, const Plot& plot, std::FILE* file) override;
  void print_header(PDEData& problem, Plot& plot, std::FILE* file, int components,
                    const DPoint3Vector* at_points) override;
  void print_point(PDEData& problem, Plot& plot, std::FILE* file, const DPoint& plane,
                   const DPoint3& space, const DVector& values, double distance, double time,
                   bool exterior) override;
  void print_2dplot(PlotWork& plot, PlotGrid& grid, int number_place, const DRect& area,
                    const DVector2& values, Evaluator& evaluator) override;
  void print_lineout(PlotWork& plot, PlotGrid& grid, const DVector2& values,
                     const DVector& integrals) override;
  void export_plot(PlotWork& plot, PlotKinds& kinds, Evaluator& evaluator) override;
  void close_exports(PDEData& problem) override;

 private:
  std::map<int, std::unique_ptr<CdfExport>> cdf_writers_;
};

}  // namespace quorvex
