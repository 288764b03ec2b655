#include "engine/plot/grid/plot_data.h"

#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex {
namespace {

/// The definition of a function in the region of the loaded cell; it must be a scalar.
const TreeNode* scalar_tree(const TreeVector& function, int region) {
  const TreeNode* tree = function.find(region);
  if (!tree) tree = function.find(1);
  if (tree && tree->valueclass != ValueClass::Scalar) Parse_Error_node(tree, "Invalid Plot Data");
  return tree;
}

/// Runs a builder. A fault while evaluating goes to the thread's output file with the tree being
/// evaluated, and becomes a script error at that tree.
template <class Body>
auto reporting(const char* label, Evaluator& evaluator, Body body) {
  try {
    return body();
  } catch (const RTException& fault) {
    const TreeNode* tree = evaluator.current_node;
    if (!tree) throw;
    if (std::FILE* out = thread_context().out) {
      std::fprintf(out, "%s: %s\nEVALUATING", label, fault.message.c_str());
      trees::dump_tree(tree, out);
      if (evaluator.context_tree) trees::dump_tree(evaluator.context_tree, out, "IN CONTEXT");
    }
    if (fault.category == stop_parse) throw;
    Parse_Error_node(tree, fault.message);
  }
}

void require_reference(int reference) {
  if (reference == 0) Exec_Error("Invalid Plot Cell Map");
}

}  // namespace

bool ValueRange::widen(double value, const DPoint& at) {
  if (!std::isfinite(value)) return false;
  if (value > data_max) data_max = value, max_at = at;
  if (value < data_min) data_min = value, min_at = at;
  return true;
}

bool build_contour_data(PlotGrid& grid, DVector& values, ValueRange& range,
                        const TreeVector& function, Evaluator& evaluator) {
  return reporting("BUILD_CONTOUR_DATA", evaluator, [&] {
    TraceScope trace{"PlotBase::build_contour_data"};
    range.reset_data();
    const CompMesh& mesh = grid.problem.mesh;
    if (grid.base.matrixgrid) {
      DMatrix matrix;
      evaluator.eval_matrix(matrix, function.find(1));
      const int rows = matrix.rows, cols = matrix.cols;
      if (rows < 2 || cols < 2) return false;
      values.create(rows * cols);
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
          const double v = matrix(i, j);
          values[(i - 1) * cols + j] = v;
          if (!range.widen(v, {})) return false;
        }
      grid_build::build_matrixgrid(grid, rows, cols, evaluator);
      return grid.pmesh && grid.pmesh->nodes() == rows * cols;
    }
    const PlotMesh& plot_mesh = *grid.pmesh;
    values.create(plot_mesh.nodes());
    values.fill(0);
    BitVector visited(plot_mesh.nodes());
    Element& element = evaluator.element;
    const int m = plot_mesh.corners();
    for (int cell = 1; cell <= plot_mesh.cells(); ++cell) {
      if (cell % 4096 == 0) grid.problem.tick();
      const int reference = plot_mesh.REFCELL[cell];
      require_reference(reference);
      mesh.load_cell(element, reference);
      DPoint3 pull{};
      for (int k = 1; k <= m; ++k) pull = pull + plot_mesh.REFPOS[plot_mesh.NODIX[cell][k]];
      pull = pull * 0.001;
      const TreeNode* tree = scalar_tree(function, element.region);
      for (int k = 1; k <= m; ++k) {
        const int node = plot_mesh.NODIX[cell][k];
        if (!node || visited[node]) continue;
        // A little way into the cell, so that a field that jumps at its sides takes its own value.
        element.locator.localize((plot_mesh.REFPOS[node] + pull) / (1 + 0.001 * m));
        if (grid.base.oncutplane) element.locator.set_normal(grid.cutplane.N);
        // On a surface the value is that of the face the plot cell lies in.
        if (grid.base.onsurface > 0 && plot_mesh.REFSIDE[cell])
          element.locator.side = plot_mesh.REFSIDE[cell];
        const double v = evaluator.eval_in_context(tree);
        values[node] = v;
        const DPoint3& at = plot_mesh.POS[node];
        if (!range.widen(v, {at.x, at.y})) return false;
        if (node % 4096 == 0) grid.problem.tick();
        visited.set(node);
      }
    }
    return true;
  });
}

bool build_vector_data(const PlotGrid& grid, DPointVector& vectors, ValueRange& range,
                       const TreeVector& function, Evaluator& evaluator) {
  return reporting("BUILD_VECTOR_DATA", evaluator, [&] {
    TraceScope trace{"PlotBase::build_vector_data"};
    range.reset_data();
    const CompMesh& mesh = grid.problem.mesh;
    const PlotMesh& plot_mesh = *grid.pmesh;
    vectors.create(plot_mesh.nodes());
    vectors.fill({0, 0});
    BitVector visited(plot_mesh.nodes());
    Element& element = evaluator.element;
    for (int cell = 1; cell <= plot_mesh.cells(); ++cell) {
      if (cell % 4096 == 0) grid.problem.tick();
      const int reference = plot_mesh.REFCELL[cell];
      require_reference(reference);
      mesh.load_cell(element, reference);
      const TreeNode* tree = function.find(element.region);
      if (!tree) tree = function.find(1);
      if (tree && tree->op == Op::vector)
        for (const Tree& component : tree->leaves())
          if (component && component->valueclass != ValueClass::Scalar)
            Parse_Error_node(tree, "Vector components must be scalar");
      for (int k = 1; k <= plot_mesh.corners(); ++k) {
        const int node = plot_mesh.NODIX[cell][k];
        if (!node || visited[node]) continue;
        element.locator.localize(plot_mesh.REFPOS[node]);
        if (grid.base.oncutplane) element.locator.set_normal(grid.cutplane.N);
        DPoint3 v{};
        evaluator.eval_vector_in_context(v, tree);
        const DPoint w = grid.base.oncutplane ? grid.project(v) : DPoint{v.x, v.y};
        vectors[node] = w;
        const DPoint3& at = plot_mesh.POS[node];
        if (!range.widen(norm(w), {at.x, at.y})) return false;
        visited.set(node);
      }
    }
    return true;
  });
}

