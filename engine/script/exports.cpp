// Export statements (CDF, TECPLOT, VTK, TABLE, TRANSFER ... and EXPORT RESTART) and the export
// modifiers of plots: EXPORT, PRINT, PRINTONLY, EXPORT ONLY, FORMAT, FILE and picture formats.
#include <algorithm>

#include "engine/host/front_end.h"
#include "engine/script/constants.h"
#include "engine/script/plots.h"

namespace quorvex::script {
namespace {

enum class GridSize { none, cdf, contour };

struct ExportWord {
  std::string_view word;
  PlotKind kind;
  GridSize points;
};

constexpr ExportWord kExportWords[] = {
    {"CDF", PlotKind::cdfexport, GridSize::cdf},
    {"TECPLOT", PlotKind::tecpexport, GridSize::none},
    {"ACUMESH", PlotKind::tecpexport, GridSize::none},
    {"VTK", PlotKind::vtkexport, GridSize::none},
    {"VTKLIN", PlotKind::vtklinexport, GridSize::none},
    {"TABLE", PlotKind::tblexport, GridSize::contour},
    {"TRANSFER", PlotKind::xferexport, GridSize::contour},
    {"TRANSFER6", PlotKind::xferexport, GridSize::contour},
};

/// Makes the request of an export word; its grid record is never shared with another request.
void new_export(ParsePde& parser, const ParseValue& word) {
  std::string_view text = word.text;
  if (text == "TRANSFERMESH") {
    front_end().warningdlg("", "TRANSFERMESH is an input-only command!\nUsing TRANSFER instead.");
    text = "TRANSFER";
  }
  const auto found = std::ranges::find(kExportWords, text, &ExportWord::word);
  if (found == std::end(kExportWords)) word.fail("Unrecognized plot control");
  const Controls& controls = parser.problem.controls;
  const int n = new_plotrec(parser, found->kind, word.span, false);
  const int points = found->points == GridSize::cdf       ? controls.cdfgrid
                     : found->points == GridSize::contour ? controls.contourgrid
                                                          : 0;
  new_meshrec(parser, points, word.span, false);
  Plot& plot = parser.problem.plots[n];
  plot.captions.clear();
  // ACUMESH requests are written as TECPLOT ones.
  if (found->kind == PlotKind::tecpexport) plot.merge = true, plot.acumesh = false;
  if (found->kind == PlotKind::vtkexport || found->kind == PlotKind::vtklinexport)
    plot.merge = false;
  if (found->word == "TRANSFER6") plot.transfer6 = true;
}

void startexport(ParsePde& parser, Rhs v) {
  new_export(parser, v[1]);
  current_plot(parser).captions.append(v[3].span.text());
  pend_function(parser, v[3]);
}

void startexport0(ParsePde& parser, Rhs v) {
  if (v[1].text != "TRANSFER" && v[1].text != "TRANSFERMESH")
    v[1].fail("Unrecognized plot control");
  new_export(parser, v[1]);
}

void nextexport(ParsePde& parser, Rhs v) { pend_function(parser, v[3]); }

void restartexport(ParsePde& parser, Rhs v) {
  const int n = new_plotrec(parser, PlotKind::restartexport, v[1].span, false);
  Plot& plot = parser.problem.plots[n];
  plot.filename = parser.problem.job.files.name + "_restart.xfr";
  plot.namedfile = true;
}

void plotexport(ParsePde& parser, Rhs) { current_plot(parser).exported = true; }

void pronly(ParsePde& parser, Rhs) {
  Plot& plot = current_plot(parser);
  plot.exportonly = plot.exported = true;
}

void onlytimes(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  DVector& times = parser.problem.export_times;
  for (const Tree& tree : v[4].list) {
    const double time =
        constize(parser, tree, tree->location.located() ? tree->location : v[4].span);
    plot.onlytimes.push(time);
    const auto place = std::ranges::lower_bound(times, time);
    if (place == times.end() || *place != time)
      times.insert_at(static_cast<int>(place - times.begin()) + 1, time);
  }
  plot.exported = true;
}

void exportnum(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const int n = constize_int(parser, v[4]);
  const int m = v.size() > 5 ? constize_int(parser, v[6]) : n;
  plot.exportpoints = {n, m, 0};
  plot.exported = true;
}

void exportformat(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  plot.format = std::move(v[3].text);
  plot.formatted = true;
  plot.formatloc = v[3].span;
}

void exportfile(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const bool pictures = std::ranges::any_of(plot.gfxsize, [](int size) { return size != 0; });
  if (!plot.exported && !pictures && !is_export_kind(plot.kind)) {
    TextLoc span = v[2].span;
    span.set_end(v[3].span);
    span.Parse_Error("No EXPORT has been specified");
  }
  plot.filename = v[3].text;
  plot.namedfile = true;
}

}  // namespace

bool exportmods(Plot& plot, std::string_view name, int size, int second) {
  const int format = picture_format(name);
  if (format < 0) return false;
  plot.gfxsize[format] = size;
  plot.gfxpen[format] = second;
  return true;
}

Bindings export_actions() {
  return {{Action::startexport, startexport}, {Action::startexport0, startexport0},
          {Action::nextexport, nextexport},   {Action::restartexport, restartexport},
          {Action::plotexport, plotexport},   {Action::pronly, pronly},
          {Action::onlytimes, onlytimes},     {Action::exportnum, exportnum},
          {Action::exportnum2, exportnum},    {Action::exportformat, exportformat},
          {Action::exportfile, exportfile}};
}

}  // namespace quorvex::script
