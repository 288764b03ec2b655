// The records of the script functions whose value is not local to a point: projections, extremes,
// integrals, point values and boundary positions, and the RESOLVE and FRONT clauses.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/expr/fit_values.h"

namespace quorvex {

/// Record numbers, each once, in order of discovery.
using FitNumbers = std::vector<int>;

/// Appends a number that is neither 0 nor in the list; false otherwise.
bool push_unique_nonzero(std::vector<int>& list, int number);

struct FitRecord : FitValues {
  int number = 0;
  Op op = Op::undef;  ///< of the call that made it; `undef` for a FRONT clause
  /// Smoothing weight, mask of an extreme, point of a VAL, RESOLVE weight or FRONT width.
  Tree second_expression;
  int integer_key = 0;  ///< of JACOBIAN(u, v): the number of v. The expression is u
  double numeric_key = 0;
  int first_number = 0;                ///< region, surface or boundary path; 0 by name or all
  int second_number = 0;               ///< layer or region
  std::vector<std::string> selectors;  ///< as written; the first is at 0
  TextLoc position;                    ///< of the reference

  // Filled by the analysis.
  Tree general_tree;        ///< `expression` by the general definitions, for the functions of time
  TreeVector second_trees;  ///< [region] `second_expression` as analysed
  /// Changes of this class or a lower one make the record invalid.
  RhsClass level = RhsClass::Constex;
  bool always = false;  ///< it depends on time, so every invalidation hits it
  FitNumbers fit_dependencies;
  std::vector<int> variable_dependencies;
  int tree_size = 0;
  int shared_tree_size = 0;

  double previous_integrand = 0;  ///< of a time integral
};

/// Records count from 1 and never move.
class FitList {
 public:
  int count() const { return static_cast<int>(records_.size()); }
  FitRecord& operator[](int number) { return records_[number - 1]; }
  const FitRecord& operator[](int number) const { return records_[number - 1]; }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  /// Adopts the record, unless one with the same op, keys, selectors and trees exists. Returns the
  /// number of the one that stands for it.
  int find_or_add(FitRecord record);

 private:
  std::deque<FitRecord> records_;
};

namespace fit {

// Equal calls share one record. Each form consumes its trees and returns the record's number.
int make_fit(FitList& fits, Tree expression, int integer_key, Op op, double numeric_key);
int make_fit(FitList& fits, Tree expression, int first_number, std::string selector, Op op);
int make_fit(FitList& fits, Tree expression, int first_number, int second_number,
             std::vector<std::string> selectors, Op op);
int make_fit(FitList& fits, Tree expression, Tree second_expression, Op op);

/// Whether a node of this op has a record's number as its index.
bool is_fit_reference(Op op);

/// Appends everything that the listed records depend on, breadth first.
void fit_closure(const FitList& fits, FitNumbers& list);

/// A script error when the list holds a time integral.
void notints(const FitList& fits, const FitNumbers& list);

/// Invalidates the records of that level or above (`Varex` after a new solution, `Constex` after a
/// new mesh or stage) and those that depend on time. With a list of variables, only those records
/// among them that use one of the variables.
void invalidate_fits(FitList& fits, RhsClass level, const std::vector<int>* variables = nullptr);

}  // namespace fit
}  // namespace quorvex
