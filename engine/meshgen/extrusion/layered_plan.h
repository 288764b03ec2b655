// The plan triangulation and the extrusion from which the compartments of an extruded domain
// are meshed: each surface copies a triangulation of the plan that it shares with the surfaces
// that it must match, sidewalls stand on the plan segments between compartments, and each
// compartment's closed shell is filled with tetrahedra.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/domain/records.h"
#include "engine/domain/size_field.h"
#include "engine/meshgen/meshing_context.h"
#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

/// A plan segment or a leg of the shells longer than this many sizes of its ends is far too long.
/// The refinement of a steep plan leaves legs of at most 1.5 sizes, and walls and plans that need
/// none have legs of up to about twice the size.
inline constexpr double kFarTooLong = 4;

/// A triangulation of the plan, numbered from 0.
struct PlanTriangulation {
  std::vector<DPoint3> points;     ///< z is ignored
  std::vector<double> scale;       ///< the cell size wanted at each point
  std::vector<std::uint8_t> kind;  ///< `NodeKind` in plan: interior, joint or edge
  std::vector<int> joint;          ///< the plan joint at each point, 0 elsewhere; may be empty
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> patch;  ///< per triangle its plan region, from 1
  /// Where the surfaces do not all share these triangles: the sheet of each surface, from 1,
  /// and the triangles and patches of each sheet, over the same points. Each sheet refines the
  /// base plan, whose `triangles` these are then, and whose points are the first `base_points`.
  std::vector<int> surface_sheet;
  std::vector<std::vector<std::array<int, 3>>> sheet_triangles;
  std::vector<std::vector<int>> sheet_patch;
  int base_points = 0;
  /// The plan edge under the segment between two points; 0 when there is none.
  std::function<int(int a, int b)> edge_of;
  /// The point of a curved plan edge halfway between two of its points; unset or null where the
  /// edge is straight.
  std::function<std::optional<DPoint3>(int edge, const DPoint3& a, const DPoint3& b)> halfway;
  /// The plan edge of that number, along whose arc length the walls on it are unrolled; may be
  /// unset, and then they are unrolled along the chords between their points.
  std::function<const edge*(int edge)> plan_edge;
};

/// What the shell builder asks of the extrusion. Surfaces are numbered 1 to `surfaces` bottom up;
/// layer l lies between surfaces l and l + 1.
struct ExtrusionView {
  int surfaces = 2;
  /// The plan regions R. Compartment (l - 1) R + r is region r of layer l, and is so named in
  /// messages.
  int regions = 1;
  /// The height of a surface over a point of a patch.
  std::function<double(int surface, int patch, const DPoint3& point)> height;
  /// The compartment that fills a patch in a layer; 0 where the layer has no cells there.
  std::function<int(int layer, int patch)> compartment;
  double tz = 1e-9;  ///< heights closer than this coincide
  /// A periodic extrusion: the bottom surface is mapped onto the top, face for face.
  bool periodic_ends = false;
  /// GROW3: up a sidewall the cells grow away from the two surfaces at this rate, as they grow
  /// away from the boundary on a face, up to the largest cell size of the patches beside the
  /// wall. 0 divides each vertical line evenly by the cell size at its foot.
  double growth = 0;
  /// Per surface, the cell size that the plan's boundaries ask for on it: their samples lifted
  /// onto the surface, grown over distances in space. Empty, or one per surface.
  std::vector<SizeField> surface_sizes;
  /// The least of the largest cell and the mesh controls at a plan point of a patch, the bound
  /// that the surfaces' curvature sets among them; may be unset.
  std::function<double(int patch, const DPoint3& point)> size_bound;
  /// The most that a cell may measure along a plan edge on a surface of a layer beside the
  /// edge, as its thickness there sets; infinite where no layer bounds it. Unlike the other
  /// sizes it may be finer than the plan's own. May be unset.
  std::function<double(int surface, int edge, const DPoint3& point)> edge_bound;
  /// The largest thickness of a layer over a patch where the layer is a film there: it has cells,
  /// and is nowhere thicker than half the largest cell. 0 elsewhere; may be unset. A film's cells
  /// span it from sheet to sheet, so its thickness is linear across each plan triangle.
  std::function<double(int layer, int patch)> film_thickness;
  /// CELL_LIMIT: sidewalls that would need more nodes on their vertical lines than this, or than
  /// a million, are a script error.
  int cell_limit = 40000000;
  /// For a plan edge that is the periodic image of another: moves the point back onto that other
  /// edge and returns its number. 0 for any other edge; may be unset.
  std::function<int(int edge, DPoint3& point)> preimage;
  /// Whether a FEATURE present in the layer runs along the plan edge: it stands in the layer as a
  /// wall with the same compartment on both sides. May be unset.
  std::function<bool(int layer, int edge)> feature_wall;
  /// Lowers a compartment's `max_spacing` and sets its `size_limit` by its mesh controls, and adds
  /// to the target and to its `pending` list the points that it must contain; may be unset.
  std::function<void(CompartmentShell& shell, CompMesh& target)> prepare_shell;
};

