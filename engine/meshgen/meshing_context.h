// What the mesh generators need from a run, so that they can also work without one.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/expr/evaluator.h"
#include "engine/host/job_state.h"
#include "engine/mesh/comp_mesh.h"
#include "engine/problem/controls.h"
#include "graphics/fdrawing.h"

namespace quorvex {

/// A mesher's three-dimensional picture, which the user may turn while the mesher waits in a
/// pause.
class TurnablePicture {
 public:
  virtual ~TurnablePicture() = default;
  virtual Viewpoint view() const = 0;
  /// Draws the picture again from the view, into the drawing that `MeshPictures::drawing` gave.
  virtual void redraw_from(const Viewpoint& view) = 0;
};

/// The pictures shown while a mesh grows. The defaults show none.
class MeshPictures {
 public:
  virtual ~MeshPictures() = default;
  /// The drawing for a mesher's own pictures; null when nobody would see them.
  virtual FDrawing* drawing() { return nullptr; }
  /// The names of the three axes, for the frame of a mesher's picture; empty where unnamed.
  virtual std::array<std::string, 3> axis_names() const { return {}; }
  /// Makes the picture just drawn into that drawing the one that the user may turn, until the next
  /// picture or `withdraw`. It is drawn again only while the job waits in a pause, when the
  /// mesher is not changing; its owner withdraws it before it goes.
  virtual void hold(TurnablePicture& /*picture*/) {}
  virtual void withdraw(const TurnablePicture& /*picture*/) {}
  /// Draw, into that drawing, a region's outline and the cells made so far.
  virtual void show_region(const domain& /*geometry*/, int /*region*/) {}
  virtual void show_region_mesh(const CompMesh& /*mesh*/) {}
  /// The live picture of a whole mesh.
  virtual void status_mesh(const CompMesh& /*mesh*/, const std::string& /*caption*/) {}
  /// The outline of an extruded domain: the plan's edges on each of the surfaces, at the heights
  /// over the patches of the plan's layout.
  virtual void domain_outline(
      const domain& /*plan*/, int /*surfaces*/,
      const std::function<double(int surface, int patch, const DPoint3& point)>& /*height*/) {}

  static MeshPictures& none();
};

struct MeshingContext {
  JobState& job;
  const Controls& controls;
  MeshPictures& pictures = MeshPictures::none();
  Evaluator* evaluator = nullptr;  ///< for the surfaces of an extrusion
  /// The value of one of the script's mesh controls at a point of a compartment; always positive.
  std::function<double(int control, int region, const DPoint3& point)> spacing{};
  std::function<bool(int control)> spacing_varies{};
  /// A failure is not reported, since the caller then meshes another way and notes that in the
  /// debug file.
  bool trial = false;

  /// The controls of the size field, with this growth of size by distance.
  SizeControls size_controls(double growth, int feature_induction) const;
  /// Shows and logs why meshing cannot go on, and raises the job's stop level.
  void report_failure(const std::string& message) const;
  /// A mesher's note of something it could not do: shown in a box when someone can answer it,
  /// always written to the debug file.
  void show_note(const std::string& caption, const std::string& message) const;
  /// Adds the counts to the status plot of nodes and cells.
  void plot_counts(int nodes, int cells) const;
};

/// Keeps the gauge and the status lines abreast of a growing mesh, by whole per cents of its
/// `total_measure`.
class MeshProgress {
 public:
  MeshProgress(const MeshingContext& context, const CompMesh& mesh, const std::string& phase);
  /// Cheap enough for every step. It may throw the user's stop.
  void report_progress();

 private:
  const MeshingContext& context_;
  const CompMesh& mesh_;
  ScopedStatusLine nodes_, cells_;
  int reported_ = 0;
};

}  // namespace quorvex
