// Turns the plot requests of a run into pictures, plot-file records and export files.
//
//   PlotDriver driver{problem, exports, make_plot_kinds(problem)};
//   driver.bind_plots();
//   ...at each plot time: driver.show_plots(problem.plot_list); driver.do_exports(list);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/meshgen/meshing_context.h"
#include "engine/plot/domain_pictures.h"
#include "engine/plot/export_writers.h"
#include "engine/plot/plot_kinds.h"
#include "engine/plot/plot_work.h"

namespace quorvex {

/// The last status picture, to be drawn again on request.
struct StatusRequest {
  enum class Kind { none, mesh, domain, mesher } kind = Kind::none;
  const CoreMesh* mesh = nullptr;   ///< of a mesh picture
  TurnablePicture* held = nullptr;  ///< of a mesher's picture, while its mesher lives
  int dimension = 0;                ///< of the picture: 2 or 3
  std::string message;
  bool has_point = false;
  DPoint3 point{};
  plot::MeshPicture picture;
  /// Copies from which a three-dimensional picture is drawn again when it is turned: the surface
  /// of a mesh picture, the outline of a domain picture.
  std::shared_ptr<SurfacePlot> surface;
  std::shared_ptr<const plot::DomainOutline> outline;
};

/// One per problem object, used on the job thread. All entry points that draw take the job's plot
/// lock; `do_exports` takes none.
class PlotDriver {
 public:
  PlotDriver(PDEData& problem, ExportWriters& exports, std::unique_ptr<PlotKinds> kinds);
  ~PlotDriver();
  PlotDriver(const PlotDriver&) = delete;
  PlotDriver& operator=(const PlotDriver&) = delete;

  PDEData& problem;
  ExportWriters& exports;
  PlotKinds& kinds() { return *kinds_; }

  /// Gives every plot its drawing, bound to its pane.
  void bind_plots();
  /// The work data of a plot by number; the eigenvalue SUMMARY has its own number.
  PlotWork& work(int plotnum);

  /// PLOTS: draws the listed plots and writes them to the plot file as one group.
  void show_plots(const NVector& list);
  /// MONITORS, at most once per interval unless BUSYMONITOR; returns the milliseconds spent
  /// drawing, 0 when nothing was drawn.
  std::uint32_t show_monitors(const NVector& list, std::uint32_t interval_ms);
  /// The problem's plots, or monitors, mode by mode.
  void show_eig_plots();
  void show_eig_monitors();
  void do_exports(const NVector& list);

  /// Evaluates, draws or exports one request. `numbered` counts a frame and exports the pictures.
  void do_plot(PlotWork& plot, bool numbered, Evaluator& evaluator, Evaluator& second);
  /// Builds the grids that the listed plots need, on the worker pool when asked to.
  void get_mesh_list(const NVector& list, const std::string& caption, Evaluator& evaluator);

  /// Appends a sample to every HISTORY, at the evaluator's solution and the given time value.
  void history_point(Evaluator& evaluator, double time_value);

  // The status pane. Each does nothing when the pane shows nothing.
  /// A plane or a turnable picture of the mesh, as `dimension` says: 0 for the mesh's own, and 1
  /// for none.
  void status_mesh(const CoreMesh& mesh, int dimension, const std::string& message,
                   const plot::MeshPicture& picture);
  void status_domain(const quorvex::domain& domain, const std::string& message,
                     const DPoint3* point);
  /// The picture of an extruded domain.
  void status_outline(std::shared_ptr<const plot::DomainOutline> outline,
                      const std::string& message, const DPoint3* point);
  /// Whether the status pane would show a picture.
  bool status_shown() const;
  /// Draws the remembered picture again; on the job thread under the plot lock.
  void redraw_status();
  /// Draws a three-dimensional plot again from its view, on the main thread, for a rotation.
  void redo_plot(PlotWork& plot, PlotPane* pane);
  /// Meshing has ended: the status pane shows the problem's whole mesh, which later redraws
  /// follow.
  void status_follows_mesh();
  /// The status drawing, bound to the status pane, for a mesher's own pictures; null when the pane
  /// shows nothing. Such a picture does not turn.
  FDrawing* mesher_drawing();
  /// A mesher's mesh so far, over its own box, with the outline of its domain.
  void mesher_mesh_picture(const CoreMesh& mesh);
  /// The mesher's picture on show turns: it is drawn again from the user's view while the job
  /// waits in a pause, until it is withdrawn or another picture replaces it.
  void hold_mesher_picture(TurnablePicture& picture);
  void withdraw_mesher_picture(const TurnablePicture& picture);

