#include "engine/exchange/mesh_exports.h"

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/exchange/export_files.h"
#include "engine/exchange/mesh_export.h"
#include "engine/exchange/mesh_import.h"
#include "engine/exchange/reports.h"
#include "engine/exchange/transfer_file.h"
#include "engine/expr/classifier.h"
#include "engine/plot/export_writers.h"
#include "engine/plot/plot_kinds.h"
#include "engine/plot/plot_work.h"

namespace quorvex::exporter {
namespace {

/// A straight copy of the main mesh that knows each cell's parent. The writers read only its cells
/// and nodes, so it has no neighbours, sides or legs.
class ExportMesh : public CoreMesh {
 public:
  explicit ExportMesh(const CoreMesh& source) {
    copy_topology(source);
    parents.resize(cells());
    for (int c = 1; c <= cells(); ++c) parents[c] = c;
    if (order() > 1 || geometry_order() > 1) linearize(*source.basis, false);
  }
  LVector parents;

 protected:
  void map_linear_cells(const LVector& from) override { parents = from; }
};

std::vector<std::string> names_of(const Plot& plot) {
  std::vector<std::string> names;
  for (int f = 1; f <= plot.plottrees.size(); ++f)
    names.push_back(f <= plot.functionlabels.size() ? plot.functionlabels[f].str()
                                                    : "f" + std::to_string(f));
  return names;
}

/// Function f of the plot in the cell, at the evaluator's point.
double value_here(const Plot& plot, Evaluator& evaluator, int f) {
  const int region = evaluator.element.region;
  const TreeVector& trees = plot.plottrees[f];
  if (region < 1 || region > trees.size() || !trees[region]) return 0;
  return evaluator.eval_in_context(trees[region]);
}

/// The value of function f when it does not vary over the domain: the same in a cell of every
/// compartment, with the evaluator's current state; none when it varies.
std::optional<double> constant_value(PDEData& problem, const Plot& plot, Evaluator& evaluator,
                                     int f) {
  const CompMesh& mesh = problem.mesh;
  const TreeVector& trees = plot.plottrees[f];
  std::vector<bool> seen(trees.size() + 1);
  std::optional<double> value;
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    const int region = mesh.CELLREG[c];
    if (region < 1 || region > trees.size() || seen[region] || !trees[region]) continue;
    seen[region] = true;
    ProblemContext context{problem, region};
    if (Classifier::is_field_value(context, trees[region])) return std::nullopt;
    mesh.load_cell(evaluator.element, c);
    const double here = evaluator.eval_in_context(trees[region]);
    if (value && *value != here) return std::nullopt;
    value = here;
  }
  return value;
}

/// `least_radius`: nodes nearer the axis are evaluated at the domain's least radius, where
/// quantities divided by the radius stay finite.
MeshExportData export_data(PDEData& problem, const Plot& plot, Evaluator& evaluator,
                           const ExportMesh& straight, bool least_radius) {
  MeshExportData data;
  data.title = problem.title;
  for (int axis = 1; axis <= problem.dimension; ++axis)
    data.coordinate_names.push_back(problem.metrics.names[axis]);
  data.names = names_of(plot);
  data.materials = problem.domain->materials;
  const std::optional<DPoint3> normal = cut_plane_normal(problem, plot, evaluator);
  const int axis = least_radius ? radius_axis(problem.metrics.system) : 0;
  const double r_min = problem.domain->position_tolerance;
  // At a node of a straight cell: in the cell of the main mesh that it was cut from.
  data.value = [&problem, &plot, &evaluator, &straight, normal, axis, r_min](int cell, int node,
                                                                             int i) {
    const int parent = cell >= 1 && cell <= straight.parents.size() ? straight.parents[cell] : 0;
    if (parent < 1) return 0.0;
    DPoint3 at = straight.POS[node];
    if (axis && at[axis] < r_min) at[axis] = r_min;
    if (problem.mesh.walk_locate(at, parent, evaluator.element, 1e-6) <= 0) return 0.0;
    if (normal) evaluator.element.locator.set_normal(*normal);
    return value_here(plot, evaluator, i + 1);
  };
  data.tick = [&problem] { problem.tick(); };
  return data;
}

/// The writers' messages say what failed; the name says where.
void report_failure(PDEData& problem, const Plot& plot, const std::string& error) {
  problem.job.report_unwritten(error + ": " + plot.exportname);
}

}  // namespace

