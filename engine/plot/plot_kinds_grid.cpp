// The plot kinds of this program: the grids of planes and paths, their data and their drawings.
#include <deque>

#include "baselib/runtime/errors.h"
#include "engine/plot/export_writers.h"
#include "engine/plot/plot_kinds_common.h"

namespace quorvex {
namespace {

class GridPlotKinds : public PlotKinds {
 public:
  explicit GridPlotKinds(PDEData& problem) : problem_(problem) {}

  PlotGrid& grid(int meshnum) override {
    if (meshnum < 1 || meshnum > problem_.plot_grids.size()) Exec_Error("BAD MESH NUMBER");
    // Records are never moved, so a grid made for one stays with it.
    while (static_cast<int>(grids_.size()) < meshnum)
      grids_.emplace_back(problem_, problem_.plot_grids[static_cast<int>(grids_.size()) + 1]);
    return grids_[meshnum - 1];
  }

  bool validate_plot_mesh(PlotGrid& g, Evaluator& evaluator, const Plot* plot) override {
    return g.validate_plot_mesh(evaluator, plot);
  }
  bool validate_1dplot_mesh(PlotGrid& g, Evaluator& evaluator) override {
    return g.validate_1dplot_mesh(evaluator);
  }
  void eval_zoombox(PlotGrid& g, Evaluator& evaluator) override { g.eval_zoombox(evaluator); }

  bool build_contour_data(PlotGrid& g, DVector& values, ValueRange& range,
                          const TreeVector& function, Evaluator& evaluator) override {
    return quorvex::build_contour_data(g, values, range, function, evaluator);
  }
  bool build_vector_data(const PlotGrid& g, DPointVector& vectors, ValueRange& range,
                         const TreeVector& function, Evaluator& evaluator) override {
    return quorvex::build_vector_data(g, vectors, range, function, evaluator);
  }
  bool build_line_data(const PlotGrid& g, DVector2& values, ValueRange& range,
                       const TreeVector2& functions, Evaluator& evaluator) override {
    return quorvex::build_line_data(g, values, range, functions, evaluator);
  }
  bool build_meshplot1(PlotGrid& g, DVector& numbers, ValueRange& range, const TreeVector& function,
                       Evaluator& evaluator) override {
    return quorvex::build_meshplot1(g, numbers, range, function, evaluator);
  }

  void show_domain(const quorvex::domain& domain, Drawing& drawing, int colour,
                   bool labels) override {
    plot::show_domain(domain, drawing, colour, labels);
  }
  void show_status_mesh(const CoreMesh& mesh, Drawing& drawing, const DRect& box,
                        const std::string& x_name, const std::string& y_name,
                        const LVector& colours, bool fill) override {
    plot::show_status_mesh(mesh, drawing, box, x_name, y_name, colours, fill);
  }
  void draw_outline(const CoreMesh& mesh, Drawing& drawing, const DRect3& box, Viewpoint& view,
                    const plot::AxisNames& names) override {
    plot::draw_outline(mesh, drawing, box, view, names);
  }
  void contour_plot(PlotWork& plot, PlotGrid& g, const DRect& plotbox, ValueRange& range,
                    const DVector& values, const DVector& levels, int nlevels, bool second,
                    Evaluator&) override {
    // TRACE writes the points of every line to the plot's text file.
    Plot& request = plot.request;
    std::FILE* trace = nullptr;
    if (request.trace && writers) {
      trace =
          writers->get_print_file(problem_, request, NumberPlace::extension, request.framecount);
      if (trace) writers->print_header(problem_, request, trace, 1, nullptr);
    }
    plot::contour_plot_traced(plot, g, plotbox, range, values, levels, nlevels, second, trace);
    if (trace) writers->close_print_file(problem_, request, trace);
  }
  void add_contour_plot(PlotWork& plot, PlotGrid& g, const DRect& plotbox, ValueRange& range,
                        const DVector& values, const DVector& levels, int nlevels) override {
    plot::add_contour_plot(plot, g, plotbox, range, values, levels, nlevels);
  }
  void surface_plot(PlotWork& plot, PlotGrid& g, const DVector& levels, int nlevels) override {
    plot::surface_plot(plot, g, levels, nlevels);
  }
  void viewpoint_caption(const PlotWork& plot, std::string& text, const Viewpoint& view) override {
    plot::viewpoint_caption(plot, text, view);
  }
  void elevation(PlotWork& plot, PlotGrid& g, ValueRange& range,
                 const DVector2& linevalues) override {
    plot::elevation(plot, g, range, linevalues);
  }
  void line_plot(PlotWork& plot, const DRect& databox, const DVector& abscissa,
                 const plot::CurveSet& curves, const std::string& x_name, int digit_position,
                 int letter_position, int colours) override {
    plot::line_plot(plot, databox, abscissa, curves, x_name, digit_position, letter_position,
                    colours);
  }
  void add_line_plot(PlotWork& plot, const DVector& abscissa, const plot::CurveSet& curves,
                     char set_digit, int digit_position, int letter_position, int colour_offset,
                     int colours) override {
    plot::add_line_plot(plot, abscissa, curves, set_digit, digit_position, letter_position,
                        colour_offset, colours);
  }
  void integrate_1dplot(PlotWork& plot, PlotGrid& g, DVector& integrals,
                        const DVector2& linevalues) override {
    plot::integrate_1dplot(plot, g, integrals, linevalues);
  }
  double integrate_2dplot(PlotWork& plot, PlotGrid& g, const DVector& values) override {
    return plot::integrate_2dplot(plot, g, values);
  }
  void vector_plot(PlotWork& plot, PlotGrid& g, const DRect& plotbox, ValueRange& range,
                   const DPointVector& vectors, const DVector& levels, int nlevels) override {
    plot::vector_plot(plot, g, plotbox, range, vectors, levels, nlevels);
  }
  void grid_plot(PlotWork& plot, PlotGrid& g, const DRect& plotbox, const DVector& x_values,
                 const DVector& y_values, ValueRange& x_range, ValueRange& y_range) override {
    plot::grid_plot(plot, g, plotbox, x_values, y_values, x_range, y_range);
  }
  bool grid3d_plot(PlotWork& plot, Evaluator& evaluator) override {
    return plot::grid3d_plot(plot, evaluator);
  }
  std::shared_ptr<SurfacePlot> show_3d_mesh(const CoreMesh& mesh, Drawing& drawing, Viewpoint& view,
                                            const plot::MeshPicture& picture) override {
    return plot::show_3d_mesh(mesh, drawing, view, picture);
  }

 private:
  PDEData& problem_;
  std::deque<PlotGrid> grids_;
};

}  // namespace

std::unique_ptr<PlotKinds> make_plot_kinds(PDEData& problem) {
  return std::make_unique<GridPlotKinds>(problem);
}

}  // namespace quorvex
