// The named definitions of a script: plain and regional values, functions, staged values, points,
// strings, arrays and matrices, and the tables that they refer to.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/expr/table_record.h"
#include "engine/expr/tree_vector.h"
#include "engine/problem/id_record.h"

namespace quorvex {

/// Parameter numbers in ascending order, each once.
using ParameterList = std::vector<int>;

struct ParameterRecord {
  // Filled by the parser. The analysis leaves these trees alone, as it runs again for each stage.
  std::string name;
  IdKind kind = IdKind::parameter;
  std::string string_value;
  /// The general definition. Of an array or matrix that is `element_defined`, the `undef` node of
  /// the declaration, whose `RHSClass` is that of the least constant element.
  Tree definition;
  TreeVector region_definitions;         ///< [region number]
  TreeVector layer_definitions;          ///< [layer]
  TreeVector2 layer_region_definitions;  ///< [layer][region number]
  TreeVector elements;                   ///< of an array
  TreeVector2 matrix_rows;               ///< of a matrix
  /// It has a region or layer definition, or (once analysed) depends on a parameter that has.
  bool compartment_defined = false;
  bool layer_defined = false;
  bool element_defined = false;        ///< given element by element, not by one expression
  bool constant_elements = false;      ///< CONST ARRAY or CONST MATRIX
  bool optimisation_variable = false;  ///< stays a reference in analysed trees
  bool shapes_domain = false;          ///< a number of the domain reads it, also indirectly
  bool movable_point = false;

  // Filled by the analysis.
  ParameterList dependencies;        ///< direct and indirect
  int joint = 0;                     ///< the domain joint that a movable point follows
  Tree expanded;                     ///< `definition` with everything substituted and expanded
  TreeVector expanded_compartments;  ///< [compartment]
  /// [compartment + 1] the expanded elements; slot 1 holds the general ones. Empty until locked.
  TreeVector2 locked_elements;
  TreeVector3 locked_rows;

  bool is_array() const { return kind == IdKind::array_name; }
  bool is_matrix() const { return kind == IdKind::matrix_name; }
  /// Forgets everything that was expanded from the parsed trees.
  void unlock();
};

/// Parameters and tables count from 1, and their records never move.
class Parameter {
 public:
  int count() const { return static_cast<int>(records_.size()); }
  /// "UNDEFINED PARAM" for a number out of range, here and in everything below.
  ParameterRecord& operator[](int number);
  const ParameterRecord& operator[](int number) const;

  /// The values of a staged name are consecutive records of one name and kind.
  int new_param(std::string_view name, IdKind kind);

  /// Region and layer 0 give the general definition. Returns whether an earlier region or layer
  /// definition was replaced. A definition that closes a cycle is a script error.
  bool define_param(int number, int region, int layer, Tree tree);
  bool define_string_param(int number, int region, int layer, std::string text);
  void define_expanded_param(int number, int compartment, Tree tree);
  /// The cycle test of `define_param`, for callers that store elements directly.
  void refuse_recursion(int number) const;

  /// The most specific parsed definition; null when there is none.
  TreeNode* get_compartment_param(int number, int region, int layer) const;
  /// The definition in force, expanded if the analysis has run. Compartment 0 gives the general
  /// one.
  TreeNode* get_param(int number, int compartment) const;
  /// The record that holds a staged name's value at a stage; `number` is its first record.
  int staged_number(int number, int stage) const;

  /// Adds the parameters that the tree refers to, and all that those depend on.
  void trace_params(TreeRef tree, ParameterList& list) const;
  /// Traces into the used-parameter list.
  void mark_used(TreeRef tree) { trace_params(tree, used); }

  /// Fills every record's `dependencies` and `evaluation_order`, and spreads `compartment_defined`
  /// to dependent parameters.
  void param_dependencies();

  TableRecord& new_table(std::string name);
  TableRecord& table(int number) const;
  int table_count() const { return static_cast<int>(tables_.size()); }

  // Listings for the debug file.
  void print_params(std::FILE* file) const;
  void print_expanded_params(std::FILE* file) const;
  void summarize_expanded_params(std::FILE* file) const;
  /// The names in columns, five to a line.
  void print_names(std::FILE* file, const ParameterList& list) const;

  std::vector<int> evaluation_order;  ///< each parameter after all that it depends on
  ParameterList used;                 ///< referred to by an evaluated or analysed tree

 private:
  void add_references(TreeRef tree, ParameterList& list) const;
  ParameterList direct_dependencies(int number) const;
  void add_closure(ParameterList& list) const;
  void print_param(std::FILE* file, int number) const;

  std::vector<std::unique_ptr<ParameterRecord>> records_;
  std::vector<std::unique_ptr<TableRecord>> tables_;
};

}  // namespace quorvex