/// A face of the layered domain that shell triangles carry as their tag.
struct LayeredFace {
  FaceShape shape = FaceShape::surface;
  int level = 0;  ///< the lowest surface it lies on, or a sidewall's layer
  int base = 0;   ///< the plan region of a surface face, the plan edge of a sidewall
  /// The highest surface it lies on, or the sidewall's layer. The triangles of a patch where an
  /// upper layer thins out to nothing lie on more surfaces than the others, and so form a face of
  /// their own, which takes the conditions of each.
  int top = 0;
  /// Of a face on an end of a periodic extrusion, its image's key: of one on the bottom surface
  /// the lowest surface of the top's face over the same plan triangles, of one on the top the
  /// highest surface of the bottom's. Where a layer at one end thins out that end is two faces,
  /// and the other is split to match. 0 for any other face.
  int mate = 0;
  bool operator==(const LayeredFace&) const = default;
};

/// Which compartments a face of the layered domain bounds.
struct LayeredFaceSides {
  int below = 0, above = 0;  ///< of a sidewall: left and right
};

struct LayeredMeshing {
  std::vector<LayeredFace> faces;       ///< tag t is faces[t - 1]
  std::vector<LayeredFaceSides> sides;  ///< per face
  std::vector<int> compartments;        ///< those that have cells, ascending
  std::vector<int> pinched;             ///< those without cells for want of thickness, ascending
  /// The legs of the shells that follow a curved edge or surface, as pairs of end nodes, and the
  /// point of the boundary halfway along each.
  LVector curved_leg_ends;
  /// The target node of each plan point on each surface, as the shells gave them; 0 at a point
  /// that is not one of the surface's sheet.
  std::vector<std::vector<int>> surface_nodes;
  std::vector<DPoint3> curved_leg_points;
  /// The nodes of the vertical line at a plan point through a layer, bottom up, by (layer, point),
  /// where a wall stands on it.
  std::map<std::pair<int, int>, std::vector<int>> verticals;
  /// The tag of the face over each plan triangle on each surface, triangle_faces[s - 1][t], the
  /// triangles being those of the surface's sheet; 0 where the surface bounds no cells there. A
  /// face covers the patches that meet across plan edges that are no edges of its surface.
  std::vector<std::vector<int>> triangle_faces;
  /// The walls whose strips hold slivers and that `mesh_layers` could mesh whole on request.
  int sliver_walls = 0;
};

/// How the walls whose strips hold slivers are meshed: in their strips, whole as the plane front
/// leaves them, or whole with the panel's inner nodes then smoothed as a surface's are (with
/// RELAX, as RELAX2 asks).
enum class SliverWalls { strips, whole, smoothed };

