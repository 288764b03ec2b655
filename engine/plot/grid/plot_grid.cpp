#include "engine/plot/grid/plot_grid.h"

#include <cmath>
#include <cstdio>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex {
namespace {

double diagonal(const DRect& box) { return std::hypot(box.xmax - box.xmin, box.ymax - box.ymin); }

/// The box of the domain, grown to where a moving mesh has gone, or of the mesh before a domain
/// has its bounds.
DRect domain_box(const PDEData& problem) {
  if (!problem.domain || problem.domain->bounds.empty()) return problem.mesh.bounds.box_xy();
  return plot::domain_extent(problem).xy();
}

/// "c*name" terms of a plane axis, as `fix_labels` names cut-plane axes.
std::string axis_terms(const std::array<double, 7>& axes, int first, const PDEData& problem) {
  std::string text;
  for (int k = 1; k <= 3; ++k) {
    const double c = axes[first + k - 1];
    if (std::abs(c) <= 1e-5) continue;
    if (!text.empty()) text += "+";
    const std::string& name = problem.metrics.names[k];
    if (std::abs(c - 1) <= 1e-5) {
      text += name;
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", c);
      text += number;
      text += "*" + name;
    }
  }
  return text;
}

}  // namespace

PlotGrids::PlotGrids(PDEData& problem) {
  for (PlotBase& record : problem.plot_grids) grids_.emplace_back(problem, record);
}

PlotGrid& PlotGrids::operator[](int number) {
  if (number < 1 || number > static_cast<int>(grids_.size())) Exec_Error("BAD MESH NUMBER");
  return grids_[number - 1];
}

bool PlotGrid::validate_plot_mesh(Evaluator& evaluator, const Plot* plot) {
  TraceScope trace{"PlotBase::validate_plot_mesh"};
  if (base.pvalid && pmesh) return true;
  if (base.matrixgrid) return true;
  pmesh.reset();
  base.pvalid = false;
  CompMesh& mesh = problem.mesh;
  // A plane through a plane problem has no extent of its own: its box would be a line, and a plot
  // grid refined to the size of that box would never end.
  if (base.oncutplane && mesh.dimension == 2)
    Parse_Error(base.gridloc, "This Plot Form is not supported in 2D");
  if (plot) {
    const bool mode = plot->modenum > 0 && problem.eigen_sets.has(plot->modenum);
    evaluator.set_state(mode ? &problem.eigen_sets[plot->modenum] : &problem.solution(),
                        mode ? 0 : problem.current_time());
  }
  if (base.oncutplane) infer_cutplane(evaluator);

  const DRect whole = domain_box(problem);
  if (base.framed) {
    base.zoombox = base.framebox;
    framecut = diagonal(base.framebox.xy()) < diagonal(whole);
  } else if (base.fullgrid) {
    const Bounds& bounds = mesh.bounds;
    base.zoombox = {whole.xmin, whole.ymin, bounds.min.z, whole.xmax, whole.ymax, bounds.max.z};
  } else if (base.zoomed && !base.zoomfit) {
    eval_zoombox(evaluator);
  } else if (base.oncutplane) {
    project_box(mesh.bounds.box());
  }
  fitbox = kEmptyRect;
  const DRect3& z = base.zoombox;
  const double w = z.xmax - z.xmin, h = z.ymax - z.ymin;
  keepbox = {z.xmin - 0.05 * w, z.ymin - 0.05 * h, z.xmax + 0.05 * w, z.ymax + 0.05 * h};

  switch (mesh.dimension) {
    case 2:
      grid_build::copy_2d_cells(*this, evaluator, plot);
      if (base.gonxtree) grid_build::move_plot_grid(*this, evaluator);
      break;
    case 3:
      if (base.oncutplane) {
        grid_build::cut_3d_cells(*this, evaluator, plot);
        break;
      }
      if (base.onsurface < 1) Exec_Error("no plot surface selector");
      grid_build::copy_3d_surface(*this);
      if (base.gonxtree) grid_build::move_plot_grid(*this, evaluator);
      break;
    default: Parse_Error(base.gridloc, "This Plot Form is not supported in 1D");
  }

  base.pvalid = pmesh && pmesh->nodes() > 0;
  if (base.pvalid) {
    if (radius_axis(problem.metrics.system)) grid_build::off_axis(*this, problem.metrics.system);
    fix_labels();
    for (const DPoint3& p : pmesh->POS) fitbox.extend({p.x, p.y});
    pmesh->mesh_bounds();
    if (base.vectors) grid_build::vector_plot_mesh(*this);
  }
  return base.pvalid;
}