  // Parts of a picture, for the kinds.
  std::string status_string() const;
  void plot_labels(PlotWork& plot, bool reports, Evaluator& evaluator);
  void summary_plot(PlotWork& plot, Evaluator& evaluator);
  void eig_list(bool dump);
  void time_plot(PlotWork& plot, Evaluator& evaluator);
  void array_plot(PlotWork& plot, Evaluator& evaluator);
  void at_points(PlotWork& plot, Evaluator& evaluator);
  /// Appends the starts of field lines along a boundary path: `count` of them, equally spaced in
  /// length, or in flux when FLUX_SPACING is on.
  void boundary_starts(PlotWork& plot, int loop, int count, Evaluator& evaluator);

  /// Shows one of the two error texts in the grid list, red in the middle.
  static void error_picture(FDrawing& drawing, const char* text);

 private:
  struct Evaluators;
  /// Marks the point of a domain picture, if any, captions it, shows it and remembers what it
  /// shows; a picture with an outline is the turnable one of an extruded domain.
  void finish_domain_status(const std::string& message, const DPoint3* point,
                            std::shared_ptr<const plot::DomainOutline> outline);
  void show_list(const NVector& list, bool numbered, bool with_exports, int& drawn);
  void write_plot_record(PlotWork& plot);
  void write_eig_record(FDrawing& drawing);
  void export_pictures(PlotWork& plot);
  /// The legend of a three-dimensional grid plot: its captions, then the line of its view.
  void view_legend(PlotWork& plot, const Viewpoint& view);
  void point_at_mode(int mode, Evaluator& first, Evaluator& second);
  /// A plot whose path, cut or regions hold no part of the domain: the picture says so, and the
  /// run log and the terminal say so once, since such a plot is not exported either.
  void empty_domain(PlotWork& plot, bool drawn);
  /// A HISTORY point in no cell records 0, which reads like a value: the run log and the terminal
  /// say so once for each HISTORY, naming the first such point and when it was met.
  void report_outside(Plot& plot, int point, const DPoint3& at, double time_value);
  void grid_kinds(PlotWork& plot, bool numbered, Evaluator& evaluator, Evaluator& second);
  /// With DEBUG PLOTGRID: a built grid's mesh in the status pane, and a pause to look at it.
  void show_debug_mesh(const PlotGrid& grid, bool path);
  void finish_picture(PlotWork& plot, bool numbered, bool reports, Evaluator& evaluator);
  /// A REPORT's label and values; the list of eigenvalues drops the label of one that shows text.
  std::string report_line(const Plot& plot, int report, Evaluator& evaluator, bool trim,
                          const char* first, const char* further, bool texts_drop_label = false);

  /// Draws the remembered status picture; a turned one from its copy.
  void draw_status(bool turned);

