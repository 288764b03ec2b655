// The TIME section: the range, the first step, the halting rules, the step limit and the critical
// times. Every number is evaluated once, here.
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"

namespace quorvex::script {
namespace {

void start_time(ParsePde& parser, const ParseValue& value) {
  const double start = constize(parser, value);
  if (parser.time_range_given) value.fail("TIME RANGE DUPLICATION");
  parser.problem.controls.starttime = start;
  parser.time_range_given = true;
  parser.problem.time_dependent = true;
}

void tstart1(ParsePde& parser, Rhs v) { start_time(parser, v[1]); }
void tstart2(ParsePde& parser, Rhs v) { start_time(parser, v[2]); }

void tend2(ParsePde& parser, Rhs v) {
  parser.problem.controls.endtime = constize(parser, v[2]);
  parser.problem.controls.endtime_given = true;
  parser.problem.range_end = v[2].span;
  set_timedep(parser, v[2].span);
}

void tby2(ParsePde& parser, Rhs v) { parser.problem.controls.deltat = constize(parser, v[2]); }

void haltdt(ParsePde& parser, Rhs v) { parser.problem.halt_dt = constize(parser, v[3]); }

void haltcondition(ParsePde& parser, Rhs v) {
  parser.problem.halt_condition = prepare(parser, v.take(3));
}

void limitdt(ParsePde& parser, Rhs v) { parser.problem.dt_limit = constize(parser, v[3]); }

void criticaltimes(ParsePde& parser, Rhs v) {
  parser.problem.critical_times.push(constize(parser, v.last()));
}

}  // namespace

Bindings time_actions() {
  return {{Action::tstart1, tstart1}, {Action::tstart2, tstart2},
          {Action::tend2, tend2},     {Action::tby2, tby2},
          {Action::haltdt, haltdt},   {Action::haltcondition, haltcondition},
          {Action::limitdt, limitdt}, {Action::criticaltimes, criticaltimes}};
}

}  // namespace quorvex::script
