// A problem on the unit interval, square or cube, built by hand on a regular mesh.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/analysis/analyze.h"
#include "engine/analysis/coordinates.h"
#include "engine/assembly/cell_loop.h"
#include "engine/problem/run_setup.h"

namespace quorvex::box {

/// A tree with value semantics, so that equations read like formulas.
struct Term {
  Tree tree;
  Term(Tree from) : tree(std::move(from)) {}
  Term(double x) : tree(trees::new_real(x)) {}
  Term(const Term& other) : tree(trees::copy_tree(other.tree)) {}
  Term& operator=(Term other) { return tree = std::move(other.tree), *this; }
};
inline Term binary(Op op, Term a, Term b) {
  return trees::new_binary(op, std::move(a.tree), std::move(b.tree));
}
inline Term operator+(Term a, Term b) { return binary(Op::addop, a, b); }
inline Term operator-(Term a, Term b) { return binary(Op::subop, a, b); }
inline Term operator*(Term a, Term b) { return binary(Op::mulop, a, b); }
inline Term call(Op op, Term a) { return trees::new_unary(std::move(a.tree), op); }
inline Term leaf(Op op, int index) { return trees::new_node(op, index); }
inline Term coordinate(int axis) { return trees::coordinate_node(axis); }
inline Term d(int axis, Term a) {
  Term result = call(Op::deriv, a);
  result.tree->add_qualifier(axis);
  return result;
}

/// Boundary ids: the walls at 0 and 1 of each axis, and the plane x = 1/2 between the two regions.
constexpr int wall(int axis, int end) { return 2 * axis + end - 1; }
constexpr int kInterface = 7;

class Problem : public AssemblyHooks {
 public:
  JobState job;
  PDEData data{job};
  Assembly assembly{data, *this};
  MasterMatrix& master = assembly.master;
  const int dimension;
  double time = 0;

  /// `steps` cells along each axis; even.
  Problem(int dimension, int order, int steps, int fields = 1, int globals = 0)
      : dimension(dimension), steps_(steps), shape_(data.domain_spec) {
    data.dimension = shape_.dimension = dimension;
    data.order_in_force = order;
    data.region_count = 2;
    data.nvars = fields;
    data.nglobals = globals;
    for (int v = 1; v <= fields + globals; ++v)
      data.variables.new_variable(format_text("v%d", v), {},
                                  v > fields ? VariableKind::global : VariableKind::field);
    metrics::get_metric(data.metrics, format_text("CARTESIAN%d", dimension), 0);
    metrics::coords(data.metrics, data.symbols.outermost());
    data.solve_list.push(data.new_solve_set(SolveSetKind::equations));
    for (int region = 1; region <= 2; ++region) shape_.new_region(RegionKind::includereg);
    for (int v = 1; v <= fields + globals; ++v) shape_.var_in_region.push(BVector{1, 1});
    for (int id = 1; id <= kInterface + 1; ++id) {
      shape_.joints[shape_.joints.push({})].regions = {1, 2};
      edge& line = shape_.edges[shape_.edges.push({})];
      line.regions = {1, 2};
      line.joint1 = line.joint2 = 1;
      if (dimension < 3) continue;
      Face& face = shape_.faces[shape_.faces.push({})];
      face.below = 1;
      face.above = 2;
    }
    data.controls.direct = true;
  }

  Term laplacian(Term u) const {
    Term sum = d(1, d(1, u));
    for (int axis = 2; axis <= dimension; ++axis) sum = sum + d(axis, d(axis, u));
    return sum;
  }
  Term integral(Term integrand) {
    return leaf(Op::volint,
                fit::make_fit(data.formulas.fits, std::move(integrand.tree), 0, 0, {}, Op::volint));
  }

  /// `form` = 0; variable 0 makes it a constraint.
  void equation(int variable, Term form) {
    const EquationKind kind = variable == 0           ? EquationKind::constraint
                              : variable > data.nvars ? EquationKind::global
                                                      : EquationKind::field;
    const int number = data.formulas.equations.new_equation(kind);
    data.formulas.equations.set_equation(number, std::move(form.tree));
    data.formulas.equations[number].variable = variable;
    data.formulas.equations[number].solve_set = 1;
    if (variable == 0)
      data.nconstraints = data.constraint_eqs.push(number);
    else
      data.solve_sets[1].add(variable, number, false);
  }
  void condition(int id, BcKind kind, int variable, Term value) {
    attach(boundary(id), dimension == 1 && kind == BcKind::value ? BcKind::point_value : kind,
           variable, value);
  }
  /// At the origin, in two or three dimensions.
  void corner_condition(BcKind kind, int variable, Term value) {
    attach(shape_.joints[kInterface + 1], kind, variable, value);
  }
  /// Along the z axis.
  void edge_condition(BcKind kind, int variable, Term value) {
    attach(shape_.edges[kInterface + 1], kind, variable, value);
  }
  void make_periodic(int axis, int sign) {
    const int map = shape_.new_periodic();
    shape_.maps[map].sign = sign;
    shape_.maps[map].forward.offset[axis] = 1;
    shape_.maps[map].inverse.offset[axis] = -1;
    for (int end : {0, 1}) {
      BoundaryRecord& record = boundary(wall(axis, end));
      record.periodic = end == 0;
      record.map = map;
      record.image = wall(axis, 1 - end);
    }
  }

