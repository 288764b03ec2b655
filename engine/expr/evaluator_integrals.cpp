// Sums over the rule points of a cell, side or leg: integrals, residual vectors and Jacobians.
#include <array>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/wide_vectors.h"
#include "engine/expr/evaluator_scopes.h"

namespace quorvex {

using enum Op;

namespace {

void zero(DMatrix& matrix, int rows, int columns) {
  matrix.Resize(rows, columns);
  std::fill(matrix.begin(), matrix.end(), 0.0);
}

/// `sum` and `values` are distinct arrays.
void add_scaled(BasisArray& sum, double factor, const BasisArray& values) {
  double* __restrict entry = sum.begin();
  const double* __restrict value = values.begin();
  for (int j = 0, n = values.size(); j < n; ++j) entry[j] += factor * value[j];
}

/// matrix(i, j) += factor * rows[i] * columns[j]
void add_outer_product(DMatrix& matrix, double factor, const BasisArray& rows,
                       const BasisArray& columns) {
  const int width = columns.size();
  const double* __restrict right = columns.begin();
  double* __restrict line = matrix.begin();
  for (double row : rows) {
    const double left = factor * row;
    for (int j = 0; j < width; ++j) line[j] += left * right[j];
    line += matrix.cols;
  }
}

/// Outer products waiting to be added to a matrix together.
class OuterProducts {
 public:
  explicit OuterProducts(DMatrix& matrix) : matrix_(matrix) {}

  /// Where the columns of the next product are to be written: an empty array.
  BasisArray& next_columns() {
    if (count_ == kMost) flush();
    terms_[count_].columns.clear();
    return terms_[count_].columns;
  }

  /// matrix(i, j) += factor * rows[i] * columns[j] with the columns just written, now or at the
  /// next `flush`. The rows are copied.
  void add_next(double factor, const BasisArray& rows) {
    if (count_ > 0 && rows.size() != terms_[0].rows.size()) {
      const int waiting = count_;
      flush();
      terms_[0].columns = terms_[waiting].columns;
    }
    Term& term = terms_[count_++];
    term.factor = factor;
    term.rows = rows;
  }

  /// Adds the waiting products. Each entry takes them in the order they came, one sum after
  /// another, as separate passes over the matrix would; one pass reads and writes it once. The
  /// entries of a row are independent, so they go through four to an instruction where the
  /// processor can.
  void flush() {
    if (count_ == 0) return;
    on_wide_vectors([this] {
      switch (count_) {
        case 1: add_all<1>(); break;
        case 2: add_all<2>(); break;
        case 3: add_all<3>(); break;
        default: add_all<kMost>(); break;
      }
    });
    count_ = 0;
  }

 private:
  static constexpr int kMost = 4;
  struct Term {
    double factor = 0;
    BasisArray rows, columns;
  };

  template <int N>
  void add_all() {
    const int height = terms_[0].rows.size(), width = terms_[0].columns.size();
    double* __restrict line = matrix_.begin();
    for (int i = 0; i < height; ++i, line += matrix_.cols) {
      double left[N];
      const double* __restrict right[N];
      for (int k = 0; k < N; ++k) {
        left[k] = terms_[k].factor * terms_[k].rows.begin()[i];
        right[k] = terms_[k].columns.begin();
      }
      for (int j = 0; j < width; ++j) {
        double entry = line[j];
        for (int k = 0; k < N; ++k) entry += left[k] * right[k][j];
        line[j] = entry;
      }
    }
  }