bool build_line_data(const PlotGrid& grid, DVector2& values, ValueRange& range,
                     const TreeVector2& functions, Evaluator& evaluator) {
  return reporting("BUILD_LINE_DATA", evaluator, [&] {
    TraceScope trace{"PlotBase::build_line_data"};
    range.reset_data();
    const CompMesh& mesh = grid.problem.mesh;
    const PlotMesh& path = *grid.pmesh;
    const int count = functions.size();
    values.resize_all(count, path.nodes());
    values.fill(0.0);
    // Across a jump both sides are loaded, one in each evaluator.
    EvaluatorLease far{evaluator.source(), mesh, evaluator.solution, evaluator.time};
    Element& element = evaluator.element;
    BitVector visited(path.nodes());
    for (int cell = 1; cell <= path.cells(); ++cell) {
      if (cell % 4096 == 0) grid.problem.tick();
      const int reference = path.REFCELL[cell];
      require_reference(reference);
      const int side = path.REFSIDE.size() >= cell ? path.REFSIDE[cell] : 0;
      mesh.load_cell(element, reference);
      bool two_sided = false;
      int far_side = 0;
      if (side && mesh.dimension == 2 && mesh.sides_valid) {
        const int entry = mesh.NABOR[reference][side];
        if (entry < 0 && (mesh.SIDEFLAGS[mesh.SIDIX[reference][side]] & SideFlag::jump)) {
          mesh.load_cell(far->element, -entry);
          far_side = mesh.facing_side(reference, side);
          two_sided = true;
        }
      }
      const int a = path.NODIX[cell][1], b = path.NODIX[cell][2];
      const DPoint3 d = path.REFPOS[b] - path.REFPOS[a];
      DPoint3 normal;
      if (grid.base.fromto)
        normal = {grid.base.pcoef[1], grid.base.pcoef[2], grid.base.pcoef[3]};
      else
        normal = grid.rightnormal ? DPoint3{d.y, -d.x, 0} : DPoint3{-d.y, d.x, 0};
      for (int node : {a, b}) {
        if (!node || visited[node]) continue;
        Locator& at = element.locator;
        at.localize(path.REFPOS[node]);
        if (mesh.dimension == 2) at.side = side;
        at.set_tangent(d);
        at.set_normal(normal);
        at.neighbour = nullptr;
        if (two_sided) {
          Locator& other = far->element.locator;
          other.localize(path.REFPOS[node]);
          other.side = far_side;
          other.set_tangent(d);
          other.set_normal(normal * -1.0);
          at.neighbour = &other;
        }
        for (int f = 1; f <= count; ++f) {
          const TreeNode* tree = functions[f].find(element.region);
          if (!tree) tree = functions[f].find(1);
          const double v = evaluator.eval_in_context(tree);
          values[f][node] = v;
          const DPoint3& p = path.POS[node];
          if (!range.widen(v, {p.x, p.y})) return false;
        }
        at.neighbour = nullptr;
        visited.set(node);
      }
    }
    return true;
  });
}

bool build_meshplot1(PlotGrid& grid, DVector& numbers, ValueRange& range,
                     const TreeVector& function, Evaluator& evaluator) {
  TraceScope trace{"PlotBase::build_meshplot1"};
  range.reset_data();
  const CompMesh& mesh = grid.problem.mesh;
  PlotMesh& path = *grid.pmesh;
  numbers.create(path.nodes());
  BitVector visited(path.nodes());
  Element& element = evaluator.element;
  for (int cell = 1; cell <= path.cells(); ++cell) {
    const int reference = path.REFCELL[cell];
    require_reference(reference);
    mesh.load_cell(element, reference);
    const TreeNode* tree = scalar_tree(function, element.region);
    for (int k = 1; k <= 2; ++k) {
      const int node = path.NODIX[cell][k];
      if (!node || visited[node]) continue;
      element.locator.localize(path.REFPOS[node]);
      const double x = evaluator.eval_in_context(tree);
      if (!std::isfinite(x)) return false;
      path.POS[node].x = x;
      visited.set(node);
    }
  }
  for (int k = 1; k <= path.nodes(); ++k) numbers[k] = k;
  // The abscissa is the moved position.
  grid.fitbox.xmin = 1e300, grid.fitbox.xmax = -1e300;
  for (int k = 1; k <= path.nodes(); ++k) {
    grid.fitbox.xmin = std::min(grid.fitbox.xmin, path.POS[k].x);
    grid.fitbox.xmax = std::max(grid.fitbox.xmax, path.POS[k].x);
  }
  range.lower = range.data_min = std::min(0.0, range.lower);
  range.upper = range.data_max = std::max(range.upper, static_cast<double>(path.nodes()));
  return true;
}

DPoint3 gridmap(const PlotGrid& grid, const DPoint& point, int cell, const TreeVector2& functions,
                Evaluator& evaluator) {
  return reporting("GRIDMAP", evaluator, [&] {
    DPoint3 out{};
    Element& element = evaluator.element;
    grid.problem.mesh.load_cell(element, cell);
    element.locator.localize(grid.unproject(point));
    if (functions.size() >= 1)
      out.x = evaluator.eval_in_context(scalar_tree(functions[1], element.region));
    if (functions.size() >= 2)
      out.y = evaluator.eval_in_context(scalar_tree(functions[2], element.region));
    return out;
  });
}

}  // namespace quorvex
