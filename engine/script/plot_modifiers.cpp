// What follows the head of a plot or history statement: display options, the title, VS axes,
// windows, views, ranges, levels, point counts and REPORT lines. They write into the current plot
// and its grid record; later ones overwrite earlier ones, but LEVELS, REPORT and VS accumulate.
#include <functional>
#include <string_view>

#include "engine/script/constants.h"
#include "engine/script/plots.h"

namespace quorvex::script {
namespace {

constexpr char kIllegalName[] = "Illegal Name";
constexpr int kDefaultPictureSize = 2048;

using Modifier = void (*)(Plot&, PlotBase&);

/// For ELEVATION and HISTORY the value axis is the second one, elsewhere the third.
int value_axis(const Plot& plot) {
  return plot.kind == PlotKind::lineout || plot.kind == PlotKind::historyplot ? LogAxis::second
                                                                              : LogAxis::third;
}

template <int Flags>
void log_axes(Plot& plot, PlotBase&) {
  plot.logflags = Flags;
}

struct NamedModifier {
  std::string_view name;
  Modifier apply;
};

const NamedModifier kBareNames[] = {
    {"INTEGRATE", [](Plot& p, PlotBase&) { p.integrate = true; }},
    {"MONO", [](Plot& p, PlotBase&) { p.style.colour_mode = ColourMode::grey; }},
    {"GRAY", [](Plot& p, PlotBase&) { p.style.colour_mode = ColourMode::grey; }},
    {"BLACK", [](Plot& p, PlotBase&) { p.style.colour_mode = ColourMode::two_colours; }},
    {"MESH", [](Plot& p, PlotBase&) { p.showmesh = true; }},
    {"NORM", [](Plot& p, PlotBase&) { p.norm = true; }},
    {"DROPOUT", [](Plot& p, PlotBase&) { p.dropout = true; }},
    {"LABELNODES", [](Plot& p, PlotBase&) { p.labelnodes = true; }},
    {"LABELCELLS", [](Plot& p, PlotBase&) { p.labelcells = true; }},
    {"NOTIPS", [](Plot& p, PlotBase&) { p.notips = true; }},
    {"PAINTED", [](Plot& p, PlotBase&) { p.painted = true; }},
    {"PAINT", [](Plot& p, PlotBase&) { p.painted = true; }},
    {"NOLINES", [](Plot& p, PlotBase&) { p.nolines = true; }},
    {"NOPAINT", [](Plot& p, PlotBase&) { p.painted = false; }},
    {"STAGES", [](Plot& p, PlotBase&) { p.stages = true; }},
    {"PAINTREGIONS",
     [](Plot& p, PlotBase& g) {
       if (p.kind != PlotKind::gridplot && p.kind != PlotKind::gridplot3) return;
       g.byregion = p.painted = p.paintregions = true;
     }},
    {"PAINTMATERIALS",
     [](Plot& p, PlotBase& g) {
       if (p.kind != PlotKind::gridplot && p.kind != PlotKind::gridplot3) return;
       g.byregion = p.paintregions = false;
       p.painted = true;
     }},
    {"MERGE", [](Plot& p, PlotBase&) { p.merge = true; }},
    {"NOHEADER", [](Plot& p, PlotBase&) { p.noheader = true; }},
    {"NOMERGE", [](Plot& p, PlotBase&) { p.merge = false; }},
    {"NOMINMAX", [](Plot& p, PlotBase&) { p.minmax = false; }},
    {"NOTAGS", [](Plot& p, PlotBase&) { p.notags = true; }},
    {"AREA_INTEGRATE", [](Plot& p, PlotBase&) { p.integrate = true, p.surfintegrate = false; }},
    {"LINE_INTEGRATE", [](Plot& p, PlotBase&) { p.integrate = true, p.surfintegrate = false; }},
    {"SURF_INTEGRATE", [](Plot& p, PlotBase&) { p.integrate = true, p.surfintegrate = true; }},
    {"VOL_INTEGRATE", [](Plot& p, PlotBase&) { p.integrate = true, p.surfintegrate = true; }},
    {"LOG", [](Plot& p, PlotBase&) { p.logflags = value_axis(p); }},
    {"LINLOG", [](Plot& p, PlotBase&) { p.logflags = value_axis(p); }},
    {"LINLIN", log_axes<0>},
    {"LINLINLIN", log_axes<0>},
    {"LOGLIN", log_axes<1>},
    {"LOGLINLIN", log_axes<1>},
    {"LINLOGLIN", log_axes<2>},
    {"LOGLOGLIN", log_axes<3>},
    {"LINLINLOG", log_axes<4>},
    {"LOGLINLOG", log_axes<5>},
    {"LINLOGLOG", log_axes<6>},
    {"LOGLOG", log_axes<7>},
    {"LOGLOGLOG", log_axes<7>},
    {"TRACE", [](Plot& p, PlotBase&) { p.trace = true; }},
    {"TRACES", [](Plot& p, PlotBase&) { p.trace = true; }},
    {"FLUX_SPACING", [](Plot& p, PlotBase&) { p.fluxspacing = 1; }},
};

// Value 1 is the statement so far throughout; value 2 the modifier's name or keyword.

void plotmods(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const std::string& name = v[2].text;
  if (const int format = picture_format(name); format >= 0) {
    plot.gfxsize[format] = kDefaultPictureSize;
    return;
  }
  for (const auto& [word, apply] : kBareNames) {
    if (word != name) continue;
    apply(plot, current_grid(parser));
    return;
  }
  v[2].fail(kIllegalName);
}

void plotmerge(ParsePde& parser, Rhs) { current_plot(parser).merge = true; }

void pplotmods(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const bool log = v[2].text == "LOG";
  if (!log && picture_format(v[2].text) < 0) v[2].fail(kIllegalName);
  const int n = constize_int(parser, v[4]);
  if (!log) {
    exportmods(plot, v[2].text, n, 1);
    return;
  }
  plot.logflags = value_axis(plot);
  plot.loglimit = n;
}

void pplotmods2(ParsePde& parser, Rhs v) {
  if (picture_format(v[2].text) < 0) v[2].fail(kIllegalName);
  exportmods(current_plot(parser), v[2].text, constize_int(parser, v[4]),
             constize_int(parser, v[5]));
}

void plotvals(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const std::string& name = v[2].text;
  int* target = name == "CONTOURS" || name == "LEVELS" ? &plot.ncontours
                : name == "FIELDLINES"                 ? &plot.fieldlines
                : name == "PENWIDTH"                   ? &plot.penwidth
                : name == "FLUX_SPACING"               ? &plot.fluxspacing
                                                       : nullptr;
  if (!target) v[2].fail(kIllegalName);
  *target = constize_int(parser, v[4]);
}

void plotvals_switch(ParsePde& parser, Rhs v) {
  if (v[2].text != "FLUX_SPACING") v[2].fail(kIllegalName);
  current_plot(parser).fluxspacing = v[4].integer;
}

void plotas(ParsePde& parser, Rhs v) {
  BStringVector& captions = current_plot(parser).captions;
  if (captions.empty())
    captions.append(v[3].text);
  else
    captions[1] = v[3].text;
}

void plotvs(ParsePde& parser, Rhs v) {
  TextLoc span = v[2].span;
  span.set_end(v[3].span);
  ProblemContext context = parser.context();
  const ValueClass value = Classifier::classify_value(context, v[3].tree);
  if (value == ValueClass::Matrix) span.Parse_Error("Unsupported PLOT Form");
  if (value != ValueClass::Array) return;
  PlotState& state = parser.state<PlotState>();
  PlotBase& grid = current_grid(parser);
  if (state.vs_count > 1) span.Parse_Error("Too many VS clauses");
  (state.vs_count == 0 ? grid.xtree : grid.ytree) = v.take(3);
  (state.vs_count == 0 ? grid.axlabel : grid.aylabel) = v[3].span.text();
  ++state.vs_count;
}

// Windows.

void zoomonly(ParsePde& parser, Rhs) {
  PlotBase& grid = current_grid(parser);
  grid.zoomed = grid.zoomfit = true;
}

/// ZOOM(x, y, s), ZOOM(x, y, dx, dy) and ZOOM(x, y, z, dx, dy, dz): the values stay expressions,
/// evaluated when the grid is built.
void plotzoom(ParsePde& parser, Rhs v) {
  PlotBase& grid = current_grid(parser);
  TextLoc span = v[2].span;
  span.set_end(v.last().span);
  const std::string text = span.text();
  const int count = v.size() - 4;  // ZOOM ( ... )
  if (count == 3) {
    grid.zxtree = v.take(4);
    grid.zytree = v.take(5);
    grid.zdytree = trees::copy_tree(v[6].tree);
    grid.zdxtree = v.take(6);
  } else if (count == 4) {
    grid.zxtree = v.take(4);
    grid.zytree = v.take(5);
    grid.zdxtree = v.take(6);
    grid.zdytree = v.take(7);
  } else {
    grid.zxtree = v.take(4);
    grid.zytree = v.take(5);
    grid.zztree = v.take(6);
    grid.zdxtree = v.take(7);
    grid.zdytree = v.take(8);
    grid.zdztree = v.take(9);
  }
  grid.zoomed = true;
  grid.fullgrid = false;
  grid.zoomloc = span;
  current_plot(parser).captions.append(text);
}

void plotframe(ParsePde& parser, Rhs v) {
  std::vector<double> values;
  for (int k = 4; k < v.size(); ++k) values.push_back(constize(parser, v[k]));
  PlotBase& grid = current_grid(parser);
  if (values.size() == 4) {
    const double x = values[0], y = values[1], dx = values[2], dy = values[3];
    grid.framebox = {x, y, -PlotBase::kOpenDepth, x + dx, y + dy, PlotBase::kOpenDepth};
  } else {
    const double x = values[0], y = values[1], z = values[2];
    grid.framebox = {x, y, z, x + values[3], y + values[4], z + values[5]};
  }
  grid.framed = true;
}

// Views: on the plot, or in SELECT the problem's default.

template <bool Default>
Viewpoint& view_of(ParsePde& parser) {
  return Default ? parser.problem.viewpoint : current_plot(parser).view;
}

template <bool Default>
void plotview(ParsePde& parser, Rhs v) {
  const double x = constize(parser, v[4]), y = constize(parser, v[5]);
  view_of<Default>(parser).set_point(x, y, constize(parser, v[6]));
}

template <bool Default>
void plotviewangle(ParsePde& parser, Rhs v) {
  std::vector<double> values;
  for (int k = 4; k < v.size(); ++k) values.push_back(constize(parser, v[k]));
  if (values.size() == 2) values.insert(values.begin(), 3);
  view_of<Default>(parser).set_angles(values[0], values[1], values[2]);
}

// Ranges, levels and point counts.

template <bool Fixed>
void plotrange(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  plot.rangemin = v.take(v.size() - 2);
  plot.rangemax = v.take(v.size() - 1);
  if (Fixed) plot.fixedrange = true;
}

void addlevel(ParsePde& parser, Rhs v) { current_plot(parser).levels.push(constize(parser, v[2])); }

void pointspec(ParsePde& parser, Rhs v) {
  PlotBase& grid = current_grid(parser);
  if (v.size() == 3) {
    grid.npointx = constize_int(parser, v[3]);
    return;
  }
  int* counts[] = {&grid.npointx, &grid.npointy, &grid.npointz};
  for (int k = 4; k < v.size(); ++k) *counts[k - 4] = constize_int(parser, v[k]);
}

// Reports.

/// Appends a report line labelled with the text, and returns its number.
int repstr(ParsePde& parser, std::string text, bool strip) {
  Plot& plot = current_plot(parser);
  if (strip && text.size() > 1 && text.front() == '(' && text.back() == ')')
    text = text.substr(1, text.size() - 2);
  const int k = plot.reportlabels.append(text);
  plot.reporttrees.reach(k);
  return k;
}

void plotreport0(ParsePde& parser, Rhs v) {
  const int k = repstr(parser, v[2].span.text(), true);
  current_plot(parser).reporttrees[k].push(v.take(2));
}

void plotreport(ParsePde& parser, Rhs v) {
  const int k = repstr(parser, v[4].text, false);
  current_plot(parser).reporttrees[k].push(v.take(2));
}

void stringreport(ParsePde& parser, Rhs v) { repstr(parser, v[v.size() == 2 ? 2 : 3].text, false); }

void plotreportm1(ParsePde& parser, Rhs v) {
  const int k = repstr(parser, v[3].span.text(), true);
  current_plot(parser).reporttrees[k].push(v.take(3));
  v[1].integer = k;
}

void plotreportm2(ParsePde& parser, Rhs v) {
  Plot& plot = current_plot(parser);
  const int k = v[1].integer;
  plot.reportlabels[k] = plot.reportlabels[k].str() + ", " + v[3].span.text();
  plot.reporttrees[k].push(v.take(3));
}

void plotreportm(ParsePde& parser, Rhs v) {
  current_plot(parser).reportlabels[v[1].integer] = v[4].text;
}

}  // namespace

Bindings plot_modifier_actions() {
  return {{Action::plotmods, plotmods},
          {Action::plotmerge, plotmerge},
          {Action::pplotmods, pplotmods},
          {Action::pplotmods2, pplotmods2},
          {Action::plotvals, plotvals},
          {Action::plotvals_switch, plotvals_switch},
          {Action::plotas, plotas},
          {Action::plotvs, plotvs},
          {Action::zoomonly, zoomonly},
          {Action::plotzoom3, plotzoom},
          {Action::plotzoom4, plotzoom},
          {Action::plotzoom6, plotzoom},
          {Action::PlotFrame, plotframe},
          {Action::plotframe3, plotframe},
          {Action::plotview, plotview<false>},
          {Action::plotviewangle2, plotviewangle<false>},
          {Action::plotviewangle3, plotviewangle<false>},
          {Action::plotview0, plotview<true>},
          {Action::plotviewangle0, plotviewangle<true>},
          {Action::plotviewangle1, plotviewangle<true>},
          {Action::plotrange, plotrange<false>},
          {Action::ploterange, plotrange<false>},
          {Action::plotfrange, plotrange<true>},
          {Action::plotefrange, plotrange<true>},
          {Action::startlevels, addlevel},
          {Action::nextlevel, addlevel},
          {Action::pointspec0, pointspec},
          {Action::pointspec1, pointspec},
          {Action::pointspec2, pointspec},
          {Action::pointspec3, pointspec},
          {Action::plotreport0, plotreport0},
          {Action::plotreport, plotreport},
          {Action::stringreport1, stringreport},
          {Action::stringreport2, stringreport},
          {Action::plotreportm1, plotreportm1},
          {Action::plotreportm2, plotreportm2},
          {Action::plotreportm, plotreportm}};
}

}  // namespace quorvex::script
