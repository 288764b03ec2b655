#include "engine/script/coordinates.h"

#include "engine/analysis/coordinates.h"

namespace quorvex::script {
namespace {

/// COORDINATES system [( name [, name [, name]] )]
void coordspec(ParsePde& parser, Rhs v) {
  Metrics& metrics = parser.problem.metrics;
  const ParseValue& system = v[2];
  const int named = (v.size() - 2) / 2;
  if (metrics.built) system.fail("SECTION OUT OF ORDER");
  const int dimension = metrics::get_metric(metrics, system.text, named);
  if (dimension == 0) system.fail("BAD COORDINATE SPECIFIER");
  if (named > 0 && named < dimension) system.fail("Not all coordinates are named.");
  parser.section = Section::other;

  for (int k = 1; k <= named; ++k) {
    metrics.names[k] = upper_case(v[2 + 2 * k].text);
    for (int earlier = 1; earlier < k; ++earlier)
      if (metrics.names[earlier] == metrics.names[k])
        v[2 + 2 * named].fail("Duplicate coordinate name");
  }
  // A name that another name already takes (dx, the derivative of x) is refused at that name: the
  // coordinate that the entering of the names marked, else the first one named that did not
  // become a coordinate.
  const auto clashing = [&] {
    if (metrics.clashing >= 1 && metrics.clashing <= named) return v[2 + 2 * metrics.clashing].span;
    const IDTable& names = parser.problem.symbols.outermost();
    for (int k = 1; k <= named; ++k) {
      const IDRecord* record = names.find(metrics.names[k]);
      if (!record || record->kind != IdKind::coordinate) return v[2 + 2 * k].span;
    }
    return system.span;
  };
  placing_errors_at(clashing, [&] { build_coords(parser); });

  // A quoted name can spell a word of the language (PI, SIN, LAMBDA), which keeps its own meaning
  // wherever it is written: the coordinate could never be named, and PI would stay 3.14159.
  for (int k = 1; k <= named; ++k) {
    ParseValue word;
    word.text = metrics.names[k];
    parser.lexer.classify_word(word);
    if (word.kind() != IdKind::coordinate)
      v[2 + 2 * k].span.Parse_Error("Coordinate name '" + word.text + "' is a word of the language",
                                    "\n" + word.text +
                                        " keeps its own meaning wherever it is written: give the "
                                        "coordinate another name.");
  }
}

void coordeq(ParsePde&, Rhs v) { v[4].fail(kUnimplemented); }

void coordtime(ParsePde& parser, Rhs v) {
  if (parser.problem.metrics.time_entered)
    v[4].fail("Duplicate use of time variable " + parser.problem.metrics.names[kTimeDirection]);
  parser.problem.metrics.names[kTimeDirection] = upper_case(v[4].text);
  set_timedep(parser, v[4].span);
}

}  // namespace

void build_coords(ParsePde& parser) {
  PDEData& problem = parser.problem;
  if (!problem.metrics.built) {
    metrics::coords(problem.metrics, problem.symbols.outermost());
    problem.dimension = problem.domain_spec.dimension = problem.metrics.dimension;
  }
  if (problem.controls.stages == 0) problem.controls.stages = problem.stage_count_seen;
}

int space_dimension(ParsePde& parser) {
  if (!parser.problem.metrics.built) build_coords(parser);
  return parser.problem.dimension;
}

void set_timedep(ParsePde& parser, const TextLoc& span) {
  PDEData& problem = parser.problem;
  build_coords(parser);
  if (problem.controls.stages > 0) problem.staged_time = true;
  const std::string& name = problem.metrics.names[kTimeDirection];
  // Names ignore case, so a temperature T written in a steady script meets the time t only now.
  if (!problem.metrics.time_entered && problem.symbols.outermost().find(name))
    span.Parse_Error("Duplicate use of time variable ", name,
                     "\n" + name +
                         " is already a name of the script (names ignore case), and a problem "
                         "in time needs it for the time: give the other a new name.");
  metrics::timecoord(problem.metrics, problem.symbols.outermost());
  problem.time_dependent = true;
}

void tcheck(const ParsePde& parser, const TextLoc& span) {
  if (!parser.problem.time_dependent) return;
  if (!parser.time_range_given) span.Parse_Error("No Time Range Has been Specified");
  // The eigenvalue driver would never run: the modes would be lost to a plain time run.
  if (parser.problem.eigen_mode())
    span.Parse_Error("An eigenvalue problem (SELECT MODES) cannot be time-dependent");
}

Tree coordinate_leaf(const ParsePde& parser, int coordinate, const TextLoc& span) {
  Tree leaf = trees::coordinate_node(coordinate);
  leaf->payload = parser.problem.metrics.names[coordinate];
  leaf->location = span;
  return leaf;
}

Bindings coordinate_actions() {
  return {{Action::coordspec0, coordspec}, {Action::coordspec1, coordspec},
          {Action::coordspec2, coordspec}, {Action::coordspec3, coordspec},
          {Action::coordeq, coordeq},      {Action::coordtime, coordtime}};
}

}  // namespace quorvex::script
