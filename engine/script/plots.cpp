// The heads of plot statements, the expansion of what they plot, and the end of a statement.
#include "engine/script/plots.h"

#include <algorithm>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "engine/analysis/modifier.h"
#include "engine/script/arrays.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

constexpr int kGridAxisStyle = 5;

PlotState& plot_state(ParsePde& parser) { return parser.state<PlotState>(); }

/// A part of a composite value, classified anew.
Tree part_of(ParsePde& parser, Op op, Tree tree) {
  Tree node = trees::new_unary(std::move(tree), op);
  ProblemContext context = parser.context();
  Classifier::classify_value(context, node);
  return node;
}

ValueClass value_class(ParsePde& parser, MutableTreeRef tree) {
  ProblemContext context = parser.context();
  return Classifier::classify_value(context, tree);
}

/// The first node of the tree itself with the op; definitions are not entered, since the node
/// found is rewritten.
TreeNode* own_node(MutableTreeRef tree, Op op) {
  if (!tree) return nullptr;
  if (tree->op == op) return tree.get();
  for (Tree& leaf : tree->leaves())
    if (TreeNode* found = own_node(leaf.get(), op)) return found;
  return nullptr;
}

/// Whether some element of the array parameter varies over the domain.
bool field_array(ParsePde& parser, int parameter) {
  TreeVector elements = array_elements(parser, parameter);
  ProblemContext context = parser.context();
  return std::ranges::any_of(elements, [&](Tree& element) {
    return element && Classifier::classify_rhs(context, element) > RhsClass::Constex;
  });
}

std::string indexed_label(const std::string& text, const std::string& index) {
  return text + "(" + index + ")";
}

/// Files plot n in the list of the open section and under the current time record.
void file_plot(ParsePde& parser, int n, const TextLoc& span) {
  PDEData& problem = parser.problem;
  const PlotState& state = plot_state(parser);
  Plot& plot = problem.plots[n];
  const bool history = plot.kind == PlotKind::historyplot;
  switch (state.section) {
    case PlotSection::monitors:
      plot.listnum = problem.monitor_list.push(n);
      plot.monitor = true;
      if (history) problem.history_list.push(n);
      break;
    case PlotSection::plots:
      if (is_export_kind(plot.kind)) {
        plot.listnum = problem.export_list.push(n);
      } else {
        plot.listnum = problem.plot_list.push(n);
        if (history) problem.history_list.push(n);
      }
      break;
    case PlotSection::none: span.Parse_Error("Undecipherable Input");
  }
  if (!problem.time_dependent) return;
  if (state.time == 0)
    span.Parse_Error(
        "No Plot Time Specified\nA problem in time makes its plots at the times that a "
        "FOR before them names: FOR t = 0.5, 1 or FOR cycle = 10");
  PlotTimeRecord& times = problem.plot_times[state.time];
  (is_export_kind(plot.kind) ? times.exports : times.plots).push(n);
}

int make_plot(ParsePde& parser, PlotKind kind, const TextLoc& span, bool paint) {
  PDEData& problem = parser.problem;
  PlotState& state = plot_state(parser);
  const int n = problem.plots.push();
  Plot& plot = problem.plots[n];
  plot.setup(n, kind, paint, problem.controls);
  // SELECT VIEWPOINT or VIEWANGLE gives the view of every plot that names none of its own.
  plot.view = problem.viewpoint;
  plot.plotloc = span;
  state.plot = n;
  state.on_summary = false;
  state.grid = 0;
  state.vs_count = 0;
  state.pending.release();
  state.pending_labels.clear();
  return n;
}

void start_plotlist(Plot& plot, Tree tree, const std::string& title, const std::string& label) {
  plot.functions.release();
  plot.functions.push(std::move(tree));
  plot.captions.clear();
  plot.captions.append(title);
  plot.functionlabels.clear();
  plot.functionlabels.append(label);
}

void set_integrate(ParsePde& parser, Plot& plot) {
  if (!parser.problem.controls.plotintegrate) return;
  plot.integrate = true;
  plot.surfintegrate = true;
}

