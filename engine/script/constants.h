// Expressions whose value is needed while the script is read. They are evaluated with the
// definitions of the region being read, and a fault is reported at the span given.
#pragma once

#include <optional>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

inline constexpr char kConstantRequired[] = "A Constant value is required";

/// Simplifies and classifies a tree for storage.
Tree prepare(ParsePde& parser, Tree tree);

/// Whether the tree uses an argument of the function being defined.
bool uses_argument(const ParsePde& parser, TreeRef tree);
/// Whether it uses such an argument or the variable of a SUM around it.
bool has_free_name(const ParsePde& parser, TreeRef tree);

/// The value, if the tree is constant.
std::optional<double> if_constant(ParsePde& parser, TreeRef tree);

double constize(ParsePde& parser, TreeRef tree, const TextLoc& span);
inline double constize(ParsePde& parser, const ParseValue& value) {
  return constize(parser, value.tree, value.span);
}

/// Truncates toward zero; a number that no int holds is a script error.
int to_int(double x, const TextLoc& span);
inline int constize_int(ParsePde& parser, const ParseValue& value) {
  return to_int(constize(parser, value), value.span);
}

/// Notes what a tree that shapes the domain reads: a staged value or an optimisation variable
/// turns STAGEGRID on, and each parameter is marked, for a search that names it later.
void mark_domain_reads(ParsePde& parser, TreeRef tree);

/// As `constize`, for a number that shapes the domain: when it changes from stage to stage, or with
/// an optimisation variable, each stage is parsed and meshed anew.
double stageize(ParsePde& parser, TreeRef tree, const TextLoc& span);
inline double stageize(ParsePde& parser, const ParseValue& value) {
  return stageize(parser, value.tree, value.span);
}

/// A script error unless repeatedly adding `step` leads from `start` past `end` in finitely many
/// steps. A step of zero is the caller's business.
void check_step(double start, double step, double end, const TextLoc& span);

}  // namespace quorvex::script
