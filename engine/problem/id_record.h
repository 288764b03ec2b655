#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "baselib/parsing/symbol_table.h"
#include "engine/expr/tree.h"

namespace quorvex {

/// What a name of the script stands for.
enum class IdKind {
  nullid,
  literal,
  coordinate,
  variable,
  global,
  parameter,
  staged_parameter,
  function_parameter,
  function_argument,
  string,
  function,
  differential_op,
  differential_func,
  array_name,
  repeat_variable,
  sum_variable,
  point_parameter,
  complex_parameter,
  string_parameter,
  matrix_name,
  variable_array,
  global_array,
  complex_variable,
  vector_variable,
};

/// The kind as messages spell it, such as "StagedParameter".
const char* kind_name(IdKind kind);

/// Bits of `IDRecord::argument_mask`: the argument counts that a built-in accepts.
namespace arity {
inline constexpr unsigned one = 1, two = 2, three = 4, four = 8, none = 16;
}

/// A name of the script, in upper case. The trees of a defined name are held by the parameter
/// list, under `index`.
struct IDRecord {
  std::string name;
  IdKind kind = IdKind::nullid;
  /// The op of a built-in; else the number of the coordinate, variable, parameter, loop or sum.
  int index = 0;
  /// Elements of a variable array, coordinates of a point.
  int size = 0;
  /// The directions of a derivative operator, the component of an extremum's position; for a user
  /// function the first is the argument count.
  int qualifier1 = 0;
  int qualifier2 = 0;
  unsigned argument_mask = 0;
  bool vector_argument = false;  ///< f(a, b) means f(VECTOR(a, b))
  bool pure = false;             ///< the value depends on the arguments alone
  /// Of a vector variable: the variables of its x, y and z components, 0 where absent.
  std::array<int, 3> components{};
  double value = 0;  ///< of a named constant

  void report(std::FILE* file) const;
};

using IDTable = SymTable<IDRecord>;
/// The scopes of a script's own names.
using symtab = SymbolNest<IDRecord>;

/// Enters a function or differential operator; the name must be new.
IDRecord& add_operator(IDTable& table, std::string_view name, Op op, int qualifier1, int qualifier2,
                       unsigned argument_mask, IdKind kind);

/// Enters a coordinate: 1 to 3 for space, 4 for time. A name in other use is a script error.
IDRecord& add_coordinate(IDTable& table, std::string_view name, int number);

}  // namespace quorvex
