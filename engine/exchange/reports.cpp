#include "engine/exchange/reports.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/exchange/export_files.h"
#include "engine/host/front_end.h"

namespace quorvex::exporter {
namespace {

/// Walks a FORMAT prototype: text is copied, each code is handed to `code` with the repeat index,
/// and repeat groups run until the index reaches `count`.
template <class OnText, class OnCode>
void walk_format(const std::string& format, int count, OnText&& text, OnCode&& code) {
  std::size_t i = 0;
  std::size_t group = std::string::npos;  // the first character of the open repeat group
  int repeat = 0;
  const std::size_t n = format.size();
  while (true) {
    if (i >= n) {
      if (group != std::string::npos && repeat < count) {
        ++repeat;
        i = group;
        continue;
      }
      break;
    }
    const char c = format[i++];
    if (c != '#' || i >= n) {
      text(c);
      continue;
    }
    const char letter = format[i++];
    if (std::isdigit(static_cast<unsigned char>(letter))) {
      int index = letter - '0';
      if (i < n && std::isdigit(static_cast<unsigned char>(format[i])))
        index = index * 10 + (format[i++] - '0');
      code('#', index);
      continue;
    }
    switch (std::toupper(static_cast<unsigned char>(letter))) {
      case 'R':
        group = i;
        repeat = 1;
        break;
      case 'E':
        if (group != std::string::npos && repeat >= 1 && repeat <= count - 1) {
          ++repeat;
          i = group;
        } else {
          group = std::string::npos;
        }
        break;
      case 'I': code('#', repeat); break;
      case 'B': text('\t'); break;
      case 'N': text('\n'); break;
      case ',': text(','); break;
      case 'X':
      case 'Y':
      case 'Z':
      case 'P':
      case 'Q':
      case 'D':
      case 'T': code(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), 0); break;
      default:
        code('#', 1);
        text(letter);
        break;
    }
  }
}

[[noreturn]] void illegal_index(const Plot& plot) {
  Parse_Error(plot.formatloc, "Illegal Argument Index");
}

std::string column_text(double value) { return real_text(12, false, false, value); }

std::string padded_column(double value) {
  std::string text = column_text(value);
  if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
  return text;
}

}  // namespace

std::string point_text(double value) { return " " + real_text(12, true, true, value); }

void print_column(std::FILE* file, const DVector& values) {
  for (int i = 1; i <= values.size(); ++i) {
    std::fputs(padded_column(values[i]).c_str(), file);
    if (i % 5 == 0 || i == values.size()) std::fputc('\n', file);
  }
}

namespace {

/// A closing brace would end the block early, and a reader of the file would take the rest of the
/// text for data.
std::string in_comment(std::string text) {
  std::ranges::replace(text, '}', ')');
  return text;
}

}  // namespace

void print_header(const PDEData& problem, const Plot& plot, std::FILE* file, int components,
                  const DPoint3Vector* at_points) {
  if (plot.noheader || !file) return;
  std::fputs("{\n", file);
  std::fprintf(file, "%s\n", title_line().c_str());
  std::fprintf(file, "File: %s\n",
               in_comment(problem.job.files.name + problem.job.files.extension).c_str());
  std::fprintf(file, "Title: %s\n", in_comment(problem.title).c_str());
  std::fputs("Output: ", file);
  for (int i = 1; i <= plot.functionlabels.size(); ++i) {
    if (i > 1) std::fputs(", ", file);
    std::fputs(quote_name(plot.functionlabels[i].str()).c_str(), file);
  }
  std::fputc('\n', file);
  if (problem.eigen_mode() && problem.current_mode >= 1)
    std::fprintf(file, " Mode %d\n", problem.current_mode);
  else if (problem.controls.stages > 1)
    std::fprintf(file, " Stage %d\n", problem.stage);
  else if (problem.time_dependent)
    std::fprintf(file, " Time %g\n", problem.current_time());
  if (plot.formatted) print_prototype(problem, plot, file, components, at_points);
  std::fputs("}\n", file);
}

