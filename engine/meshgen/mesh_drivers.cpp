#include "engine/meshgen/mesh_drivers.h"

#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/meshgen/boundary_nodes.h"
#include "engine/meshgen/region_mesher.h"

namespace quorvex {
namespace {

void lay_boundary_nodes(ProblemMeshing& meshing) {
  PDEData& problem = meshing.problem;
  DomainSpec& plan = problem.domain_spec;
  plan.build_features(
      meshing.context.size_controls(problem.controls.grow2, plan.FEATURE_INDUCTION));
  compmesh1d::joint_nodes(problem.mesh);
  compmesh1d::grid_edges(problem.mesh, problem.controls.cell_limit);
}

}  // namespace

ProblemMeshing::ProblemMeshing(PDEData& of, MeshPictures& pictures)
    : problem(of),
      evaluator(source_of(of)),
      context{of.job,
              of.controls,
              pictures,
              &*evaluator,
              std::bind_front(&ProblemMeshing::spacing, this),
              [this](int control) { return problem.mesh_spacings[control].value == 0; }},
      domain_context{of.nvars, static_cast<double>(of.controls.ngrid),
                     std::bind_front(&ProblemMeshing::map_point, this),
                     std::bind_front(&ProblemMeshing::same_parameters, this)} {}

double ProblemMeshing::spacing(int control, int region, const DPoint3& point) {
  const MeshSpacing& statement = problem.mesh_spacings[control];
  double size = statement.value;
  if (size == 0) {
    Tree& tree = expanded_spacings_[{control, region}];
    if (!tree) {
      ProblemContext regional{problem, region};
      tree = Modifier::value_tree(regional, statement.definition.get());
    }
    // A density of zero is no limit at all.
    evaluator->clip_quotients = true;
    size = evaluator->eval_at_point(tree.get(), point);
  }
  if (!(size > 0)) Parse_Error(statement.definition->location, "Mesh spacing must be positive");
  return size;
}

DPoint3 ProblemMeshing::map_point(int map, const DPoint3& point) {
  ProblemContext general{problem};
  const Tree tree =
      Modifier::value_tree(general, problem.domain_spec.maps[map].transformation.get());
  DPoint3 image;
  evaluator->eval_vector_at(image, tree.get(), point);
  return image;
}

bool ProblemMeshing::same_parameters(const Region& a, const Region& b) const {
  const Parameter& parameters = problem.formulas.parameters;
  for (int p = 1; p <= parameters.count(); ++p) {
    if (!parameters[p].compartment_defined) continue;
    const TreeNode* in_a = parameters.get_compartment_param(p, a.base, a.layer);
    const TreeNode* in_b = parameters.get_compartment_param(p, b.base, b.layer);
    if (in_a != in_b && !trees::equal_trees(in_a, in_b)) return false;
  }
  return true;
}

bool ProblemMeshing::import_mesh(const TransferredMeshes& transfers) {
  if (transfers.named_by_script) {
    if (!transfers.named_by_script()) Parse_Error(transfers.named_at, "Mesh Import Failed");
  } else {
    if (!transfers.saved || !problem.controls.automesh) return false;
    CompMesh before;
    before.copy_mesh(problem.mesh);
    problem.mesh_imported = transfers.saved();
    if (!problem.mesh_imported) {
      problem.mesh.copy_mesh(before);
      return false;
    }
  }
  // The status plot of the mesh's size shows the mesh taken over as it shows one generated;
  // otherwise a run on one grid would leave it blank, a lone point drawing no line.
  problem.job.view.setup_plot(StatusPlotKind::nodes, 2);
  context.plot_counts(problem.mesh.live_nodes(), problem.mesh.live_cells());
  if (FDrawing* drawing = context.pictures.drawing()) drawing->explode();
  return true;
}

void mesher1::grid1d(ProblemMeshing& meshing) {
  TraceScope trace{"mesher1::grid1d"};
  PDEData& problem = meshing.problem;
  problem.domain_spec.phoney_sheets();
  problem.domain_spec.build_1d_domain(meshing.domain_context);
  problem.job.view.setup_plot(StatusPlotKind::nodes, 2);
  meshing.context.plot_counts(1, 1);
  problem.mesh.images_on = problem.domain_spec.has_images();
  lay_boundary_nodes(meshing);
  compmesh1d::oned_cells(problem.mesh);
  meshing.context.plot_counts(problem.mesh.nodes(), problem.mesh.cells());
}

void mesher2d::grid2d(ProblemMeshing& meshing, const TransferredMeshes& transfers) {
  TraceScope trace{"mesher2d::grid2d"};
  PDEData& problem = meshing.problem;
  CompMesh& mesh = problem.mesh;
  problem.domain_spec.phoney_sheets();
  const LVector features = problem.domain_spec.drawn_features();
  problem.domain_spec.build_2d_domain(meshing.domain_context);
  problem.domain_spec.refuse_idle_excludes();
  problem.domain_spec.refuse_features_outside(features);
  mesh.set_basis(2, 1, 1);
  mesh.images_on = problem.domain_spec.has_images();
  if (meshing.import_mesh(transfers)) {
    // Materials are this script's: a region whose coefficients changed since the file was
    // written may share its material with others no more, or now share one.
    mesh.set_materials();
  } else {
    lay_boundary_nodes(meshing);
    if (!compmesh2d::newmesh2(meshing.context, mesh, problem.title, problem.order_in_force,
                              problem.geometry_order))
      Parse_Error_unlocated("Mesh Generation Failed");
  }
  meshing.context.pictures.status_mesh(mesh, problem.title);
  std::FILE* debug = problem.job.debug_file();
  if (debug && (problem.controls.print_grid || problem.controls.debug.grid2)) {
    mesh.print(debug, "FINAL");
    Vector<std::string> names;
    for (int v = 1; v <= problem.nvars; ++v) names.push(problem.variables[v].name);
    problem.domain_spec.conditions->print_tags(debug, names);
  }
  mesh.check_mesh("GRID2D", kCheckAll);
  if (problem.job.domain_review) problem.job.pause_quit("Final Mesh", true);
}

}  // namespace quorvex
