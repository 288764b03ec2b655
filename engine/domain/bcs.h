// The table of boundary conditions, and the tags by which joints, edges and faces refer to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "baselib/vectors/real_vector.h"
#include "engine/expr/tree_vector.h"

namespace quorvex {

enum class BcKind : std::uint8_t {
  none = 0,
  natural = 1,
  value = 2,
  normal = 4,
  tangential = 5,
  point_value = 6,
  point_load = 7,
  jump = 8,
  freeze = 9,
  velocity = 10,
  point_velocity = 11,
};

/// "NAT", "VAL", ...; "NOBC" for none.
const char* bc_kind_name(BcKind kind);
/// Whether the kind prescribes the variable itself, so that two of them cannot hold in one place.
bool is_value_type(BcKind kind);

/// One condition on one variable. The analysis fills everything below `level`; its tree lists are
/// indexed by the position of a compartment in `regions`.
struct BcRecord {
  Tree tree;
  BcKind kind = BcKind::none;
  int variable = 0;
  int level = 0;  ///< precedence where two conditions meet

  LVector regions;
  LVector param_deps;
  TreeVector bc_value;
  TreeVector bc_value_rate;
  TreeVector bc_residual;
  TreeVector bc_residual_rate;
  TreeVector2 bc_jacobian;       ///< [position][variable]
  TreeVector2 bc_velocity_rows;  ///< [position][variable]

  /// The compartment's position in `regions`; an internal error when it is not listed.
  int region_column(int region) const;
};

/// A condition list holds one record number per variable (0, or beyond its end: none). A tag is
/// the number of a distinct list; tag 0 is the list without conditions.
class bcs {
 public:
  int size() const { return static_cast<int>(records_.size()); }
  BcRecord& operator[](int n) { return records_[n - 1]; }
  const BcRecord& operator[](int n) const { return records_[n - 1]; }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  int new_bc();
  void set_bc(int n, Tree tree, BcKind kind, int variable, int level);
  /// An equal record's number, else a new record's; 0 for kind none.
  int find_or_add_bc(Tree tree, BcKind kind, int variable, int level);

  int find_or_add_tag(const LVector& list);
  int tag_count() const { return tags_.size(); }
  LVector tag_list(int tag) const { return tag > 0 ? tags_[tag] : LVector{}; }
  /// The record number that the tag holds for the variable.
  int bc_of(int tag, int variable) const {
    return tag > 0 && variable <= tags_[tag].size() ? tags_[tag][variable] : 0;
  }
  bool tag_holds(int tag, BcKind kind) const;

  /// Merges per variable: the higher level wins, then a value type, then the incoming condition.
  /// Returns how often two different value types met; there the existing one is kept.
  int merge_bc_lists(LVector& existing, const LVector& incoming) const;
  /// The tag of the merged lists; a clash is the script error "Boundary Condition Conflict!".
  int merge_tags(int existing, int incoming, const TextLoc& where);

  void print_tags(std::FILE* file, const Vector<std::string>& variable_names) const;
  void release();

 private:
  /// Where `find_or_add_bc` looks first: records by kind, variable and level, those of a constant
  /// by its value. Each list holds the lowest number first, so the first match still wins.
  struct RecordKey {
    BcKind kind;
    int variable, level;
    auto operator<=>(const RecordKey&) const = default;
  };
  struct RecordBucket {
    std::map<std::pair<Op, double>, int> constants;  ///< by op and value
    std::vector<int> others;                         ///< ascending
  };
  void index_record(int n);

  std::vector<BcRecord> records_;
  Vector<LVector> tags_;  ///< without trailing zeros
  std::map<RecordKey, RecordBucket> record_index_;
  std::map<std::vector<int>, int> tag_index_;
};

}  // namespace quorvex