  /// Meshes, analyses and numbers the unknowns.
  void prepare() {
    build_mesh();
    control::order_selection(data);
    control::sizes(data);
    control::ulinks(data);
    data.select_quadrature();
    data.mesh.build_coefficients();
    analyze_eq(data);
    bool nonlinear = false;
    data.select_solve_set(nonlinear, 1);
    loading::map_master(assembly);
    master.settings.tolerance = 1e-12;
  }
  void assemble() {
    coupling::build_matrix(assembly, data.solution(), time);
    residual::build_residual(assembly, data.solution(), true, true, time);
  }
  void add(const DVector& increment) {
    master.add_unknowns(data.solution().values, data.solution().global_values,
                        data.constraint_values, increment);
  }
  /// One Newton step.
  bool step() {
    assemble();
    const bool solved = master.solve();
    master.unscale_solution();
    add(master.u);
    return solved;
  }

  double l2_error(int variable, const std::function<double(DPoint3)>& exact) {
    const Quadrature rule{dimension, std::array{9, 13, 15}[dimension - 1]};
    Element element;
    RulePoints points;
    double sum = 0;
    for (int cell = 1; cell <= data.mesh.cells(); ++cell) {
      data.mesh.load_cell(element, cell);
      element.gather_values(data.solution().values[variable]);
      points.place_cell(element, rule);
      for (Locator& at : points)
        sum += std::abs(at.weight) * std::pow(at.interpolate(element.coefs) - exact(at.point), 2);
    }
    return std::sqrt(sum);
  }

  void validate_fits(Evaluator&, bool) override {
    for (FitRecord& record : data.formulas.fits) {
      record.value = integrate(record.find_tree(1));
      record.valid = true;
    }
  }

 private:
  double integrate(TreeRef tree) {
    EvaluatorLease evaluator{source_of(data), data.mesh, &data.solution(), 0};
    double sum = 0;
    for (int cell = 1; cell <= data.mesh.cells(); ++cell) {
      data.mesh.load_cell(evaluator->element, cell);
      evaluator->cell_quadrature();
      sum += evaluator->cell_integral(tree, true);
    }
    return sum;
  }
  BoundaryRecord& boundary(int id) {
    if (dimension == 1) return shape_.joints[id];
    if (dimension == 2) return shape_.edges[id];
    return shape_.faces[id];
  }
  void attach(BoundaryRecord& to, BcKind kind, int variable, Term value) {
    bcs& table = *shape_.conditions;
    LVector list(data.nvars);
    list[variable] = table.find_or_add_bc(std::move(value.tree), kind, variable, 1);
    to.tag = table.merge_tags(to.tag, table.find_or_add_tag(list), {});
  }
  /// The boundary on which a point in the middle of a side lies.
  int boundary_at(const DPoint3& point) const {
    for (int axis = 1; axis <= dimension; ++axis)
      for (int end : {0, 1})
        if (std::abs(point[axis] - end) < 1e-9) return wall(axis, end);
    return std::abs(point.x - 0.5) < 1e-9 ? kInterface : 0;
  }

  /// Each small cube is cut into the simplices along its monotone paths.
  void build_cells() {
    CompMesh& mesh = data.mesh;
    const int stride[] = {1, steps_ + 1, (steps_ + 1) * (steps_ + 1), 0};
    const int count = stride[dimension - 1] * (steps_ + 1);
    for (int i = 0; i < count; ++i) {
      DPoint3 point;
      for (int axis = 1; axis <= dimension; ++axis)
        point[axis] = static_cast<double>(i / stride[axis - 1] % (steps_ + 1)) / steps_;
      mesh.new_node(point);
    }
    for (int node = 1; node <= count; ++node) {
      const DPoint3 low = mesh.POS[node];
      if (std::max({low.x, low.y, low.z}) == 1) continue;
      const int region = low.x < 0.5 ? 1 : 2;
      std::array<int, 3> axes{0, 1, 2};
      do {
        std::array<int, 4> n{node};
        for (int k = 0; k < 3; ++k) n[k + 1] = n[k] + stride[axes[k]];
        if (((axes[0] > axes[1]) + (axes[0] > axes[2]) + (axes[1] > axes[2])) % 2)
          std::swap(n[0], n[1]);
        if (dimension == 1) mesh.new_cell1(n[0], n[1], region);
        if (dimension == 2) mesh.new_cell2(n[0], n[1], n[2], region);
        if (dimension == 3) mesh.new_cell3(n[0], n[1], n[2], n[3], region);
      } while (std::next_permutation(axes.begin(), axes.begin() + dimension));
    }
  }

  void build_mesh() {
    CompMesh& mesh = data.mesh;
    mesh.set_basis(dimension, data.order_in_force, 1);
    mesh.face_tags_on = dimension == 3;
    build_cells();
    mesh.resolve_nabors();
    mesh.build_side_lists(true);
    for (int side = 1; side <= mesh.sides(); ++side) {
      DPoint3 centre;
      for (int node : mesh.side_node_list(side))
        if (node) centre += mesh.POS[node] / dimension;
      mesh.SBDID[side] = boundary_at(centre);
      mesh.SIDEKIND[side] = mesh.SBDID[side] ? dimension : 0;
    }
    mesh.build_leg_lists(true);
    for (int leg = 1; leg <= mesh.legs(); ++leg) {
      const auto [a, b] = mesh.leg_end_nodes(leg);
      if ((mesh.POS[a] + mesh.POS[b]).xy() != DPoint{}) continue;
      mesh.LEGKIND[leg] = NodeKind::edge;
      mesh.LBDID[leg] = kInterface + 1;
    }
    for (int node = 1; node <= (dimension == 1 ? mesh.nodes() : 1); ++node) {
      mesh.NBDID[node] = dimension == 1 ? boundary_at(mesh.POS[node]) : kInterface + 1;
      if (mesh.NBDID[node]) mesh.NODEKIND[node] = NodeKind::joint;
    }
    mesh.map_periodics();
    mesh.split_jumps();
  }

  const int steps_;
  domain& shape_;
};

}  // namespace quorvex::box