void plot2d_spec(ParsePde& parser, PlotKind kind, Tree first, Tree second, const std::string& text,
                 const TextLoc& span) {
  const Controls& controls = parser.problem.controls;
  const int n = new_plotrec(parser, kind, span, controls.painted);
  const int points = kind == PlotKind::contourplot ? controls.contourgrid : controls.surfacegrid;
  new_meshrec(parser, points, span, true);
  Plot& plot = parser.problem.plots[n];
  set_integrate(parser, plot);
  const bool matrix = value_class(parser, first) == ValueClass::Matrix;
  if (matrix && second && value_class(parser, second) != ValueClass::Matrix)
    span.Parse_Error("Incompatible Plot functions");
  start_plotlist(plot, std::move(first), text, text);
  if (second) plot.functions.push(std::move(second));
  if (matrix) {
    plot.matrixplot = true;
    current_grid(parser).matrixgrid = true;
  }
}

/// CONTOUR(f) and SURFACE(f): a complex or vector value is plotted as its two parts.
void start_2d_plot(ParsePde& parser, ParseValue& keyword, ParseValue& argument, PlotKind kind) {
  const std::string text = argument.span.text();
  Tree tree = std::move(argument.tree);
  switch (value_class(parser, tree)) {
    case ValueClass::Complex: {
      Tree real = part_of(parser, Op::realpart, trees::copy_tree(tree));
      plot2d_spec(parser, kind, std::move(real), part_of(parser, Op::imagpart, std::move(tree)),
                  text, argument.span);
      return;
    }
    case ValueClass::Vector: {
      // A two-component vector carries a constant zero as its third leaf.
      if (tree->op == Op::vector && tree->nleaf > 2 && tree->leaf(3) &&
          tree->leaf(3)->op != Op::realzero &&
          !(tree->leaf(3)->op == Op::realval && tree->leaf(3)->value == 0))
        Parse_Error_node(tree, "Scalar or two-component Vector Argument Required");
      Tree x = part_of(parser, Op::vxcomp, trees::copy_tree(tree));
      plot2d_spec(parser, kind, std::move(x), part_of(parser, Op::vycomp, std::move(tree)), text,
                  argument.span);
      return;
    }
    default: plot2d_spec(parser, kind, std::move(tree), nullptr, text, keyword.span);
  }
}

// Section starts.

template <PlotSection Mode>
void start_section(ParsePde& parser, Rhs) {
  PlotState& state = plot_state(parser);
  state.section = Mode;
  parser.section = Section::other;
  parser.region = parser.layer = 0;
  if (Mode == PlotSection::plots) parser.problem.last_plot_time = 0;
  parser.problem.domain_spec.bound_regions();
  state.time = 0;
}

// Plot heads. Value 1 is the keyword throughout.

template <PlotKind Kind>
void start_single(ParsePde& parser, Rhs v) {
  start_2d_plot(parser, v[1], v[3], Kind);
}

template <bool Contoured>
void start_fieldmap(ParsePde& parser, Rhs v) {
  start_2d_plot(parser, v[1], v[v.size() - 1], PlotKind::contourplot);
  Plot& plot = current_plot(parser);
  (Contoured ? plot.withfieldlines : plot.fieldmap) = true;
}

/// The text from the start of value `first` to the end of value `last`.
std::string text_between(const ParseValue& first, const ParseValue& last) {
  TextLoc span = first.span;
  span.set_end(last.span);
  return span.text();
}

void startctour2(ParsePde& parser, Rhs v) {
  plot2d_spec(parser, PlotKind::contourplot, v.take(3), v.take(5), text_between(v[3], v[5]),
              v[1].span);
}

