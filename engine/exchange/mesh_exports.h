// The EXPORT formats that write the mesh or a grid: VTK, TECPLOT, netCDF and transfer files.
#pragma once

#include <map>
#include <memory>

#include "engine/exchange/netcdf_export.h"
#include "engine/plot/plot_kinds.h"

namespace quorvex::exporter {

void vtk_export(PlotWork& work, Evaluator& evaluator);
void tecp_export(PlotWork& work, Evaluator& evaluator);
void transfer_export(PlotWork& work, Evaluator& evaluator);
/// `writers` keeps the open files of a run, one per request by its plot number.
void cdf_export(PlotWork& work, PlotKinds& kinds, Evaluator& evaluator,
                std::map<int, std::unique_ptr<CdfExport>>& writers);

}  // namespace quorvex::exporter