/// How `refine_steep_plan` cuts a segment. With `bends` it refines worst first from the start, and
/// cuts where the lift onto the segment's steepest surface departs furthest from the chord, when
/// that is far enough from its ends and leaves no triangle thin both in plan and on the surfaces,
/// and else halves it. Across a band far narrower than the plan's cells, where a surface rises
/// steeply, the points then go onto the band's two rims, where its triangles are thin in plan but
/// not on the surface. No cut, at a bend or halving, leaves a triangle thinner than 0.1 on the
/// surfaces and thinner there than the one it divides, and a triangle that cannot be cut is passed
/// over, for as long as each round of as many cuts as there are triangles too long leaves fewer of
/// them.
/// With `surfaces` it refines worst first from the start and halves segments, passing over
/// triangles that cannot be cut as with `bends`, but it judges a cut by the triangles' shapes on
/// the surfaces alone, however thin they are in plan: no cut leaves a triangle thinner there than
/// half the least of 0.1 and the shape of the one it divides. A triangle far longer up a steep
/// surface than across it is a sliver there, and its first cuts thin it further before they
/// shorten it. The plan may get 8 times as many points as its triangles' lifts ask for at the sizes
/// wanted, where that is more than 8 times its own. Over a surface that rises steeply in one
/// direction only, triangles long across the slope and short up it in plan are the well-shaped
/// ones on the surface. The sheets of such plans are tied only where a layer between them thins
/// out, not where it is merely thinner than the plan's cells.
enum class SteepCuts { halves, bends, surfaces };

/// Bisects the plan segments whose lift onto some surface is longer than 1.5 times the cell size
/// at their ends, each in both its triangles, so that steep surfaces get triangles of about the
/// wanted size in space. Segments on plan edges keep their edge, and their new points lie on it.
/// The plan's sizes grow away from its boundaries over distances in plan; on a surface they grow
/// over distances on the surface, which are far longer where it is steep. So, given
/// `surface_sizes`, the size at a point of a surface is the least of that field and `size_bound`
/// there, but no less than the plan's `scale`; segments on plan edges too, for every point of an
/// edge stands a vertical line of the walls, and an edge divided finer than the triangles beside
/// it leaves needles between its close lines. A segment on a plan edge is also no longer on a
/// surface than `edge_bound` there, wherever that surface has heights. A segment of a periodic edge
/// or of its image
/// (`preimage`) is judged by `scale` alone, which is the same on both, and is halved together with
/// its partner, so that the two sides keep the same points and their walls stay images.
/// No cut leaves a plan triangle of shape below 0.1 (4 sqrt(3) area / sum of squared sides): a
/// triangle whose longest-edge cut would is cut across its own longest segment if that keeps the
/// shapes, and is otherwise left as it is.
/// Where a layer is a film (`film_thickness`), a segment is also too long when the film's
/// thickness along it departs from the line between its ends by more than a twentieth of the
/// film's largest thickness, as across the ramp where a film pinches out, so that the film's volume
/// converges as its thickness does; and so is a triangle inside which the thickness departs by
/// that much from the plane through its corners. Such a segment is cut where its thickness departs
/// most, when that is in its middle half and leaves no triangle of shape below 0.25, so that the
/// points follow the film's kinks and the plan stays coarse along them.
/// The plan gets at most 8 times its points, and one more where the last cut halves a periodic
/// pair. A plan that reaches that limit, or stays within it but leaves segments longer than 4
/// sizes whose cuts would leave slivers, is refined again from the start, worst first: each time
/// the triangle whose lifted segments exceed 1.5 sizes by the largest factor, so that the points
/// are spread over all that is too long. That refinement ends at the limit or at the first worst
/// triangle that it cannot cut, since the cuts about it would only thin the plan. Returns whether
/// it added points, so that `SteepCuts::bends` may give another plan.
bool refine_steep_plan(PlanTriangulation& plan, const ExtrusionView& extrusion,
                       SteepCuts cuts = SteepCuts::halves);

/// Builds the shells in the target mesh and, when `fill` is set, fills each; false when one of
/// them cannot be filled (the failure has been reported). Boundary nodes get a face as `NBDID`.
/// `sliver_walls` says how the walls whose strips hold slivers are meshed.
bool mesh_layers(const MeshingContext& context, const PlanTriangulation& plan,
                 const ExtrusionView& extrusion, double max_spacing, bool fill, CompMesh& target,
                 LayeredMeshing& result, SliverWalls sliver_walls = SliverWalls::strips);

}  // namespace quorvex
