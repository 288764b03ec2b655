// FOR clauses, which say when the statements after them are shown, and HISTORY statements.
#include <algorithm>
#include <cmath>

#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/plots.h"
#include "engine/script/points.h"

namespace quorvex::script {
namespace {

constexpr int kHistoryAxisStyle = 5;
/// Plot times that one BY clause may add.
constexpr double kMaxSeriesTimes = 1e7;

PlotTimeRecord& current_times(ParsePde& parser) {
  return parser.problem.plot_times[parser.state<PlotState>().time];
}

void new_timerec(ParsePde& parser) {
  PlotState& state = parser.state<PlotState>();
  state.time = parser.problem.plot_times.push();
  current_times(parser).monitor = state.section == PlotSection::monitors;
}

void add_time(ParsePde& parser, double time) {
  current_times(parser).times.push(time);
  double& last = parser.problem.last_plot_time;
  last = std::max(last, time);
}

void fortime(ParsePde& parser, Rhs v) {
  new_timerec(parser);
  const std::string& name = v[2].text;
  if (name == "CYCLE") {
    current_times(parser).cycle_interval = constize_int(parser, v[3]);
    return;
  }
  build_coords(parser);
  if (name != "TIME" && name != parser.problem.metrics.names[kTimeDirection])
    v[2].fail("Illegal name");
  add_time(parser, constize(parser, v[3]));
}

void fortimet(ParsePde& parser, Rhs v) {
  new_timerec(parser);
  add_time(parser, constize(parser, v[3]));
}

void nextime(ParsePde& parser, Rhs v) {
  const ParseValue& value = v.last();
  if (current_times(parser).cycle_interval > 0) value.fail("Mixed Plot Time Forms");
  add_time(parser, constize(parser, value));
}

/// A series up to the end; a step that would come within a tenth of a step of the end is dropped.
/// A negative step adds only the end.
void bytime(ParsePde& parser, Rhs v) {
  PlotTimeRecord& record = current_times(parser);
  if (record.cycle_interval > 0) v[5].fail("Mixed Plot Time Forms");
  const double step = constize(parser, v[3]);
  const double end = constize(parser, v[5]);
  if (step == 0) v[3].fail("ZERO time interval");
  const double start = record.times.empty() ? 0 : record.times.back();
  check_step(start, step, end, v[3].span);
  if (step > 0 && (end - start) / step > kMaxSeriesTimes) v[5].fail("Too Many Plot Times");
  if (step > 0)
    for (double time = start + step; time < end - 0.1 * step; time += step) record.times.push(time);
  add_time(parser, end);
}

void starthists(ParsePde& parser, Rhs) {
  PDEData& problem = parser.problem;
  PlotState& state = parser.state<PlotState>();
  state.section = PlotSection::plots;
  parser.section = Section::other;
  if (!problem.plot_times.empty()) return;
  new_timerec(parser);
  current_times(parser).times.push(problem.controls.endtime);
}

void check_history(const ParsePde& parser, const ParseValue& keyword) {
  const PDEData& problem = parser.problem;
  if (!problem.time_dependent && problem.controls.stages <= 0 && problem.stage_count_seen <= 0)
    keyword.fail("Problem is neither time dependent nor staged.");
}

void histarg1(ParsePde& parser, Rhs v) {
  check_history(parser, v[1]);
  const int n = new_plotrec(parser, PlotKind::historyplot, v[1].span, false);
  Plot& plot = parser.problem.plots[n];
  plot.style.axis_style = kHistoryAxisStyle;
  new_meshrec(parser, 0, v[1].span, false);
  const std::string text = v[3].span.text();
  plot.captions.clear();
  plot.captions.append(text);
  plot.histwindow = parser.problem.controls.history_window;
  list_plot_arg(parser, v.take(3), text);
}

void histarg2(ParsePde& parser, Rhs v) {
  check_history(parser, v[1]);
  list_plot_arg(parser, v.take(3), v[3].span.text());
}

void nextat(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  ParseValue& point = v.last();
  // The field-line starts of a contour lie in the plot's own plane; a history samples in space.
  if (plot.kind == PlotKind::historyplot) require_coordinates(parser, point);
  plot.atlabels.append(point.span.text());
  plot.atkinds.push(point.integer);
  plot.attrees.push(std::move(point.tree));
}

void histvs(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  plot.vsname = v[3].span.text();
  plot.vstree = v.take(3);
  plot.historyvs = true;
}

void histwindow(ParsePde& parser, Rhs v) {
  current_plot(parser).histwindow = constize(parser, v[3]);
}

void histwindow2(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  plot.histfrom = constize(parser, v[4]);
  plot.histto = constize(parser, v[5]);
}

void histstart(ParsePde& parser, Rhs v) { current_plot(parser).histstart = constize(parser, v[3]); }

void packhist(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  PlotState& state = parser.state<PlotState>();
  Plot& plot = current_plot(parser);
  plot.meshnum = state.grid = problem.plot_grids.assign_plot_mesh();

  int functions = plot.functions.size();
  int points = plot.attrees.size();
  plot.modehistory = ModeHistory::none;
  if (problem.eigen_mode()) {
    if (points > 0) {
      if (functions != 1)
        plot.plotloc.Parse_Error(
            "Plot is too complex.\nEither Modes, Functions and ATs must have one or zero "
            "selections.");
      functions = problem.controls.modes;
      plot.modehistory = ModeHistory::functions;
    } else {
      points = problem.controls.modes;
      plot.modehistory = ModeHistory::points;
    }
  }
  const int columns = std::max(points, 1);
  plot.histvalues.create(functions);
  for (DVector2& row : plot.histvalues) row.create(columns);
  plot.histintegrals.resize_all(functions, columns);
  plot.histintegrals.fill(0);
  v[1].span = plot.plotloc;
}

}  // namespace

Bindings history_actions() {
  return {{Action::fortime, fortime},       {Action::fortimet, fortimet},
          {Action::nextime, nextime},       {Action::bytime, bytime},
          {Action::starthists, starthists}, {Action::histarg1, histarg1},
          {Action::histarg2, histarg2},     {Action::nextat1, nextat},
          {Action::nextat2, nextat},        {Action::histvs, histvs},
          {Action::histwindow, histwindow}, {Action::histwindow2, histwindow2},
          {Action::histstart, histstart},   {Action::packhist, packhist}};
}

}  // namespace quorvex::script
