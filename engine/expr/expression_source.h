// Everything that trees refer to but do not hold. The problem implements `ExpressionSource`.
//
// Every operation has a default that suits a problem without such things, so a test or a tool
// overrides only what its trees use. The `const` operations are called from worker threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/mutex.h"
#include "baselib/vectors/points.h"
#include "engine/expr/tree_vector.h"

namespace quorvex {

class Evaluator;
struct Element;
struct FitValues;
struct Quadrature;
struct SolutionSet;
struct TableRecord;
struct TreeContext;

/// Fields read from a transfer file, on the mesh they were written with.
class TransferValues {
 public:
  virtual ~TransferValues() = default;
  /// False for an item that the file gives as one number, `global_value`.
  virtual bool is_field(int item) const = 0;
  virtual double global_value(int item) const = 0;
  /// Binds the element to the transferred mesh's bases and loads it with the cell that holds the
  /// point, or lies within the tolerance of it. False when there is none.
  virtual bool load_cell_at(Element& element, const DPoint3& point, double tolerance) const = 0;
  /// Fills `element.coefs` with the item's values in the loaded cell.
  virtual void cell_values(Element& element, int item) const = 0;
  /// The names of the items as the file gives them, in order; empty when they are not known.
  virtual std::vector<std::string> item_names() const { return {}; }
};

/// The state of the run, as the evaluator reads it.
class RunData {
 public:
  virtual ~RunData() = default;

  virtual int dimension() const { return 2; }
  virtual int region_count() const { return 1; }
  /// Field variables are numbered first, then the global ones.
  virtual int field_variable_count() const { return 0; }
  virtual int variable_count() const { return field_variable_count(); }
  virtual bool variable_exists(int /*variable*/, int /*region*/) const { return true; }
  virtual bool mesh_moves() const { return false; }

  virtual int stage() const { return 0; }
  virtual int mode() const { return 0; }
  /// Of the current mode (of the first when the mode is 0).
  virtual double eigenvalue() const { return 0; }
  virtual double current_time() const { return 0; }
  /// Age 0: the current step; 1 and 2: the two differences of the three latest time levels.
  virtual double time_step(int /*age*/) const { return 0; }
  /// The derivative of a variable's time derivative by its newest value.
  virtual double time_weight() const { return 0; }
  /// Age 0: the current set; 1 to 3: the older ones. Null when there is none.
  virtual const SolutionSet* solution(int /*age*/) const { return nullptr; }
  /// Variable 0 stands for all variables; a cell beyond the table gives 0.
  virtual double cell_error(int /*variable*/, int /*cell*/) const { return 0; }
  virtual double time_error(int /*variable*/) const { return 0; }

  virtual double upwind_multiplier() const { return 1; }  ///< UPFACTOR
  virtual bool check_tables() const { return true; }      ///< CHECK_TABLES
  virtual bool trap_division() const { return true; }     ///< DIVTRAP
  /// The job's next random number in [0, 1). The evaluator serialises its calls.
  virtual double next_random() const { return 0.5; }

  /// The rules for cells, their sides and (in three dimensions) their legs; null before set-up.
  virtual const Quadrature* volume_rule() const { return nullptr; }
  virtual const Quadrature* surface_rule() const { return nullptr; }
  virtual const Quadrature* line_rule() const { return nullptr; }

  /// Binds the element to the current mesh's bases; does nothing while there is no mesh.
  virtual void bind_to_mesh(Element&) const {}
  /// Loads the element with the cell of the current mesh that holds the point, or lies within the
  /// tolerance of it, and puts its locator there. False when there is none.
  virtual bool load_cell_at(Element&, const DPoint3& /*point*/, double /*tolerance*/) const {
    return false;
  }
  /// The boundary number of a side (1 to dimension + 1) of a cell; 0 or less off the boundary.
  virtual int cell_side_bdid(int /*cell*/, int /*side*/) const { return 0; }
  /// Where a point parameter is now, once it has become a mesh node.
  virtual std::optional<DPoint3> point_node_position(int /*parameter*/) const { return {}; }