  /// What the status pane asks: its view, and the picture from another, while the pane holds the
  /// plot lock.
  class StatusContent : public PaneContent {
   public:
    explicit StatusContent(PlotDriver& driver) : driver_(driver) {}
    Viewpoint viewpoint() const override {
      // The mesher writes its view only while it is not waiting.
      const StatusRequest& status = driver_.status_;
      return status.held && driver_.problem.job.waiting_in_pause()
                 ? status.held->view()
                 : driver_.problem.status_viewpoint;
    }
    void redraw_from(const Viewpoint& view) override {
      // A mesher's picture turns with a view of its own, and only while the mesher waits.
      if (StatusRequest& status = driver_.status_; status.kind == StatusRequest::Kind::mesher) {
        if (status.held && driver_.problem.job.waiting_in_pause()) status.held->redraw_from(view);
        return;
      }
      driver_.problem.status_viewpoint = view;
      driver_.draw_status(true);
    }
    /// A mesher's picture is drawn only while the mesher waits, which it stops doing under the
    /// lock: a turn never races it, and the mesher need not wait for the user to stop turning.
    bool held_while_turned() const override {
      return driver_.status_.kind != StatusRequest::Kind::mesher;
    }

   private:
    PlotDriver& driver_;
  };

  /// What a plot's pane asks of it: its view, and a drawing from another.
  class Content : public PaneContent {
   public:
    Content(PlotDriver& driver, PlotWork& work) : driver_(driver), work_(work) {}
    Viewpoint viewpoint() const override { return work_.request.view; }
    void redraw_from(const Viewpoint& view) override {
      work_.request.view = view;
      driver_.redo_plot(work_, work_.drawing.pane());
    }

   private:
    PlotDriver& driver_;
    PlotWork& work_;
  };

  std::unique_ptr<PlotKinds> kinds_;
  std::vector<std::unique_ptr<PlotWork>> works_;  ///< plot n at n - 1
  std::vector<std::unique_ptr<Content>> contents_;
  std::unique_ptr<PlotWork> summary_work_;  ///< of the eigenvalue SUMMARY
  std::unique_ptr<FDrawing> eig_drawing_;   ///< the eigenvalue list without a SUMMARY
  FDrawing status_drawing_;
  StatusRequest status_;
  StatusContent status_content_{*this};

  bool monitors_shown_ = false;
  bool plots_shown_ = false;
  std::uint32_t last_monitor_ms_ = 0;
  bool monitors_drawn_ = false;
};

/// What the meshers show of their work: the growing mesh in the status pane.
class StatusMeshPictures : public MeshPictures {
 public:
  explicit StatusMeshPictures(PlotDriver& driver) : driver_(driver) {}
  FDrawing* drawing() override { return driver_.mesher_drawing(); }
  /// The axes' display names, which SELECT ALIAS may give; empty until the run names them.
  std::array<std::string, 3> axis_names() const override {
    const auto& aliases = driver_.problem.controls.axis_aliases;
    return {aliases[1], aliases[2], aliases[3]};
  }
  void show_region(const domain& geometry, int region) override {
    if (FDrawing* drawing = driver_.mesher_drawing())
      plot::show_region(geometry, *drawing, region, false);
  }
  void show_region_mesh(const CompMesh& mesh) override { driver_.mesher_mesh_picture(mesh); }
  void hold(TurnablePicture& picture) override { driver_.hold_mesher_picture(picture); }
  void withdraw(const TurnablePicture& picture) override {
    driver_.withdraw_mesher_picture(picture);
  }
  void status_mesh(const CompMesh& mesh, const std::string& caption) override {
    driver_.status_mesh(mesh, 0, caption, {});
  }
  void domain_outline(const domain& plan, int surfaces,
                      const std::function<double(int, int, const DPoint3&)>& height) override {
    if (driver_.status_shown())
      driver_.status_outline(
          std::make_shared<plot::DomainOutline>(plot::outline_3d(plan, surfaces, height)),
          "Domain Boundaries", nullptr);
  }

 private:
  PlotDriver& driver_;
};

/// The integral of samples y over x: a parabola through each pair of intervals, a trapezoid for a
/// last interval and for a pair whose abscissas coincide.
double integrate_samples(std::span<const double> x, std::span<const double> y);

}  // namespace quorvex
