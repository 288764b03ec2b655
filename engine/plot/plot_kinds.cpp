#include "engine/plot/plot_kinds.h"

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

[[noreturn]] void lacks(const char* what) {
  Fatal_Error(std::string("This version of the program cannot ") + what + ".");
}

}  // namespace

PlotGrid& PlotKinds::grid(int) { lacks("build plot grids"); }
bool PlotKinds::validate_plot_mesh(PlotGrid&, Evaluator&, const Plot*) {
  lacks("build plot grids");
}
bool PlotKinds::validate_1dplot_mesh(PlotGrid&, Evaluator&) { lacks("build plot paths"); }
void PlotKinds::eval_zoombox(PlotGrid&, Evaluator&) { lacks("build plot grids"); }
bool PlotKinds::build_contour_data(PlotGrid&, DVector&, ValueRange&, const TreeVector&,
                                   Evaluator&) {
  lacks("evaluate plot data");
}
bool PlotKinds::build_vector_data(const PlotGrid&, DPointVector&, ValueRange&, const TreeVector&,
                                  Evaluator&) {
  lacks("evaluate plot data");
}
bool PlotKinds::build_line_data(const PlotGrid&, DVector2&, ValueRange&, const TreeVector2&,
                                Evaluator&) {
  lacks("evaluate plot data");
}
bool PlotKinds::build_meshplot1(PlotGrid&, DVector&, ValueRange&, const TreeVector&, Evaluator&) {
  lacks("evaluate plot data");
}
void PlotKinds::show_domain(const quorvex::domain&, Drawing&, int, bool) { lacks("draw domains"); }
void PlotKinds::show_status_mesh(const CoreMesh&, Drawing&, const DRect&, const std::string&,
                                 const std::string&, const LVector&, bool) {
  lacks("draw meshes");
}
void PlotKinds::draw_outline(const CoreMesh&, Drawing&, const DRect3&, Viewpoint&,
                             const plot::AxisNames&) {
  lacks("draw domain outlines");
}
void PlotKinds::contour_plot(PlotWork&, PlotGrid&, const DRect&, ValueRange&, const DVector&,
                             const DVector&, int, bool, Evaluator&) {
  lacks("draw CONTOUR plots");
}
void PlotKinds::add_contour_plot(PlotWork&, PlotGrid&, const DRect&, ValueRange&, const DVector&,
                                 const DVector&, int) {
  lacks("draw CONTOUR plots");
}
void PlotKinds::surface_plot(PlotWork&, PlotGrid&, const DVector&, int) {
  lacks("draw SURFACE plots");
}
void PlotKinds::viewpoint_caption(const PlotWork&, std::string&, const Viewpoint&) {
  lacks("draw three-dimensional plots");
}
void PlotKinds::elevation(PlotWork&, PlotGrid&, ValueRange&, const DVector2&) {
  lacks("draw ELEVATION plots");
}
void PlotKinds::line_plot(PlotWork&, const DRect&, const DVector&, const plot::CurveSet&,
                          const std::string&, int, int, int) {
  lacks("draw line plots");
}
void PlotKinds::add_line_plot(PlotWork&, const DVector&, const plot::CurveSet&, char, int, int, int,
                              int) {
  lacks("draw line plots");
}
void PlotKinds::integrate_1dplot(PlotWork&, PlotGrid&, DVector&, const DVector2&) {
  lacks("integrate plots");
}
double PlotKinds::integrate_2dplot(PlotWork&, PlotGrid&, const DVector&) {
  lacks("integrate plots");
}
void PlotKinds::vector_plot(PlotWork&, PlotGrid&, const DRect&, ValueRange&, const DPointVector&,
                            const DVector&, int) {
  lacks("draw VECTOR plots");
}
void PlotKinds::grid_plot(PlotWork&, PlotGrid&, const DRect&, const DVector&, const DVector&,
                          ValueRange&, ValueRange&) {
  lacks("draw GRID plots");
}
bool PlotKinds::grid3d_plot(PlotWork&, Evaluator&) { lacks("draw three-dimensional GRID plots"); }
std::shared_ptr<SurfacePlot> PlotKinds::show_3d_mesh(const CoreMesh&, Drawing&, Viewpoint&,
                                                     const plot::MeshPicture&) {
  lacks("draw three-dimensional meshes");
}

}  // namespace quorvex
