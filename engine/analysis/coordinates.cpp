#include "engine/analysis/coordinates.h"

#include <algorithm>
#include <cctype>

#include "baselib/runtime/errors.h"
#include "engine/analysis/algebra.h"
#include "engine/expr/differentiator.h"
#include "engine/expr/simplifier.h"

namespace quorvex::metrics {
namespace {

using namespace algebra;
using System = CoordinateSystem;

struct NamedSystem {
  std::string_view name;
  System system;
  int dimension;
  int axis;
};

constexpr NamedSystem kSystems[] = {
    {"CARTESIAN1", System::cartesian1, 1, 0}, {"CARTESIAN2", System::cartesian2, 2, 0},
    {"CARTESIAN3", System::cartesian3, 3, 0}, {"CYLINDER1", System::cylinder1, 1, 1},
    {"CYLINDER2", System::xcylinder, 2, 1},   {"XCYLINDER", System::xcylinder, 2, 1},
    {"XCYLINDER2", System::xcylinder, 2, 1},  {"YCYLINDER", System::ycylinder, 2, 2},
    {"YCYLINDER2", System::ycylinder, 2, 2},  {"CYLINDER3", System::cylinder3, 3, 1},
    {"XCYLINDER3", System::cylinder3, 3, 1},  {"YCYLINDER3", System::cylinder3, 3, 2},
    {"SPHERE1", System::sphere1, 1, 0},       {"SPHERE2", System::sphere2, 2, 0},
    {"SPHERE3", System::sphere3, 3, 0},
};

std::array<std::string, 5> default_names(const Metrics& metrics) {
  if (metrics.family == CoordinateFamily::cartesian) return {"", "X", "Y", "Z", "T"};
  if (metrics.family == CoordinateFamily::spherical) return {"", "R", "THETA", "PHI", "T"};
  if (metrics.system == System::xcylinder) return {"", "Z", "R", "PHI", "T"};
  if (metrics.system == System::ycylinder) return {"", "R", "Z", "PHI", "T"};
  return {"", "R", "PHI", "Z", "T"};
}

/// The spelling by which the lexer will look the coordinate up.
std::string symbol(const Metrics& metrics, int coordinate) {
  std::string name = coordinate > 0 ? metrics.names[coordinate] : "";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

/// The script's names can run together into the name of a derivative or component that another
/// name holds: a coordinate that spells another's derivative (dx and x), or two whose names join
/// the same way (x and xx). The clash is laid at the coordinate that holds the name, else at
/// `owner`, the coordinate whose derivative or component it is.
void refuse_taken(Metrics& metrics, const IDTable& table, const std::string& name, const char* what,
                  int owner) {
  const IDRecord* taken = table.find(name);
  if (!taken) return;
  metrics.clashing = taken->kind == IdKind::coordinate ? taken->index : owner;
  Parse_Error_unlocated(format_text("The %s %s Conflicts with use of the name as a %s", what,
                                    name.c_str(), kind_name(taken->kind)),
                        "\nA derivative is named D and one or two coordinate names, a component "
                        "one or two coordinate names and COMP: give the coordinates names that "
                        "make each such name once.");
}

void add_derivative(Metrics& metrics, IDTable& table, int first, int second = 0) {
  const std::string name = "D" + symbol(metrics, first) + symbol(metrics, second);
  refuse_taken(metrics, table, name, "derivative", first);
  add_operator(table, name, Op::deriv, first, second, arity::one, IdKind::differential_op);
}

void add_selector(Metrics& metrics, IDTable& table, const std::string& name, Op first, int offset,
                  int owner) {
  refuse_taken(metrics, table, name + "COMP", "component", owner);
  add_operator(table, name + "COMP", op_from_code(static_cast<int>(first) + offset), 0, 0,
               arity::one | arity::two | arity::three, IdKind::function)
      .vector_argument = true;
}

void enter_names(Metrics& metrics, IDTable& table) {
  for (int i = 1; i <= metrics.dimension; ++i) {
    add_coordinate(table, symbol(metrics, i), i);
    add_derivative(metrics, table, i);
    for (int j = 1; j <= metrics.dimension; ++j) add_derivative(metrics, table, i, j);
  }
  if (metrics.dimension > 1) {
    constexpr int kArcLength = 10;
    add_operator(table, "@DL", Op::deriv, kArcLength, 0, arity::one, IdKind::differential_op);
    add_operator(table, "@DLL", Op::deriv, kArcLength, kArcLength, arity::one,
                 IdKind::differential_op);
  }
  // A default name gives way to a name that the script chose.
  for (int i = metrics.named_count + 1; i <= 3; ++i)
    for (int j = 1; j < i; ++j)
      if (symbol(metrics, i) == symbol(metrics, j)) metrics.names[i] = "C" + std::to_string(i);

  for (int i = 1; i <= 3; ++i) {
    add_selector(metrics, table, symbol(metrics, i), Op::vxcomp, i - 1, i);
    for (int j = 1; j <= 3; ++j)
      add_selector(metrics, table, symbol(metrics, i) + symbol(metrics, j), Op::txxcomp,
                   3 * i + j - 4, i);
  }
  for (int i = 0; i < 3; ++i)
    if (const std::string letter(1, "XYZ"[i]); !table.find(letter + "COMP"))
      add_selector(metrics, table, letter, Op::vxcomp, i, 0);
  add_derivative(metrics, table, kTimeDirection);
}

void build_weights(Metrics& metrics, TreeContext& context) {
  const auto coordinate = [&](int i) {
    Tree leaf = trees::coordinate_node(i);
    leaf->payload = metrics.names[i];
    return leaf;
  };
  const auto simple = [&](Tree tree) { return treesimp::simplify(context, std::move(tree)); };
  const auto sine = [&] { return trees::new_unary(coordinate(2), Op::sinop); };
  auto& h = metrics.scale;
  for (int i = 1; i <= 3; ++i) h[i] = trees::new_real(1);
  switch (metrics.system) {
    case System::cylinder1:
    case System::cylinder3: h[2] = coordinate(1); break;
    case System::xcylinder: h[3] = coordinate(2); break;
    case System::ycylinder: h[3] = coordinate(1); break;
    case System::sphere1:
      h[2] = coordinate(1);
      h[3] = coordinate(1);
      break;
    case System::sphere2:
    case System::sphere3:
      h[2] = coordinate(1);
      h[3] = product(coordinate(1), sine());
      break;
    default: break;
  }
  for (int i = 1; i <= 3; ++i)
    metrics.div_weight[i] = simple(product(copy(h[i % 3 + 1]), copy(h[(i + 1) % 3 + 1])));
  const bool polar_angle = metrics.system >= System::sphere2;
  if (polar_angle)
    metrics.div_weight[1] = product(trees::new_unary(coordinate(1), Op::square), sine());
  metrics.jacobian = copy(metrics.div_weight[1]);  // h1 is 1 in every system

  metrics.face_weight = copy(metrics.jacobian);
  if (polar_angle || metrics.system == System::cylinder3) {
    Tree squares;
    for (int i = 1; i <= metrics.dimension; ++i) {
      Tree normal = trees::new_node(op_from_code(static_cast<int>(Op::unormx) + i - 1));
      Tree part = product(std::move(normal), copy(metrics.div_weight[i]));
      accumulate(squares, trees::new_unary(std::move(part), Op::square));
    }
    metrics.face_weight = trees::new_unary(std::move(squares), Op::sqrt);
  }
  const bool revolved = metrics.system == System::xcylinder || metrics.system == System::ycylinder;
  const auto whole = [&](const Tree& weight) {
    return simple(product(trees::new_real(revolved ? metrics.revolution : 1), copy(weight)));
  };
  metrics.volume_weight = whole(metrics.jacobian);
  metrics.area_weight = whole(metrics.face_weight);
}

/// In orthogonal coordinates de_i/dq_j = e_j (dh_j/dq_i) / h_i for i != j, and de_i/dq_i is minus
/// the sum over k != i of e_k (dh_i/dq_k) / h_k.
void curvilinear_factors(Metrics& metrics, TreeContext& context) {
  const auto slope = [&](int of, int along) {
    return quotient(Differentiator::differ(context, copy(metrics.scale[of]), along),
                    copy(metrics.scale[along]));
  };
  metrics.curvilinear = {};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      Tree entry = tuple_of(Op::vector, 3, {}, [&](int k) -> Tree {
        if (i == j) return k == i ? nullptr : negation(slope(i, k));
        return k == j ? slope(j, i) : nullptr;
      });
      entry = treesimp::simplify(context, std::move(entry));
      metrics.curvilinear[j] |= !is_zero(entry);
      metrics.unit_derivative[i][j] = std::move(entry);
    }
}

}  // namespace

int get_metric(Metrics& metrics, std::string_view system_name, int named_count) {
  metrics.named_count = named_count;
  const auto found = std::find_if(std::begin(kSystems), std::end(kSystems),
                                  [&](const NamedSystem& row) { return row.name == system_name; });
  if (found == std::end(kSystems)) return metrics.dimension = 0;
  metrics.system = found->system;
  metrics.axis = found->axis;
  metrics.family = found->system >= System::sphere1     ? CoordinateFamily::spherical
                   : found->system >= System::cylinder1 ? CoordinateFamily::cylindrical
                                                        : CoordinateFamily::cartesian;
  metrics.names = default_names(metrics);
  return metrics.dimension = found->dimension;
}

void coords(Metrics& metrics, IDTable& table) {
  if (metrics.system == System::none) get_metric(metrics, "CARTESIAN2", 2);
  enter_names(metrics, table);
  metrics.time_entered = false;
  metrics.built = true;
  const ExpressionSource no_definitions;
  TreeContext context{no_definitions};
  build_weights(metrics, context);
  curvilinear_factors(metrics, context);
}

void timecoord(Metrics& metrics, IDTable& table) {
  if (metrics.time_entered) return;
  const std::string name = symbol(metrics, kTimeDirection);
  add_coordinate(table, name, kTimeDirection);
  if (name != "T") add_derivative(metrics, table, kTimeDirection);
  metrics.time_entered = true;
}

}  // namespace quorvex::metrics