void start_grid(ParsePde& parser, Rhs v) {
  const Controls& controls = parser.problem.controls;
  const int count = (v.size() - 2) / 2;  // GRID ( a , b , c )
  const PlotKind kind = count == 1   ? PlotKind::gridplot1
                        : count == 2 ? PlotKind::gridplot
                                     : PlotKind::gridplot3;
  const int n = new_plotrec(parser, kind, v[1].span, controls.paintgrid);
  new_meshrec(parser, kind == PlotKind::gridplot3 ? 0 : controls.ngrid, v[1].span, false);
  Plot& plot = parser.problem.plots[n];
  PlotBase& grid = current_grid(parser);
  grid.gridmapped = true;
  if (count == 1) {
    const std::string title = "Mesh Node Count";
    grid.axistag = AxisTag::node_position;
    grid.axlabel = v[3].span.text();
    start_plotlist(plot, v.take(3), title, title);
    plot.style.axis_style = kGridAxisStyle;
    return;
  }
  const std::string text = text_between(v[3], v[v.size() - 1]);
  start_plotlist(plot, v.take(3), text, text);
  for (int k = 5; k < v.size(); k += 2) plot.functions.push(v.take(k));
  if (controls.paintgrid) plot.painted = true;
  if (controls.paintregions) grid.byregion = plot.paintregions = true;
}

void startvec(ParsePde& parser, Rhs v) {
  const int n = new_plotrec(parser, PlotKind::vectorplot, v[1].span, false);
  new_meshrec(parser, parser.problem.controls.vectorgrid, v[1].span, true);
  current_grid(parser).vectors = true;
  Plot& plot = parser.problem.plots[n];
  if (v.size() == 4) {
    const std::string text = v[3].span.text();
    start_plotlist(plot, v.take(3), text, text);
    return;
  }
  const std::string text = text_between(v[3], v[5]);
  TextLoc span = v[1].span;
  span.set_end(v.last().span);
  Tree vector = triple_at(Op::vector, span, v.take(3), v.take(5));
  value_class(parser, vector);
  start_plotlist(plot, std::move(vector), text, text);
}

template <bool Labelled>
void start_summary(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  PlotState& state = plot_state(parser);
  const std::string title = Labelled ? v[3].text : "SUMMARY";
  if (problem.eigen_mode()) {
    if (!problem.eigen_summary) {
      problem.eigen_summary = std::make_unique<Plot>();
      problem.eigen_summary->setup(kEigenSummaryNumber, PlotKind::summaryplot, false,
                                   problem.controls);
      problem.eigen_summary->plotloc = v[1].span;
    }
    state.plot = 0;
    state.on_summary = true;
    state.grid = 0;
    state.scratch_grid = {};
    state.vs_count = 0;
    state.pending.release();
    state.pending_labels.clear();
  } else {
    new_plotrec(parser, PlotKind::summaryplot, v[1].span, false);
    new_meshrec(parser, 0, v[1].span, false);
  }
  Plot& plot = current_plot(parser);
  plot.captions.clear();
  plot.captions.append(title);
}

template <bool Labelled>
void start_modesummary(ParsePde& parser, Rhs v) {
  new_plotrec(parser, PlotKind::modesummaryplot, v[1].span, false);
  new_meshrec(parser, 0, v[1].span, false);
  Plot& plot = current_plot(parser);
  plot.captions.clear();
  plot.captions.append(Labelled ? v[4].text : "SUMMARY");
}

void startelev(ParsePde& parser, Rhs v) {
  const int n = new_plotrec(parser, PlotKind::lineout, v[1].span, false);
  Plot& plot = parser.problem.plots[n];
  plot.style.axis_style = kGridAxisStyle;
  new_meshrec(parser, parser.problem.controls.elevationgrid, v[1].span, true);
  set_integrate(parser, plot);
  plot.captions.clear();
}

void firstelev(ParsePde& parser, Rhs v) {
  current_plot(parser).captions.append(v[2].span.text());
  pend_function(parser, v[2]);
}

void nextelev(ParsePde& parser, Rhs v) { pend_function(parser, v[3]); }

