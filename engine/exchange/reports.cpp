#include "engine/exchange/reports.h"

#include <cctype>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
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

void print_header(const PDEData& problem, const Plot& plot, std::FILE* file, int components) {
  if (plot.noheader || !file) return;
  std::fputs("{\n", file);
  std::fprintf(file, "%s\n", title_line().c_str());
  std::fprintf(file, "File: %s%s\n", problem.job.files.name.c_str(),
               problem.job.files.extension.c_str());
  std::fprintf(file, "Title: %s\n", problem.title.c_str());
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
  if (plot.formatted) print_prototype(problem, plot, file, components);
  std::fputs("}\n", file);
}

void print_prototype(const PDEData& problem, const Plot& plot, std::FILE* file, int components) {
  const int functions = std::max(plot.functionlabels.size(), 1);
  const int points = std::max(plot.attrees.size(), 1);
  const int per_point = functions * (components ? 2 : 1);
  const int count = points * per_point;
  std::string line;
  const auto name_of = [&](int index) {
    if (index < 1 || index > count) illegal_index(plot);
    const int within = (index - 1) % per_point;
    const int point = (index - 1) / per_point + 1;
    const int function = (components ? within / 2 : within) + 1;
    line += "<";
    if (function <= plot.functionlabels.size()) line += plot.functionlabels[function].str();
    if (!plot.attrees.empty()) {
      if (point > plot.attrees.size()) illegal_index(plot);
      const char* axes[] = {"x", "y", "z"};
      line += "(";
      for (int d = 0; d < problem.dimension; ++d) {
        if (d > 0) line += ",";
        line += axes[d];
      }
      line += ")";
    }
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

void table_export(PlotWork& work, PlotKinds& kinds, Evaluator& evaluator) {
  TraceScope trace{"exporter::table_export"};
  PDEData& problem = work.problem;
  Plot& plot = work.request;
  const int dimension = problem.dimension;
  DRect3 box = problem.domain->bounds.box();
  int counts[3] = {plot.exportpoints[0], plot.exportpoints[1], plot.exportpoints[2]};
  if (plot.meshnum > 0 && plot.meshnum <= problem.plot_grids.size()) {
    PlotBase& record = problem.plot_grids[plot.meshnum];
    if (record.zoomed && !record.zoomfit) kinds.eval_zoombox(kinds.grid(plot.meshnum), evaluator);
    if (record.zoombox.xmax - record.zoombox.xmin > 0) box = record.zoombox;
    if (counts[0] == 0) counts[0] = record.npointx;
    if (counts[1] == 0) counts[1] = record.npointy;
    if (counts[2] == 0) counts[2] = record.npointz;
    if (dimension == 3 && (record.onsurface > 0 || record.oncutplane)) {
      ExportFile file{problem, plot, NumberPlace::name, plot.framecount};
      if (file) print_header(problem, plot, file.get(), 0);
      front_end().warningdlg(product_name, "TABLE on Surface not yet implemented.");
      return;
    }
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
    for (int d = 1; d <= dimension; ++d) {
      std::fprintf(out, "\n %s %d\n", problem.metrics.names[d].c_str(), axes[d - 1]->size());
      print_column(out, *axes[d - 1]);
    }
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

void print_2dplot(PlotWork&, PlotGrid&, int, const DRect&, const DVector2&, Evaluator&) {
  Fatal_Error("This version of the program cannot write PRINT tables of plots.");
}

void print_lineout(PlotWork&, PlotGrid&, const DVector2&, const DVector&) {
  Fatal_Error("This version of the program cannot write PRINT tables of ELEVATION plots.");
}

}  // namespace quorvex::exporter