std::string header_text(const PDEData& problem, const Plot& plot) {
  char* buffer = nullptr;
  std::size_t size = 0;
  {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> memory{open_memstream(&buffer, &size),
                                                                 std::fclose};
    if (!memory) throw std::bad_alloc();
    print_header(problem, plot, memory.get(), 0);
  }
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void print_prototype(const PDEData& problem, const Plot& plot, std::FILE* file, int components,
                     const DPoint3Vector* at_points) {
  // The values of a row come function by function, each at every AT point in turn, as a history
  // writes them; two components of one function are neighbours. In an eigenvalue problem the
  // modes of a history take the place of its functions (with AT points) or of its points.
  const int modes = std::max(problem.controls.modes, 1);
  const bool mode_rows = plot.modehistory == ModeHistory::functions;
  const bool mode_columns = plot.modehistory == ModeHistory::points;
  const int rows = mode_rows ? modes : std::max(plot.functionlabels.size(), 1);
  const int columns = mode_columns ? modes : std::max(plot.attrees.size(), 1);
  const int per_row = columns * (components ? 2 : 1);
  const int count = rows * per_row;
  std::string line;
  const auto name_of = [&](int index) {
    if (index < 1 || index > count) illegal_index(plot);
    const int row = (index - 1) / per_row + 1;
    const int within = (index - 1) % per_row;
    const int column = (components ? within / 2 : within) + 1;
    const int function = mode_rows ? 1 : row;
    const int point = mode_columns ? 1 : column;
    line += "<";
    if (function <= plot.functionlabels.size()) line += plot.functionlabels[function].str();
    if (!plot.attrees.empty()) {
      if (point > plot.attrees.size()) illegal_index(plot);
      const char* axes[] = {"x", "y", "z"};
      const bool placed = at_points && point <= at_points->size();
      line += "(";
      for (int d = 0; d < problem.dimension; ++d) {
        if (d > 0) line += ",";
        line += placed ? format_text("%g", (*at_points)[point][d + 1]) : axes[d];
      }
      line += ")";
    }
    if (mode_rows || mode_columns) line += format_text("_mode%d", mode_rows ? row : column);
    line += "> ";
  };
  walk_format(
      plot.format, count, [&](char c) { line += c; },
      [&](char code, int index) {
        switch (code) {
          case '#': name_of(index); break;
          case 'X':
          case 'P': line += "<X> "; break;
          case 'Y':
          case 'Q': line += "<Y> "; break;
          case 'Z': line += "<Z> "; break;
          case 'D': line += "<Dist> "; break;
          case 'T': line += "<Time> "; break;
        }
      });
  std::fprintf(file, "%s\n", line.c_str());
}

void print_point(const Plot& plot, std::FILE* file, const DPoint& plane, const DPoint3& space,
                 const DVector& values, double distance, double time, bool exterior) {
  std::string line;
  if (exterior) line += "{ exterior: ";
  walk_format(
      plot.format, values.size(), [&](char c) { line += c; },
      [&](char code, int index) {
        switch (code) {
          case '#':
            if (index < 1 || index > values.size()) illegal_index(plot);
            line += point_text(values[index]);
            break;
          case 'X': line += padded_column(space.x); break;
          case 'Y': line += padded_column(space.y); break;
          case 'Z': line += padded_column(space.z); break;
          case 'P': line += padded_column(plane.x); break;
          case 'Q': line += padded_column(plane.y); break;
          case 'D': line += padded_column(distance); break;
          case 'T': line += padded_column(time); break;
        }
      });
  if (exterior) line += " }";
  line += '\n';
  std::fputs(line.c_str(), file);
}

}  // namespace quorvex::exporter