  DMatrix& matrix_;
  std::array<Term, kMost> terms_;
  int count_ = 0;
};

void store(DVector& out, const BasisArray& values) {
  out.assign_from_array(values.begin(), values.size());
}

}  // namespace

/// A weak form is a signed sum of integral nodes and constants; calls term(node, sign) for each.
template <class Term>
void Evaluator::for_each_term(const TreeNode& node, double sign, const Term& term) {
  const auto walk = [&](int n, double factor) {
    if (node.leaf(n)) for_each_term(*node.leaf(n), factor * sign, term);
  };
  // clang-format off
  switch (node.op) {
    case realzero: return;
    case negateop: return walk(1, -1);
    case passive: return walk(1, 1);
    case addop: walk(1, 1); return walk(2, 1);
    case subop: walk(1, 1); return walk(2, -1);
    default: return term(node, sign);
  }
  // clang-format on
}

void Evaluator::eval_test_array(BasisArray& out, TreeRef tree) {
  out.assign(point_basis_count, 0);
  if (!tree) return;
  for_each_term(*tree, 1, [&](const TreeNode& term, double sign) {
    if (term.op == integral) return add_scaled(out, sign * operand(term, 1), test_values(term));
    BasisArray values(out.size(), term.value);
    if (term.op == square || term.op == abs) {
      eval_test_array(values, term.leaf(1));
      for (double& value : values) value = term.op == abs ? std::abs(value) : value * value;
    } else if (term.op != realval) {
      illegal_operator(term);
    }
    add_scaled(out, sign, values);
  });
}

double Evaluator::cell_integral(TreeRef tree, bool weighted) {
  const FormProgram* form = tree && tree->forms ? tree->forms->value.get() : nullptr;
  if (form) begin_program_pass(*form);
  double sum = 0;
  for_each_point(cell_points, tree, [&](Locator& point) {
    const double value = form ? run(*form, form->whole()) : eval_scalar(tree);
    sum += value * (weighted ? point.weight : 1);
  });
  return sum;
}

double Evaluator::side_integral(TreeRef tree, int side, bool weighted) {
  double sum = 0;
  for_each_point(side_points[side], tree,
                 [&](Locator& point) { sum += eval_scalar(tree) * (weighted ? point.weight : 1); });
  return sum;
}

Evaluator::Moments Evaluator::cell_integral_and_square(TreeRef tree) {
  const auto bare_field = [](const TreeNode& node) {
    return node.op == varble && node.valueclass == ValueClass::Scalar && node.qualifier(1) == 0 &&
           node.qualifier(2) == 0 && node.qualifier(3) == 0;
  };
  if (tree && bare_field(*tree)) return field_moments(*tree);
  Moments sums;
  for_each_point(cell_points, tree, [&](Locator& point) {
    const double value = eval_scalar(tree);
    sums.integral += point.weight * value;
    sums.square += point.weight * value * value;
  });
  return sums;
}

/// `field_value` of a bare field at every cell point, with what holds for the whole cell looked
/// up once. Cell points lie on no side or corner, so the field is active at all or none of them.
Evaluator::Moments Evaluator::field_moments(const TreeNode& node) {
  Moments sums;
  if (cell_points.size() == 0) return sums;
  const Context context(*this, &node);
  require_cell(node);
  const DVector& row = field_row(node, solution_set(node, solution).values, node.index);
  if (row.size() <= 1 || !source_->variable_exists(node.index, element.region)) return sums;
  load_element_values();
  const DVector& coefs = element.values[node.index];
  for (Locator& point : cell_points) {
    if (!point.basis_valid) point.eval_basis();
    sums.add(point.weight, point.values.begin(), coefs.begin(), point.values.size());
  }
  return sums;
}

void Evaluator::integrate_basis_array(BasisArray& out, TreeRef tree) {
  out.assign(point_basis_count, 0);
  if (!tree || tree->op == realzero) return;
  if (const FormProgram* form = tree->forms ? tree->forms->residual.get() : nullptr) {
    begin_program_pass(*form);
    if (form->steps_only) {
      for_each_point(cell_points, tree,
                     [&](Locator& point) { add_program_tests(out, point.weight, *form); });
      return;
    }
    for_each_point(cell_points, tree, [&](Locator& point) {
      BasisArray integrand;
      program_test_array(integrand, *form);
      add_scaled(out, point.weight, integrand);
    });
    return;
  }
  for_each_point(cell_points, tree, [&](Locator& point) {
    BasisArray integrand;
    eval_test_array(integrand, tree);
    add_scaled(out, point.weight, integrand);
  });
}

void Evaluator::gradient_matrices(DMatrix* x, DMatrix* y, DMatrix* z, TreeRef tree) {
  const std::array matrices = {x, y, z};
  for (DMatrix* matrix : matrices)
    if (matrix) zero(*matrix, point_basis_count, element.NCOF);
  if (!tree || tree->op == realzero) return;
  for_each_point(cell_points, tree, [&](Locator& point) {
    BasisArray integrand;
    eval_test_array(integrand, tree);
    for (int axis = 1; axis <= 3; ++axis)
      if (DMatrix* matrix = matrices[axis - 1])
        add_outer_product(*matrix, point.weight, integrand, point.gradient(axis));
  });
}

void Evaluator::cell_jacobian(DMatrix& out, TreeRef tree) {
  volume_matrix(out, tree, element.NCOF);
}

void Evaluator::cell_jacobian_column(DMatrix& out, TreeRef tree) { volume_matrix(out, tree, 1); }

void Evaluator::volume_matrix(DMatrix& out, TreeRef tree, int columns) {
  zero(out, point_basis_count, columns);
  if (!tree || tree->op == realzero) return;
  const auto add = [&](const TreeNode& term, double weight, const BasisArray& trial) {
    if (trial.size() == columns) return add_outer_product(out, weight, test_values(term), trial);
    const auto nonzero = [](double value) { return value != 0; };
    if (trial.size() != 1 && std::any_of(trial.begin(), trial.end(), nonzero)) {
      trees::dump_tree(tree, thread_context().out, "VOL_JACOBIAN");
      eval_error(*tree, "VOL_JACOBIAN Array size mismatch");
    }
  };
  if (const FormProgram* form = tree->forms ? tree->forms->jacobian.get() : nullptr) {
    begin_program_pass(*form);
    OuterProducts products{out};
    for_each_point(cell_points, tree, [&](Locator& point) {
      for (const FormProgram::Term& term : form->terms) {
        if (term.use == FormProgram::Use::skip) continue;
        BasisArray& trial = products.next_columns();
        program_trial(trial, *form, term);
        if (trial.size() != columns) {
          add(*term.node, 0, trial);
          continue;
        }
        // The test functions are copied: a later term's evaluation may place the point again.
        products.add_next(term.sign * point.weight, test_values(*term.node));
      }
      products.flush();
    });
    return;
  }
  for_each_point(cell_points, tree, [&](Locator& point) {
    for_each_term(*tree, point.weight, [&](const TreeNode& term, double weight) {
      if (term.op == bintegral || term.op == realval) return;
      if (term.op != integral) illegal_operator(term);
      BasisArray trial;
      eval_basis_array(trial, term.leaf(1));
      add(term, weight, trial);
    });
  });
}

void Evaluator::side_basis_integral(BasisArray& out, TreeRef tree, int side) {
  boundary_vector(out, tree, side_points[side]);
}

void Evaluator::leg_basis_integral(BasisArray& out, TreeRef tree, int leg) {
  boundary_vector(out, tree, leg_points[leg]);
}

void Evaluator::boundary_vector(BasisArray& out, TreeRef tree, RulePoints& points) {
  out.assign(element.NCOF, 0);
  if (!tree) return;
  for_each_point(points, tree, [&](Locator& point) {
    double sum = 0;
    for_each_term(*tree, 1, [&](const TreeNode& term, double sign) {
      if (term.op != realval && term.op != bintegral) illegal_operator(term);
      sum += sign * (term.op == realval ? term.value : operand(term, 1) * boundary_weight(term));
    });
    add_scaled(out, sum, point.values);
  });
}

void Evaluator::side_matrix(DMatrix& out, TreeRef tree, int side) {
  boundary_matrix(out, tree, side_points[side]);
}

void Evaluator::leg_matrix(DMatrix& out, TreeRef tree, int leg) {
  boundary_matrix(out, tree, leg_points[leg]);
}

void Evaluator::boundary_matrix(DMatrix& out, TreeRef tree, RulePoints& points) {
  zero(out, element.NCOF, element.NCOF);
  if (!tree) return;
  for_each_point(points, tree, [&](Locator& point) {
    for_each_term(*tree, 1, [&](const TreeNode& term, double sign) {
      if (term.op == integral) return;
      if (term.op != realval && term.op != bintegral) illegal_operator(term);
      BasisArray trial(1, term.value);
      if (term.op == bintegral) {
        eval_basis_array(trial, term.leaf(1));
        sign *= boundary_weight(term);
      }
      if (trial.size() > out.cols) eval_error(term, "Vector Size Mismatch.");
      add_outer_product(out, sign, point.values, trial);
    });
  });
}

void Evaluator::eval_basis_array(DVector& out, TreeRef tree) {
  BasisArray values;
  eval_basis_array(values, tree);
  store(out, values);
}

void Evaluator::basis_array_in_context(DVector& out, TreeRef tree, const BitVector* regions) {
  BasisArray values;
  basis_array_in_context(values, tree, regions);
  store(out, values);
}

void Evaluator::integrate_basis_array(DVector& out, TreeRef tree) {
  BasisArray values;
  integrate_basis_array(values, tree);
  store(out, values);
}

void Evaluator::side_basis_integral(DVector& out, TreeRef tree, int side) {
  BasisArray values;
  side_basis_integral(values, tree, side);
  store(out, values);
}

void Evaluator::leg_basis_integral(DVector& out, TreeRef tree, int leg) {
  BasisArray values;
  leg_basis_integral(values, tree, leg);
  store(out, values);
}

}  // namespace quorvex