void PlotGrid::eval_zoombox(Evaluator& evaluator) {
  if (!base.zoomed || base.zoomfit) return;
  const int dimension = problem.mesh.dimension;
  DRect3& box = base.zoombox;
  box.xmin = evaluator.eval_in_context(base.zxtree);
  box.xmax = box.xmin + evaluator.eval_in_context(base.zdxtree);
  if (dimension > 1 && base.zytree) {
    box.ymin = evaluator.eval_in_context(base.zytree);
    box.ymax = box.ymin + evaluator.eval_in_context(base.zdytree);
  }
  if (dimension > 2) {
    if (base.zztree) {
      box.zmin = evaluator.eval_in_context(base.zztree);
      box.zmax = box.zmin + evaluator.eval_in_context(base.zdztree);
    }
    return;
  }
  const DRect whole = domain_box(problem);
  if (box.xmin > whole.xmax || whole.xmin > box.xmax)
    Parse_Error(base.zoomloc, "Empty ZOOM Box(X)");
  if (dimension == 2 && (box.ymin > whole.ymax || whole.ymin > box.ymax))
    Parse_Error(base.zoomloc, "Empty ZOOM Box(Y)");
}

void PlotGrid::fix_labels() {
  if (base.fromto || base.onloop > 0) return;
  if (problem.dimension != 2 && base.oncutplane) {
    base.axlabel = axis_terms(base.pmatrix, 1, problem);
    base.aylabel = axis_terms(base.pmatrix, 4, problem);
    return;
  }
  base.axlabel = problem.metrics.names[1];
  base.aylabel = problem.metrics.names[2];
}

void PlotGrid::project_box(const DRect3& box) {
  DRect flat = kEmptyRect;
  for (int corner = 0; corner < 8; ++corner) {
    const DPoint3 p{corner & 1 ? box.xmax : box.xmin, corner & 2 ? box.ymax : box.ymin,
                    corner & 4 ? box.zmax : box.zmin};
    const DPoint q = project(p);
    flat.extend(q);
  }
  base.zoombox.set_xy(flat);
}

DPoint PlotGrid::project(const DPoint3& point) const {
  if (!base.oncutplane) return {point.x, point.y};
  const auto& m = base.pmatrix;
  return {m[1] * point.x + m[2] * point.y + m[3] * point.z,
          m[4] * point.x + m[5] * point.y + m[6] * point.z};
}

DPoint3 PlotGrid::unproject(const DPoint& point) const {
  if (!base.oncutplane) return {point.x, point.y, 0};
  const auto& m = base.pmatrix;
  const DPoint3 u{m[1], m[2], m[3]}, v{m[4], m[5], m[6]};
  return u * point.x + v * point.y + cutplane.N * cutplane.D0;
}

double PlotGrid::plot_spot(int node, bool log) const {
  double value = 0;
  switch (base.axistag) {
    case AxisTag::distance:
    case AxisTag::node_position: value = pmesh->POS[node].x; break;
    case AxisTag::x: value = pmesh->REFPOS[node].x; break;
    case AxisTag::y: value = pmesh->REFPOS[node].y; break;
    case AxisTag::z: value = pmesh->REFPOS[node].z; break;
    default: Exec_Error("Illegal Axis Tag");
  }
  return log ? std::log(value) : value;
}

void PlotGrid::print(std::FILE* file, const char* caption) const {
  if (!file) return;
  std::fprintf(file, "PlotBase %d: %s\n", base.pbasenum, caption);
  std::fprintf(file, "  npointx=%d npointy=%d npointz=%d onloop=%d onsurface=%d axistag=%d\n",
               base.npointx, base.npointy, base.npointz, base.onloop, base.onsurface, base.axistag);
  std::fprintf(file, "  pvalid=%d zoomed=%d zoomfit=%d framed=%d framecut=%d fullgrid=%d\n",
               base.pvalid, base.zoomed, base.zoomfit, base.framed, framecut, base.fullgrid);
  std::fprintf(file, "  fromto=%d oncutplane=%d vectors=%d splittable=%d gridmapped=%d\n",
               base.fromto, base.oncutplane, base.vectors, base.splittable, base.gridmapped);
  std::fprintf(file, "  zoombox=(%g,%g,%g)-(%g,%g,%g)\n", base.zoombox.xmin, base.zoombox.ymin,
               base.zoombox.zmin, base.zoombox.xmax, base.zoombox.ymax, base.zoombox.zmax);
  std::fprintf(file, "  keepbox=(%g,%g)-(%g,%g) fitbox=(%g,%g)-(%g,%g)\n", keepbox.xmin,
               keepbox.ymin, keepbox.xmax, keepbox.ymax, fitbox.xmin, fitbox.ymin, fitbox.xmax,
               fitbox.ymax);
  std::fprintf(file, "  eleng=%g epoint1=(%g,%g,%g) epoint2=(%g,%g,%g)\n", eleng, epoint1.x,
               epoint1.y, epoint1.z, epoint2.x, epoint2.y, epoint2.z);
  std::fprintf(file, "  axlabel=%s aylabel=%s nodes=%d cells=%d\n", base.axlabel.c_str(),
               base.aylabel.c_str(), pmesh ? pmesh->nodes() : 0, pmesh ? pmesh->cells() : 0);
}

DRect3 plot::domain_extent(const PDEData& problem) {
  Bounds extent = problem.domain->bounds;
  if (problem.controls.moving && !problem.mesh.bounds.empty())
    check_bounds(extent, problem.mesh.bounds);
  return extent.box();
}

}  // namespace quorvex
