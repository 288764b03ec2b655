#pragma once

#include <array>
#include <cassert>
#include <span>
#include <string>
#include <vector>

#include "engine/expr/tree_vector.h"
#include "engine/problem/id_record.h"
#include "engine/script/script_grammar.h"

namespace quorvex::script {

/// The semantic value of a token or of a reduced construct. It owns its trees, so whatever an
/// action does not move out is freed.
struct ParseValue {
  ScriptToken token{};
  TextLoc span;
  /// What a name meant when it was read; null for a name that was unknown then.
  IDRecord* symbol = nullptr;
  /// A keyword or name in upper case, or the text of a string.
  std::string text;
  Tree tree;
  double real = 0;  ///< of a <literal>. Expressions carry only their tree: use `constize`.
  int integer = 0;  ///< of an <integer>; otherwise free for the actions, as are the next two
  int integer2 = 0;
  int code = 0;
  int coordinates = 0;            ///< how many a point was written with
  std::array<double, 3> point{};  ///< of a <const.point>
  TreeVector list;                ///< of a <simplex.list>
  TreeVector2 grid;               ///< the rows of a <simplex.grid>
  std::vector<double> reals;      ///< of a <coord.range>

  IdKind kind() const { return symbol ? symbol->kind : IdKind::nullid; }

  /// Raises a script error at this value.
  [[noreturn]] void fail(std::string_view message) const { span.Parse_Error(message); }
};

/// The values of a production's right side, numbered from 1. The first becomes the value of the
/// left side, and after the action its span is widened to the end of the last.
class Rhs {
 public:
  explicit Rhs(std::span<ParseValue> values) : values_(values) {}

  int size() const { return static_cast<int>(values_.size()); }
  ParseValue& operator[](int k) const {
    assert(k >= 1 && k <= size());
    return values_[k - 1];
  }
  ParseValue& last() const { return values_.back(); }

  /// Moves the tree out of value k.
  Tree take(int k) const { return std::move((*this)[k].tree); }

  /// Makes value k the result; its span then starts where the production does.
  void promote(int k) const {
    (*this)[k].span.set_start(values_.front().span);
    values_.front() = std::move((*this)[k]);
  }

 private:
  std::span<ParseValue> values_;
};

}  // namespace quorvex::script