void vtk_export(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"exporter::vtklin_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  const ExportMesh straight(problem.mesh);
  if (std::FILE* out = problem.job.debug_file())
    std::fprintf(out, "VTKLIN_EXPORT %s nodespercell=%d\n", straight.basis->name,
                 straight.corners());
  print_file_name(problem, plot, ".vtk", plot.merge, NumberPlace::name, plot.framecount);
  const int line = report_filename(problem, plot);
  const std::string header = std::string(version_number) + " " + problem.job.files.name +
                             script_extension + " " + problem.title;
  std::string error;
  if (!write_vtk(plot.exportname, appends(plot), straight,
                 export_data(problem, plot, evaluator, straight, false), header, error))
    report_failure(problem, plot, error);
  clear_report(problem, line);
}

void tecp_export(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"exporter::tecp_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  const std::uint32_t start = elapsed_ms(0);
  const ExportMesh straight(problem.mesh);
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: TecPlot Linearize ms=%u\n", elapsed_ms(start));
  print_file_name(problem, plot, ".tec", plot.merge, NumberPlace::name, plot.framecount);
  const int line = report_filename(problem, plot);
  const domain& geometry = *problem.domain;
  const bool three = problem.dimension == 3;
  const auto zone_name = [&geometry, three](int region) -> std::string {
    if (region < 1 || region > geometry.regions.size()) return {};
    const Region& r = geometry.regions[region];
    if (r.name.empty() || !three) return r.name;
    // In an extrusion the layer's name follows the region's.
    const auto& layers = geometry.layer_names;
    if (r.layer >= 1 && r.layer <= layers.size() && !layers[r.layer].empty())
      return r.name + "/" + layers[r.layer];
    return r.name;
  };
  const double time = problem.current_time();
  std::string error;
  if (!write_tecplot(plot.exportname, appends(plot), straight,
                     export_data(problem, plot, evaluator, straight, true), zone_name,
                     problem.time_dependent ? &time : nullptr, error))
    report_failure(problem, plot, error);
  clear_report(problem, line);
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: TecPlot time ms=%u\n", elapsed_ms(start));
}

void transfer_export(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"exporter::transfer_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  CompMesh& mesh = problem.mesh;
  const bool version6 = plot.transfer6;
  print_file_name(problem, plot, version6 ? ".dat" : ".xfr", plot.meshnum == 0, NumberPlace::name,
                  plot.framecount);
  const int line = report_filename(problem, plot);
  const std::vector<std::string> names = names_of(plot);
  const int materials = problem.domain->materials;
  // Per function and material: the values at the coefficient points, then the coefficients.
  std::vector<std::vector<DVector>> tables(names.size(), std::vector<DVector>(materials + 1));
  for (auto& by_material : tables)
    for (DVector& table : by_material) {
      table.resize(mesh.coefficients());
      table.fill(0);
    }
  const Basis& basis = *mesh.basis;
  const std::optional<DPoint3> normal = cut_plane_normal(problem, plot, evaluator);
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    const int m = mesh.CELLMAT[c];
    if (m < 1 || m > materials) continue;
    mesh.load_cell(evaluator.element, c);
    for (int j = 1; j <= basis.Ndof; ++j) {
      const int slot = mesh.cell_coefficient(c, j);
      if (slot < 1) continue;
      evaluator.element.locator.move_to(mesh.dof_coords(j, c));
      if (normal) evaluator.element.locator.set_normal(*normal);
      for (std::size_t f = 0; f < names.size(); ++f) {
        const double v = value_here(plot, evaluator, static_cast<int>(f) + 1);
        tables[f][m][slot] = std::abs(v) < 1e-300 ? 0 : v;
      }
    }
    problem.tick();
  }
  std::vector<TransferField> fields;
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (const auto constant = constant_value(problem, plot, evaluator, static_cast<int>(f) + 1))
      fields.push_back({.name = names[f], .constant = *constant});
    else
      fields.push_back({.name = names[f], .by_material = &tables[f]});
  }
  const std::string comment = header_text(problem, plot);
  if (!version6)
    for (auto& by_material : tables)
      for (int m = 1; m <= materials; ++m) mesh.convert_to_power_basis(m, by_material[m]);
  // A file that cannot be written costs this export, not the run.
  const TransferWrite outcome =
      version6  // Version 6 carries the values at the positions themselves.
          ? write_transfer_v6(plot.exportname, comment, problem.title, transfer_header(problem),
                              fields, mesh, *problem.domain)
          : write_transfer(plot.exportname, comment, transfer_header(problem), fields, mesh,
                           *problem.domain, transfer_histories(problem));
  transfer_written(problem, plot.exportname, outcome);
  clear_report(problem, line);
}