void check_placement(ParsePde& parser, const Plot& plot, const PlotBase& grid) {
  const int dimension = space_dimension(parser);
  const bool exported = is_export_kind(plot.kind);
  if (dimension > 1 && plot.kind == PlotKind::lineout && grid.onloop == 0 && !grid.fromto &&
      !grid.arraygrid) {
    print_to(thread_context().out, "ELEVATION has no path specification\n");
    print_to(thread_context().out, "plot=%s export=%d dim=%d onloop=%d fromto=%d arraygrid=%d\n",
             kind_name(plot.kind), exported ? 1 : 0, dimension, grid.onloop, grid.fromto ? 1 : 0,
             grid.arraygrid ? 1 : 0);
    plot.plotloc.Parse_Error("ELEVATION has no path specification");
  }
  constexpr PlotKind kUnplaced[] = {PlotKind::lineout, PlotKind::gridplot3, PlotKind::summaryplot,
                                    PlotKind::modesummaryplot};
  if (dimension == 3 && !plot.arrayplot && !plot.matrixplot && grid.onsurface == 0 &&
      !grid.oncutplane && !exported && std::ranges::count(kUnplaced, plot.kind) == 0)
    plot.plotloc.Parse_Error(
        "2D Localization Required\nIn three dimensions this plot is drawn on a cut: ON z = 0.5, "
        "ON x + y = 1 or ON SURFACE 'top', say.");
}

/// One replica of the plot for every further eigenmode, filed like a statement of its own.
void replicate_modes(ParsePde& parser, int first) {
  PDEData& problem = parser.problem;
  problem.plots[first].modenum = 1;
  for (int mode = 2; mode <= problem.controls.modes; ++mode) {
    const int n = problem.plots.push();
    Plot& copy = problem.plots[n];
    copy.copy(problem.plots[first]);
    copy.modenum = mode;
    copy.firstmode = &problem.plots[first];
    // A grid that selects its cells through the plot's own expressions serves one plot only.
    if (copy.meshnum != 0 && problem.plot_grids[copy.meshnum].belongs_to_one_plot()) {
      const int grid = problem.plot_grids.push(problem.plot_grids[copy.meshnum]);
      problem.plot_grids[grid].pbasenum = grid;
      copy.meshnum = grid;
    }
    file_plot(parser, n, copy.plotloc);
  }
}

void packplot(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  PlotState& state = plot_state(parser);
  Plot& plot = current_plot(parser);
  TreeVector pending = std::move(state.pending);
  std::vector<std::string> labels = std::move(state.pending_labels);
  state.pending = TreeVector();
  state.pending_labels.clear();
  for (int k = 1; k <= pending.size(); ++k)
    list_plot_arg(parser, std::move(pending[k]), labels[k - 1]);

  if (plot.meshnum != 0 && !state.on_summary && state.plot != 0) {
    if (!is_export_kind(plot.kind)) {
      plot.meshnum = state.grid = problem.plot_grids.assign_plot_mesh();
    }
    check_placement(parser, plot, problem.plot_grids[plot.meshnum]);
  }
  if (problem.eigen_mode() && plot.kind != PlotKind::summaryplot && state.plot != 0) {
    replicate_modes(parser, state.plot);
  }
  v[1].span = plot.plotloc;
}

}  // namespace

Plot& current_plot(ParsePde& parser) {
  PlotState& state = plot_state(parser);
  if (state.on_summary) return *parser.problem.eigen_summary;
  return state.plot == 0 ? state.scratch : parser.problem.plots[state.plot];
}

PlotBase& current_grid(ParsePde& parser) {
  PlotState& state = plot_state(parser);
  return state.grid == 0 ? state.scratch_grid : parser.problem.plot_grids[state.grid];
}

int new_plotrec(ParsePde& parser, PlotKind kind, const TextLoc& span, bool paint) {
  const int n = make_plot(parser, kind, span, paint);
  plot_state(parser).scratch_grid = {};
  file_plot(parser, n, span);
  return n;
}

int new_meshrec(ParsePde& parser, int points, const TextLoc& span, bool splittable) {
  PlotBaseVector& grids = parser.problem.plot_grids;
  const int m = grids.push();
  grids[m].init(m, points, splittable, span);
  plot_state(parser).grid = m;
  current_plot(parser).meshnum = m;
  return m;
}

void pend_function(ParsePde& parser, ParseValue& function) {
  PlotState& state = plot_state(parser);
  state.pending.push(std::move(function.tree));
  state.pending_labels.push_back(function.span.text());
}

