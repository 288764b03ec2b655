// The pictures of the status pane while a run builds its domain and mesh, and the redrawing of a
// picture on request.
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"
#include "engine/plot/plot_driver.h"

namespace quorvex {
namespace {

/// The box of the mesh's nodes in the plane.
DRect plane_box(const CoreMesh& mesh) {
  DRect box{1e300, 1e300, -1e300, -1e300};
  for (const DPoint3& p : mesh.POS) box.extend({p.x, p.y});
  return box;
}

void caption(FDrawing& drawing, const std::string& message, double x, double y) {
  if (message.empty()) return;
  drawing.set_window({0, 0, 1, 1}, false);
  drawing.labelfont(0);
  drawing.txcenter(0, 0);
  drawing.text_xy(message, x, y);
}

}  // namespace

void PlotDriver::status_mesh(const CoreMesh& mesh, int dimension, const std::string& message,
                             const plot::MeshPicture& picture) {
  TraceScope trace{"doplot::status_mesh"};
  if (dimension == 0) dimension = mesh.dimension;
  if (dimension == 1) return;
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  if (!pane) return;
  Locker lock{problem.job.plot_lock, "status_mesh"};
  status_drawing_.connect(pane);
  status_drawing_.select_list(GridList);
  std::shared_ptr<SurfacePlot> surface;
  if (dimension == 3) {
    surface = kinds_->show_3d_mesh(mesh, status_drawing_, problem.status_viewpoint, picture);
  } else {
    kinds_->show_status_mesh(mesh, status_drawing_, plane_box(mesh), problem.metrics.names[1],
                             problem.metrics.names[2], mesh.CELLREG, problem.controls.paintgrid);
    kinds_->show_domain(*problem.domain, status_drawing_, 0, false);
  }
  caption(status_drawing_, message, 0.05, 0.95);
  problem.job.view.set_rotatable(0, dimension == 3);
  status_drawing_.swap_redraw();
  status_ = {.kind = StatusRequest::Kind::mesh,
             .mesh = &mesh,
             .dimension = dimension,
             .message = message,
             .picture = picture,
             .surface = std::move(surface)};
}

bool PlotDriver::status_shown() const {
  return problem.job.view.status_pane(StatusWindow::mesh) != nullptr;
}

void PlotDriver::status_outline(std::shared_ptr<const plot::DomainOutline> outline,
                                const std::string& message, const DPoint3* point) {
  TraceScope trace{"doplot::status_domain"};
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  if (!pane || !outline) return;
  status_drawing_.connect(pane);
  status_drawing_.select_list(GridList);
  const plot::AxisNames names{problem.metrics.names[1], problem.metrics.names[2],
                              problem.metrics.names[3]};
  plot::domain_picture_3d(*outline, status_drawing_, problem.status_viewpoint, names);
  problem.job.view.set_rotatable(0, true);
  finish_domain_status(message, point, std::move(outline));
}

void PlotDriver::status_domain(const quorvex::domain& domain, const std::string& message,
                               const DPoint3* point) {
  TraceScope trace{"doplot::status_domain"};
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  // An extruded domain is drawn from its outline, which its mesher gives.
  if (!pane || domain.dimension == 3) return;
  status_drawing_.connect(pane);
  status_drawing_.select_list(GridList);
  kinds_->show_domain(domain, status_drawing_, 0, false);
  problem.job.view.set_rotatable(0, false);
  finish_domain_status(message, point, nullptr);
}

void PlotDriver::finish_domain_status(const std::string& message, const DPoint3* point,
                                      std::shared_ptr<const plot::DomainOutline> outline) {
  if (point) {
    status_drawing_.txcenter(0.5, 0.5);
    status_drawing_.txfont(1, 50, 0, 0);
    if (outline)
      status_drawing_.text3(*point, "X");
    else
      status_drawing_.text({point->x, point->y}, "X");
  }
  status_drawing_.txcolor(Palette::black);
  caption(status_drawing_, message, 0.1, 1.0);
  status_drawing_.swap_redraw();
  status_ = {.kind = StatusRequest::Kind::domain,
             .message = message,
             .has_point = point != nullptr,
             .point = point ? *point : DPoint3{},
             .outline = std::move(outline)};
}

void PlotDriver::status_follows_mesh() {
  const bool shown = status_.kind == StatusRequest::Kind::mesh;
  if (shown) status_.mesh = &problem.mesh;
  if (problem.mesh.live_cells() == 0) return;
  // The finished mesh, generated or imported, is the picture that redraws show from now on.
  const StatusRequest last = status_;
  status_mesh(problem.mesh, 0, shown ? last.message : std::string{},
              shown ? last.picture : plot::MeshPicture{.view_flag = true});
}

FDrawing* PlotDriver::mesher_drawing() {
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  if (!pane) return nullptr;
  status_drawing_.connect(pane);
  problem.job.view.set_rotatable(0, false);
  return &status_drawing_;
}

void PlotDriver::mesher_mesh_picture(const CoreMesh& mesh) {
  FDrawing* drawing = mesher_drawing();
  if (!drawing || mesh.dimension != 2) return;
  drawing->select_list(GridList);
  kinds_->show_status_mesh(mesh, *drawing, plane_box(mesh), problem.metrics.names[1],
                           problem.metrics.names[2], mesh.CELLREG, problem.controls.paintgrid);
  if (mesh.domain) kinds_->show_domain(*mesh.domain, *drawing, 0, false);
}

void PlotDriver::hold_mesher_picture(TurnablePicture& picture) {
  if (!status_shown()) return;
  // The pane reads the request under the plot lock; the job may hold it already.
  const bool locked = problem.job.plot_lock.lock("hold_mesher_picture");
  status_ = {.kind = StatusRequest::Kind::mesher, .held = &picture};
  if (locked) problem.job.plot_lock.unlock("hold_mesher_picture");
  problem.job.view.set_rotatable(0, true);
}

void PlotDriver::withdraw_mesher_picture(const TurnablePicture& picture) {
  if (status_.held != &picture) return;
  const bool locked = problem.job.plot_lock.lock("withdraw_mesher_picture");
  status_.held = nullptr;
  if (locked) problem.job.plot_lock.unlock("withdraw_mesher_picture");
  problem.job.view.set_rotatable(0, false);
}

void PlotDriver::redraw_status() {
  TraceScope trace{"doplot::redraw_status"};
  if (status_.kind == StatusRequest::Kind::none) return;
  if (!problem.job.view.status_pane(StatusWindow::mesh)) return;
  if (status_.kind == StatusRequest::Kind::domain && !status_.outline) return draw_status(false);
  Locker lock{problem.job.plot_lock, "status_mesh"};
  draw_status(false);
}

void PlotDriver::draw_status(bool turned) {
  if (status_.kind == StatusRequest::Kind::domain) {
    const StatusRequest request = status_;
    const DPoint3* point = request.has_point ? &request.point : nullptr;
    if (request.outline) return status_outline(request.outline, request.message, point);
    return status_domain(*problem.domain, request.message, point);
  }
  // A plane picture does not turn, and the mesh it shows may be changing meanwhile.
  if (status_.kind != StatusRequest::Kind::mesh || (turned && status_.dimension != 3)) return;
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  if (!pane) return;
  status_drawing_.connect(pane);
  status_drawing_.select_list(GridList);
  if (status_.dimension == 3) {
    // A turned picture is drawn from its own copy: the mesh may be changing meanwhile.
    if (turned && status_.surface)
      plot::show_mesh_surface(*status_.surface, status_drawing_, problem.status_viewpoint,
                              status_.picture.view_flag);
    else if (!turned && status_.mesh)
      status_.surface = kinds_->show_3d_mesh(*status_.mesh, status_drawing_,
                                             problem.status_viewpoint, status_.picture);
  } else if (status_.mesh) {
    const CoreMesh& mesh = *status_.mesh;
    kinds_->show_status_mesh(mesh, status_drawing_, plane_box(mesh), problem.metrics.names[1],
                             problem.metrics.names[2], mesh.CELLREG, problem.controls.paintgrid);
    kinds_->show_domain(*problem.domain, status_drawing_, Palette::gray90, false);
  }
  caption(status_drawing_, status_.message, 0.1, 1.0);
  status_drawing_.swap_redraw();
}

void PlotDriver::redo_plot(PlotWork& plot, PlotPane* pane) {
  TraceScope trace{"doplot::redo_plot"};
  Plot& request = plot.request;
  plot.drawing.connect(pane);
  plot.drawing.select_list(GridList);
  try {
    switch (request.kind) {
      case PlotKind::gridplot3:
        if (plot.surface) {
          plot.surface->show_3d_surface(plot.drawing, request.view, true);
          view_legend(plot, request.view);
        }
        break;
      case PlotKind::surfaceplot:
        kinds_->surface_plot(plot, kinds_->grid(request.meshnum),
                             request.levels.empty() ? plot.worklevels : request.levels,
                             request.levels.empty() ? request.ncontours : 0);
        break;
      default: front_end().continuedlg(problem.job.files.name, "illegal rotation request"); break;
    }
  } catch (const RTException& failure) {
    cprint("Redo_Plot Runtime Exception: %s\n", failure.message.c_str());
    front_end().okdlg("Redo_Plot", failure.message);
  }
  plot.drawing.lists()[GridList].swap();
  plot.drawing.redraw();
}

}  // namespace quorvex