  /// Notes a lookup outside a table's range, for the report after the step. Must be thread-safe.
  virtual void save_table_error(int /*count*/, const DPoint3& /*point*/, const TableRecord&,
                                const TreeNode&) const {}
  /// Reports a message that may stop the run.
  virtual void pause_quit(std::string_view /*message*/) const {}

 private:
  friend class Evaluator;
  mutable Mutex random_mutex_, array_mutex_, fit_mutex_;
};

/// The definitions behind the leaves of trees, and the rewrites that need the coordinate metric.
/// A look-up of something that does not exist raises an internal error.
class ExpressionSource : public RunData {
 public:
  /// The definition of a parameter in a region (0: the general one); null if it has none yet.
  virtual TreeNode* get_param(int number, int region) const;
  virtual bool is_staged(int /*parameter*/) const { return false; }
  /// Such a parameter stays in analysed trees as a reference, and its derivative is zero.
  virtual bool is_optimisation_variable(int /*parameter*/) const { return false; }
  /// The class stored on the declaration node of an ARRAY or MATRIX parameter.
  virtual RhsClass declared_class(int parameter) const;
  /// The general elements as they stand; empty when the parameter is defined by one tree.
  virtual const TreeVector& array_elements(int parameter) const;
  virtual const TreeVector2& matrix_rows(int parameter) const;
  /// The elements that hold in a region (0: the general ones), after locking the parameter if they
  /// do not exist yet. The evaluator serialises its calls.
  virtual const TreeVector& locked_array_elements(int parameter, int /*region*/) const {
    return array_elements(parameter);
  }
  virtual const TreeVector2& locked_matrix_rows(int parameter, int /*region*/) const {
    return matrix_rows(parameter);
  }

  virtual const TableRecord& table(int number) const;
  virtual const TransferValues& transfer(int number) const;
  /// Null when there is no such record.
  virtual FitValues* fit(int /*number*/) const { return nullptr; }
  /// Brings the record up to date with an evaluator that is bound to the current mesh and to the
  /// right solution set and time. The evaluator serialises its calls, so records that this one
  /// depends on must be validated before any work is handed to other threads.
  virtual void validate_fit(int /*number*/, Evaluator&) const {}
  /// XBOUNDARY, YBOUNDARY or ZBOUNDARY of that record at the point; 0 while it has no boundary.
  virtual double find_bpos(int /*number*/, const DPoint3& /*point*/) const { return 0; }

  /// The number of the solution basis, which a `febasis` leaf carries as its index.
  virtual int basis_number() const { return 0; }
  /// While set, the derivative of an integral's reference is an `integral` or `bintegral` node.
  virtual bool differentiates_integrals() const { return false; }

  /// For listings. Direction 4 is time.
  virtual std::string coordinate_name(int direction) const;
  virtual std::string variable_name(int variable) const;

  /// Expands one `deriv`, `vdiv`, `grad`, `vcurl` or `del2` node whose operand is a `vector` (for
  /// `vdiv` and `del2` also a `tensor`) in the coordinate metric. The default takes a `deriv`
  /// component by component and leaves the others.
  virtual Tree expand_vector_operator(TreeContext&, Tree node) const;
  /// Expands every vector differential operator of the tree.
  virtual Tree expand_vecops(TreeContext&, Tree tree) const { return tree; }
  /// Replaces every parameter reference by a copy of its definition in the context's region.
  virtual Tree copy_params(TreeContext&, Tree tree) const { return tree; }
  /// Whether the tree depends on a parameter that has region or layer definitions.
  virtual bool find_regional_param(TreeContext&, const TreeNode&) const { return false; }
};

/// What the classifier, simplifier and differentiator work in. Cheap: make one where it is needed.
struct TreeContext {
  explicit TreeContext(const ExpressionSource& source, int region = 0)
      : source(source), region(region), stage(source.stage()) {}

  const ExpressionSource& source;
  int region;  ///< selects regional definitions; 0 the general ones
  int stage;   ///< selects the value of staged parameters; 0 the first
};

/// While it lives, the calling thread's tree listings use the source's names.
class ListingNames {
 public:
  explicit ListingNames(const ExpressionSource& source);
  ~ListingNames();
  ListingNames(const ListingNames&) = delete;
  ListingNames& operator=(const ListingNames&) = delete;

 private:
  const ExpressionSource* previous_;
};

}  // namespace quorvex