void list_plot_arg(ParsePde& parser, Tree tree, const std::string& text) {
  PDEData& problem = parser.problem;
  Plot& plot = current_plot(parser);
  const auto append = [&](Tree function, const std::string& label) {
    plot.functions.push(std::move(function));
    plot.functionlabels.append(label);
  };
  switch (value_class(parser, tree)) {
    case ValueClass::Complex: {
      Tree real = part_of(parser, Op::realpart, trees::copy_tree(tree));
      append(std::move(real), "Re(" + text + ")");
      append(part_of(parser, Op::imagpart, std::move(tree)), "Im(" + text + ")");
      return;
    }
    case ValueClass::Vector: {
      const int dimension = space_dimension(parser);
      const std::array<Op, 3> parts{Op::vxcomp, Op::vycomp, Op::vzcomp};
      for (int k = 1; k <= dimension; ++k) {
        Tree source = k == dimension ? std::move(tree) : trees::copy_tree(tree);
        append(part_of(parser, parts[k - 1], std::move(source)),
               indexed_label(text, problem.metrics.names[k]));
      }
      return;
    }
    case ValueClass::Array: break;
    default: append(std::move(tree), text); return;
  }

  TreeNode* node = own_node(tree.get(), Op::varrayref);
  const Op element_op = node ? Op::varble : Op::globalvar;
  if (!node) node = own_node(tree.get(), Op::garrayref);
  if (node) {
    // An array of variables: one function per variable.
    const int first = node->index;
    const int count = node->index2;
    trees::set_op(node, element_op);
    for (int i = 1; i <= count; ++i) {
      node->index = first - 1 + i;
      node->payload =
          problem.variables.has(node->index) ? problem.variables[node->index].name : std::string();
      Tree element = i == count ? std::move(tree) : trees::copy_tree(tree);
      value_class(parser, element);
      append(std::move(element), indexed_label(text, std::to_string(i)));
    }
    return;
  }
  node = own_node(tree.get(), Op::arrayref);
  if (node && field_array(parser, node->index)) {
    // An array of fields: one function per element.
    const int count = array_elements(parser, node->index).size();
    trees::set_op(node, Op::arrayix);
    node->nleaf = 1;
    node->valueclass = ValueClass::Scalar;
    node->leaf(1) = trees::new_real(1, node->location);
    for (int i = 1; i <= count; ++i) {
      trees::set_real(node->leaf(1), i);
      Tree element = trees::copy_tree(tree);
      value_class(parser, element);
      append(std::move(element), indexed_label(text, std::to_string(i)));
    }
    return;
  }
  // Constant values along the VS axes: the plot draws the array itself.
  plot.arrayplot = true;
  current_grid(parser).arraygrid = true;
  if (plot_state(parser).vs_count >= 2) Parse_Error_node(tree, "Too Many VS Clauses");
  append(std::move(tree), text);
}

int picture_format(std::string_view name) {
  constexpr std::string_view kNames[Gfx::count] = {"PNG",  "BMP", "XPM", "TIFF",
                                                   "JPEG", "EMF", "EPS"};
  for (int k = 0; k < Gfx::count; ++k)
    if (std::ranges::equal(name, kNames[k], [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
        }))
      return k;
  return -1;
}

Bindings plot_actions() {
  return {{Action::startplots, start_section<PlotSection::plots>},
          {Action::startmons, start_section<PlotSection::monitors>},
          {Action::packplot, packplot},
          {Action::startctour, start_single<PlotKind::contourplot>},
          {Action::startctour2, startctour2},
          {Action::startcfield, start_fieldmap<true>},
          {Action::startfmap, start_fieldmap<false>},
          {Action::startsurf, start_single<PlotKind::surfaceplot>},
          {Action::startgrid1, start_grid},
          {Action::startgrid, start_grid},
          {Action::startgrid3, start_grid},
          {Action::startvec1, startvec},
          {Action::startvec2, startvec},
          {Action::startsummary, start_summary<false>},
          {Action::labeledsummary, start_summary<true>},
          {Action::startmodesummary, start_modesummary<false>},
          {Action::labeledmodesummary, start_modesummary<true>},
          {Action::startelev, startelev},
          {Action::firstelev, firstelev},
          {Action::nextelev, nextelev},
          {Action::onedplot, keep}};
}

}  // namespace quorvex::script