namespace quorvex::exporter {
namespace {

/// Equally spaced positions over [low, high]; one position stands at the low end.
DVector positions(double low, double high, int count) {
  DVector at(count);
  const double step = count > 1 ? (high - low) / (count - 1) : 0;
  for (int i = 1; i <= count; ++i) at[i] = low + (i - 1) * step;
  return at;
}

/// The values of every function at a point of the computational mesh; false when no cell holds
/// it within the tolerance.
bool values_at(PDEData& problem, const Plot& plot, Evaluator& evaluator, const DPoint3& point,
               double tolerance, DVector& values) {
  values.create(plot.plottrees.size());
  values.fill(0);
  const int cell = problem.mesh.finder.find_cell(evaluator.element, point, false, tolerance);
  if (cell <= 0) return false;
  const int region = evaluator.element.region;
  for (int f = 1; f <= plot.plottrees.size(); ++f) {
    const TreeVector& trees = plot.plottrees[f];
    if (region >= 1 && region <= trees.size() && trees[region])
      values[f] = evaluator.eval_in_context(trees[region]);
  }
  return true;
}

}  // namespace

DRect3 export_box(PDEData& problem, PlotKinds& kinds, const Plot& plot, Evaluator& evaluator) {
  const DRect3 whole = plot::domain_extent(problem);
  if (plot.meshnum < 1 || plot.meshnum > problem.plot_grids.size()) return whole;
  PlotBase& record = problem.plot_grids[plot.meshnum];
  if (!record.framed && record.zoomed && !record.zoomfit)
    kinds.eval_zoombox(kinds.grid(plot.meshnum), evaluator);
  DRect3 box = record.framed ? record.framebox : record.zoombox;
  if (!(box.xmax - box.xmin > 0)) return whole;
  // A window of x and y alone, FRAME(x, y, dx, dy) or ZOOM(x, y, dx, dy), leaves z open.
  if (std::abs(box.zmin) >= PlotBase::kOpenDepth || std::abs(box.zmax) >= PlotBase::kOpenDepth) {
    box.zmin = whole.zmin;
    box.zmax = whole.zmax;
  }
  return box;
}

void table_export(PlotWork& work, PlotKinds& kinds, Evaluator& evaluator) {
  TraceScope trace{"exporter::table_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  const int dimension = problem.dimension;
  const DRect3 box = export_box(problem, kinds, plot, evaluator);
  int counts[3] = {plot.exportpoints[0], plot.exportpoints[1], plot.exportpoints[2]};
  bool on_surface = false;
  if (plot.meshnum > 0 && plot.meshnum <= problem.plot_grids.size()) {
    PlotBase& record = problem.plot_grids[plot.meshnum];
    if (counts[0] == 0) counts[0] = record.npointx;
    if (counts[1] == 0) counts[1] = record.npointy;
    if (counts[2] == 0) counts[2] = record.npointz;
    on_surface = dimension == 3 && (record.onsurface > 0 || record.oncutplane);
  }
  if (counts[0] <= 0)
    counts[0] = problem.controls.exportgrid > 0 ? problem.controls.exportgrid
                                                : problem.controls.contourgrid;
  for (int d = 1; d < 3; ++d)
    if (counts[d] <= 0) counts[d] = counts[0];
  if (dimension < 2) counts[1] = 1;
  if (dimension < 3) counts[2] = 1;

  problem.mesh.finder.build_finder();
  ExportFile file{problem, plot, NumberPlace::name, plot.framecount};
  if (!file) return;
  std::FILE* out = file.get();
  print_header(problem, plot, out, 0);
  const DVector x = positions(box.xmin, box.xmax, counts[0]);
  const DVector y = dimension >= 2 ? positions(box.ymin, box.ymax, counts[1]) : DVector{0.0};
  const DVector z = dimension >= 3 ? positions(box.zmin, box.zmax, counts[2]) : DVector{0.0};
  if (!plot.formatted) {
    const DVector* axes[] = {&x, &y, &z};
    for (int d = 1; d <= (on_surface ? 2 : dimension); ++d) {
      std::fprintf(out, "\n %s %d\n", problem.metrics.names[d].c_str(), axes[d - 1]->size());
      print_column(out, *axes[d - 1]);
    }
  }
  if (on_surface) {
    front_end().warningdlg(product_name, "TABLE on Surface not yet implemented.");
    return;
  }
  const double time = problem.current_time();
  DVector values;
  if (plot.formatted) {
    for (double zk : z)
      for (double yj : y) {
        for (double xi : x) {
          const DPoint3 point{xi, yj, zk};
          const bool found = values_at(problem, plot, evaluator, point, 0.1, values);
          print_point(plot, out, {xi, yj}, point, values, 0, time, !found && plot.dropout);
        }
        problem.tick();
      }
  } else {
    for (int f = 1; f <= plot.plottrees.size(); ++f) {
      const std::string name = f <= plot.functionlabels.size() ? plot.functionlabels[f].str() : "";
      std::fprintf(out, "\n DATA { %s }\n", name.c_str());
      DVector row(x.size());
      for (double zk : z)
        for (double yj : y) {
          for (int i = 1; i <= x.size(); ++i) {
            values_at(problem, plot, evaluator, {x[i], yj, zk}, 0.01, values);
            row[i] = values.size() >= f ? values[f] : 0;
          }
          print_column(out, row);
          std::fputc('\n', out);
          problem.tick();
        }
    }
  }
  file.close();
}

namespace {

/// A point of the plane in a linear triangle of the plot mesh: the weights of its corners.
struct Weights {
  int cell = 0;
  double w[3] = {0, 0, 0};
};

Weights locate(const PlotMesh& mesh, Evaluator& evaluator, const DPoint& point) {
  Weights at;
  const int found = mesh.finder.find_cell(evaluator.element, {point.x, point.y, 0}, true, 0.1);
  at.cell = std::abs(found);
  if (at.cell == 0) return at;
  const DPoint3& a = mesh.POS[mesh.NODIX[at.cell][1]];
  const DPoint3& b = mesh.POS[mesh.NODIX[at.cell][2]];
  const DPoint3& c = mesh.POS[mesh.NODIX[at.cell][3]];
  const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0) {
    at.w[0] = 1;
    return at;
  }
  at.w[1] = ((point.x - a.x) * (c.y - a.y) - (c.x - a.x) * (point.y - a.y)) / area;
  at.w[2] = ((b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y)) / area;
  at.w[0] = 1 - at.w[1] - at.w[2];
  return at;
}

double interpolate(const PlotMesh& mesh, const Weights& at, const DVector& nodal) {
  double value = 0;
  for (int k = 0; k < 3; ++k) value += at.w[k] * nodal[mesh.NODIX[at.cell][k + 1]];
  return value;
}

int point_count(int asked, int own, int fallback) {
  if (asked > 0) return asked;
  if (own > 0) return own;
  return std::max(fallback, 1);
}

}  // namespace

void print_2dplot(PlotWork& work, PlotGrid& grid, int number_place, const DRect& area,
                  const DVector2& values, Evaluator& evaluator) {
  TraceScope trace{"exporter::print_2dplot"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  const std::uint32_t start = elapsed_ms(0);
  const bool vectors = plot.kind == PlotKind::vectorplot;
  const int components = values.size();
  if (!grid.pmesh) return;
  const PlotMesh& mesh = *grid.pmesh;

  int nx, ny;
  if (grid.base.matrixgrid) {
    nx = grid.matrixx.size();
    ny = grid.matrixy.size();
  } else {
    nx = point_count(plot.exportpoints[0], grid.base.npointx, problem.controls.contourgrid);
    ny = point_count(plot.exportpoints[1], grid.base.npointy, nx);
  }
  if (plot.functions.size() > 1 && !plot.formatted)
    Parse_Error_node(plot.functions.back(), "Too Many Table Functions");
  if (components == 2 && !plot.formatted) {
    plot.formatted = true;
    plot.format = "#x #y   #1 #2";
  }

  ExportFile file{problem, plot, number_place, plot.framecount};
  if (!file) return;
  std::FILE* out = file.get();
  print_header(problem, plot, out, vectors ? 2 : 0);
  const DVector x = grid.base.matrixgrid ? grid.matrixx : positions(area.xmin, area.xmax, nx);
  const DVector y = grid.base.matrixgrid ? grid.matrixy : positions(area.ymin, area.ymax, ny);
  if (!plot.formatted) {
    grid.fix_labels();
    std::fprintf(out, "\n %s %d\n", grid.base.axlabel.c_str(), x.size());
    print_column(out, x);
    std::fprintf(out, "\n %s %d\n", grid.base.aylabel.c_str(), y.size());
    print_column(out, y);
    std::fputs("\n DATA \n", out);
  }
  mesh.finder.build_finder();
  EvaluatorLease finder_state{source_of(problem), mesh, nullptr, 0};
  const double time = problem.current_time();
  DVector point_values(components);
  DVector row(x.size());
  for (int j = 1; j <= y.size(); ++j) {
    for (int i = 1; i <= x.size(); ++i) {
      const DPoint p{x[i], y[j]};
      const Weights at = locate(mesh, *finder_state, p);
      const bool outside = at.cell == 0 || std::min({at.w[0], at.w[1], at.w[2]}) < -1e-9;
      for (int c = 1; c <= components; ++c)
        point_values[c] = at.cell ? interpolate(mesh, at, values[c]) : 0;
      if (plot.formatted) {
        DPoint3 space{p.x, p.y, 0};
        if (grid.base.oncutplane) {
          space = grid.unproject(p);
        } else if (grid.base.onsurface > 0 && at.cell) {
          space.z = 0;
          for (int k = 0; k < 3; ++k)
            space.z += at.w[k] * mesh.REFPOS[mesh.NODIX[at.cell][k + 1]].z;
        }
        print_point(plot, out, p, space, point_values, 0, time, outside && plot.dropout);
      } else {
        row[i] = point_values.size() >= 1 ? point_values[1] : 0;
      }
    }
    if (!plot.formatted) {
      print_column(out, row);
      std::fputc('\n', out);
    }
    problem.tick();
  }
  file.close();
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: Print_2DPlot ms=%u\n", elapsed_ms(start));
  (void)evaluator;
}

void print_lineout(PlotWork& work, PlotGrid& grid, const DVector2& values,
                   const DVector& integrals) {
  TraceScope trace{"exporter::print_lineout"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  if (!grid.pmesh) return;
  const PlotMesh& mesh = *grid.pmesh;
  const int nodes = mesh.nodes();
  const int functions = values.size();

  // The path's own points, with their distances along it.
  DVector own_distance(nodes);
  for (int k = 1; k <= nodes; ++k) own_distance[k] = grid.plot_spot(k);
  Vector<DPoint3> where;
  DVector distance;
  DVector2 sampled;
  for (int f = 1; f <= functions; ++f) sampled.push(DVector{});
  const int asked = plot.exportpoints[0];
  if (asked > 0 && nodes >= 1) {
    const double first = own_distance[1], length = own_distance[nodes] - first;
    // A path drawn against a coordinate that falls along it has falling abscissas.
    const double onward = length < 0 ? -1 : 1;
    int segment = 1;
    for (int k = 1; k <= asked; ++k) {
      const double s = first + (asked > 1 ? (k - 1) * length / (asked - 1) : 0);
      while (segment + 1 < nodes && onward * own_distance[segment + 1] < onward * s) ++segment;
      const int a = segment, b = std::min(segment + 1, nodes);
      const double span = own_distance[b] - own_distance[a];
      const double t = span != 0 ? std::clamp((s - own_distance[a]) / span, 0.0, 1.0) : 0;
      where.push(mesh.REFPOS[a] + (mesh.REFPOS[b] - mesh.REFPOS[a]) * t);
      distance.push(s);
      for (int f = 1; f <= functions; ++f)
        sampled[f].push(values[f][a] + (values[f][b] - values[f][a]) * t);
    }
  } else {
    for (int k = 1; k <= nodes; ++k) {
      where.push(mesh.REFPOS[k]);
      distance.push(own_distance[k]);
      for (int f = 1; f <= functions; ++f) sampled[f].push(values[f][k]);
    }
  }

  ExportFile file{problem, plot, NumberPlace::extension, plot.framecount};
  if (!file) return;
  std::FILE* out = file.get();
  print_header(problem, plot, out, 0);
  const double time = problem.current_time();
  if (plot.formatted) {
    DVector row(functions);
    for (int k = 1; k <= distance.size(); ++k) {
      for (int f = 1; f <= functions; ++f) row[f] = sampled[f][k];
      print_point(plot, out, {where[k].x, where[k].y}, where[k], row, distance[k], time, false);
    }
  } else {
    grid.fix_labels();
    std::fprintf(out, "\n %s  %d\n", grid.base.axlabel.c_str(), distance.size());
    print_column(out, distance);
    for (int f = 1; f <= functions; ++f) {
      const std::string name = f <= plot.functionlabels.size() ? plot.functionlabels[f].str() : "";
      std::fprintf(out, "\n DATA { %s }\n", name.c_str());
      if (plot.integrate && f <= integrals.size())
        std::fprintf(out, "{ Integral=%14.10e }\n", integrals[f]);
      print_column(out, sampled[f]);
    }
  }
  file.close();
}

}  // namespace quorvex::exporter