void cdf_export(PlotWork& work, PlotKinds& kinds, Evaluator& evaluator,
                std::map<int, std::unique_ptr<CdfExport>>& writers) {
  TraceScope trace{"exporter::cdf_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  problem.mesh.finder.build_finder();
  // By plot number: a re-parsed stage has a new request that adds to the same file.
  auto& writer = writers[plot.plotnum];
  if (!writer) {
    CdfGrid grid;
    grid.title = problem.title;
    if (problem.time_dependent) {
      grid.record_name = problem.metrics.names[4].empty() ? "t" : problem.metrics.names[4];
    } else if (problem.controls.stages > 1) {
      grid.record_name = "Stage";
    } else if (problem.eigen_mode()) {
      grid.record_name = "Mode";
    }
    for (int axis = 1; axis <= problem.dimension; ++axis)
      grid.coordinate_names.push_back(problem.metrics.names[axis]);
    const DRect3 box = export_box(problem, kinds, plot, evaluator);
    grid.nx = plot.exportpoints[0];
    grid.ny = plot.exportpoints[1];
    grid.nz = plot.exportpoints[2];
    if (plot.meshnum > 0 && plot.meshnum <= problem.plot_grids.size()) {
      const PlotBase& record = problem.plot_grids[plot.meshnum];
      if (grid.nx == 0) grid.nx = record.npointx;
      if (grid.ny == 0) grid.ny = record.npointy;
      if (grid.nz == 0) grid.nz = record.npointz;
      grid.on_surface = record.onsurface > 0 || record.oncutplane;
    }
    if (grid.nx <= 0)
      grid.nx = problem.controls.exportgrid > 0 ? problem.controls.exportgrid
                                                : problem.controls.contourgrid;
    grid.low = {box.xmin, box.ymin, box.zmin};
    grid.high = {box.xmax, box.ymax, box.zmax};
    grid.double_values = problem.controls.cdfdouble;
    grid.names = names_of(plot);
    print_file_name(problem, plot, ".cdf", true, NumberPlace::name, plot.framecount);
    writer = std::make_unique<CdfExport>();
    if (!writer->open(plot.exportname, grid)) {
      report_failure(problem, plot, writer->error());
      writer.reset();
      return;
    }
  }
  const int line = report_filename(problem, plot);
  double record_value = problem.current_time();
  if (!problem.time_dependent)
    record_value = problem.eigen_mode() ? problem.current_mode : problem.stage;
  const std::optional<DPoint3> normal = cut_plane_normal(problem, plot, evaluator);
  const CdfSampler sample = [&](const DPoint3& point, int i, double& value) {
    if (problem.mesh.finder.find_cell(evaluator.element, point, false, 0.01) <= 0) return false;
    if (normal) evaluator.element.locator.set_normal(*normal);
    value = value_here(plot, evaluator, i + 1);
    return true;
  };
  if (!writer->write(record_value, sample, [&problem] { problem.tick(); }))
    report_failure(problem, plot, writer->error());
  clear_report(problem, line);
}

}  // namespace quorvex::exporter
