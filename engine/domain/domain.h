// The geometry of a problem: joints, edges, faces and regions with their conditions.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "baselib/geometry/bounds.h"
#include "engine/domain/bcs.h"
#include "engine/domain/layout.h"
#include "engine/domain/point_index.h"
#include "engine/domain/size_field.h"

namespace quorvex {

/// What the builders need to know of the rest of the problem.
struct DomainContext {
  int variables = 0;
  double NGRID = 20;
  /// The `transformation` of a periodic map at a point, parameters substituted.
  std::function<DPoint3(int map, const DPoint3& point)> map_point;
  /// Whether two compartments define every parameter alike. Unset: they do.
  std::function<bool(const Region&, const Region&)> same_parameters;
};

/// The scalars of a domain: what `short_copy` copies.
struct DomainHeader {
  int dimension = 2;
  Bounds bounds;
  bool curved = false;  ///< some edge or surface is

  /// Set by SELECT; 0 leaves the tolerance to follow the bounds.
  double MERGEDIST = 0, XMERGEDIST = 0, YMERGEDIST = 0, ZMERGEDIST = 0, FUZZDIST = 0;
  DPoint3 merge_box{};            ///< points closer than this on every axis are one
  double merge_distance = 0;      ///< the smaller of its x and y
  double fuzz = 0;                ///< for matching images and imported meshes
  double position_tolerance = 0;  ///< also the least radius, and the coincidence across jumps

  double max_spacing = 0;           ///< size / NGRID
  double min_scale = 0;             ///< that, or the shortest edge
  int extrusion_sign = 0;           ///< 1 for a periodic extrusion, -1 for an antiperiodic one
  bool has_point_contacts = false;  ///< the script has a CONTACT condition

  /// The largest extent of the bounds: the characteristic length.
  double size() const { return bounds.largest; }
  /// Derives the tolerances from the bounds and the SELECT values.
  void check_bounds();
  void grow_bounds(const DRect3& box);
};

/// An edge of a periodic face, the matching edge of its image, and the map between them.
struct EdgePairing {
  int edge = 0, image = 0, map = 0;
};

/// The entries of `regions` of a problem's domain are its compartments.
class domain : public DomainHeader {
 public:
  JointVector joints;
  EdgeVector edges;
  FaceVector faces;
  RegionVector regions;
  LoopVector loops;
  Vector<periodic> maps;
  Vector<EdgePairing> edge_pairings;  ///< 3D
  Vector<std::string> surface_names, layer_names;
  std::shared_ptr<bcs> conditions = std::make_shared<bcs>();
  domain* plan = this;  ///< the script's plan view, which answers for names and tags
  Layout layout;        ///< of a plan
  SizeField size_field;
  int materials = 0;
  Vector<BVector> var_in_region;  ///< [variable][compartment]
  LVector fixed_points;           ///< mesh nodes of the node points that have no edge

  domain() = default;
  domain(const domain&) = delete;
  domain& operator=(const domain&) = delete;
  virtual ~domain() = default;

  /// Takes the source's scalars and level names, and shares its conditions and its plan.
  void short_copy(const domain& source);

  // Records. Each returns the number of what it appends.
  /// A base below 1 makes the region its own base.
  int new_region(RegionKind kind, int base = 0, int layer = 1);
  int new_face(FaceShape shape);
  int new_loop() { return loops.push({}); }
  int new_periodic() { return maps.push({}); }
  /// Appends a signed edge to a loop that does not hold it yet, and notes the loop on the edge.
  void add_edge(int loop, int signed_edge);
  /// The lowest joint within the merge box of the point, else a new one. Grows the bounds.
  int add_joint(double x, double y);
  /// The same for a node point with a height; those merge only with each other.
  int add_joint3(const DPoint3& point);
  int new_joint_at(double x, double y, double z = 0);
  /// The copy has no edges.
  int copy_joint(int joint);
  /// The lowest live joint within the merge box of the point; 0 when there is none.
  int find_joint(const DPoint3& point, bool with_height = false);

  // Edges. A negative result is an existing edge that runs from `to` to `from`.
  /// Always a new straight edge.
  int new_edge(int from, int to, std::string_view name = {});
  int make_line_edge(int from, int to, std::string_view name = {});
  /// The arcs return 0 when there is no such arc. This one lies on the circle through the three
  /// joints and runs in the sense that meets `beyond` after `to`.
  int make_arc_through(int from, int to, int beyond, const TextLoc& span,
                       std::string_view name = {});
  /// The shorter arc about the centre; where the radii differ, that of the ellipse whose axes are
  /// turned by `tilt` degrees.
  int make_arc_about(int from, int to, const DPoint3& centre, double tilt, const TextLoc& span,
                     std::string_view name = {});
  /// The shorter counter-clockwise arc of that radius.
  int make_arc_of_radius(int from, int to, double radius, const TextLoc& span,
                         std::string_view name = {});
  /// Counter-clockwise for a positive sweep (radians); `end_of` the result is its end joint.
  int make_arc_by_sweep(int from, const DPoint3& centre, double sweep, const TextLoc& span,
                        std::string_view name = {});
  /// Turns the straight edges made by `new_edge` between the listed joints into one spline.
  void make_spline_edges(const LVector& joint_list, const LVector& edge_list);
  /// Traces a level line of f (see `TraceFlag`) and cuts it into pieces that turn by less than a
  /// right angle. Returns them in path order.
  LVector make_implicit_edge(int from, int to, const ScalarField& f, unsigned flags,
                             const TextLoc& span, std::string_view name = {});
  /// Re-attaches the end of an edge that is at joint `from` to joint `to`.
  void move_edge_end(int edge_number, int from, int to);
  /// Replaces every edge flagged as a fillet or a bevel by that arc or line.
  void filletize();
  /// Sets every region's box from its loops; returns the largest extent of them all.
  double bound_regions();

  int start_of(int signed_edge) const {
    return signed_edge > 0 ? edges[signed_edge].joint1 : edges[-signed_edge].joint2;
  }
  int end_of(int signed_edge) const { return start_of(-signed_edge); }

  // Builders. Their errors are script errors.
  /// Gives every region the plane z = 0 as its surface.
  void phoney_sheets();
  void build_1d_domain(const DomainContext& context);
  /// `keep`, when set, spares an edge with the same region on both sides that a builder of an
  /// extrusion still needs, since its two patches may differ in a layer; `fill`, when set, gives
  /// the region that fills a patch which no region fills in plan (0 for none), as one that an
  /// exclude owns only in some layers.
  void build_2d_domain(const DomainContext& context,
                       const std::function<bool(const edge&)>& keep = {},
                       const std::function<int(int patch)>& fill = {});
  /// Fits the affine transforms of the periodic maps that have a `transformation`.
  void get_transforms(const DomainContext& context);
  /// Cuts and unites the paths of the plan and fills `layout`. Every edge that remains is live.
  void build_layout();
  /// Gives each patch to the last region or exclude over it and kills what bounds nothing, but
  /// for the edges that `keep` spares.
  void assign_regions(const std::function<bool(const edge&)>& keep = {},
                      const std::function<int(int patch)>& fill = {});
  /// Pairs the edges of a two-dimensional domain that carry a map with their images.
  void periodic_edges();
  /// Numbers the materials and fills `var_in_region`.
  void sort_materials(const DomainContext& context);
  /// Sets `max_spacing` and `min_scale` for the characteristic length `size()`, or `length`.
  void set_scales(double NGRID, double length = 0);
  /// Flags the faces between two compartments that carry a jump condition.
  void map_jumps3();
  /// Makes `size_field` for a domain of one or two dimensions.
  void build_features(const SizeControls& controls);

  // Queries. Names are compared ignoring case; 0 means none.
  int find_region_name(std::string_view name) const;
  int find_region_tag(int tag) const;
  int find_loop_name(std::string_view name) const;
  int find_sheet_name(std::string_view name) const;
  int find_layer_name(std::string_view name) const;
  /// `Region 2 "name"` of a plan region, in 3D followed by `Layer 1 "name"`.
  std::string region_title(int region, int layer) const;
  /// `Region 2 "name"` of a plan region alone.
  std::string region_title(int region) const;
  /// The plan's include regions that no compartment with cells comes from, once the domain is
  /// built: the regions written after them cover them, in three dimensions in every layer where
  /// they are solid. A region void or absent in every layer is meant to have no cells.
  LVector regions_without_cells() const;
  /// Refuses, at the EXCLUDE, an exclude that would cut no hole: in every layer that it is in, it
  /// lies under regions written after it or over no region. An exclude under a later exclude
  /// still leaves its hole. Once the layout is built.
  void refuse_idle_excludes() const;
  /// The features whose paths have edges, before the domain is built.
  LVector drawn_features() const;
  /// Refuses, at the FEATURE, a feature of those drawn of which the builder kept nothing: it lies
  /// wholly outside the domain. Once the regions are assigned.
  void refuse_features_outside(const LVector& drawn) const;
  /// Whether some ground of the plane lies inside the plan region, whichever region fills it. The
  /// plan of a line has no such ground.
  bool encloses_ground(int region) const;
  std::string compartment_name(int compartment) const;
  /// The compartment with cells that holds the point.
  virtual int find_region(const DPoint3& point) const;
  int layer_count() const { return dimension == 3 ? surface_names.size() - 1 : 1; }
  /// For each loop the region whose path it is; 0 for a label.
  LVector loop_regions() const;
  /// Whether meshes of this domain have periodic or jump images.
  bool has_images() const;
  /// Where the script describes the domain: its first REGION; no place when it has none.
  TextLoc first_region_span() const;
  /// Refuses a domain without cells, at its first REGION where the script has one.
  [[noreturn]] void refuse_empty() const;
  /// The edge or face on which two entities (an `NodeKind` and a number) both lie.
  int common_edge(int kind_a, int id_a, int kind_b, int id_b) const;
  int common_face(int kind_a, int id_a, int kind_b, int id_b) const;
  /// The faces on which an entity lies.
  LVector faces_at(int kind, int id) const;

  // The record in `conditions` that holds for a variable on an entity; 0 on a dead one.
  int joint_bc(int joint, int variable) const;
  int edge_bc(int edge_number, int variable) const;
  int face_bc(int face, int variable) const;
  /// By the boundary id of a mesh side: a joint in 1D, an edge in 2D, a face in 3D.
  int bdry_bc(int id, int variable) const;
  const BoundaryRecord& boundary_record(int id) const;

  /// Reduces the coefficient `pairs` of all maps together (`FromToPairs::reduce`), which keeps
  /// chained maps sound. Each pair gets its map's sign first; the result is left in the first map.
  /// Returns the coefficients that antiperiodic maps force to zero.
  LVector reduce_periodic_pairs();

 private:
  int add_arc(int from, int to, EdgeKind kind, const ArcShape& shape, const TextLoc& span,
              std::string_view name);

  PointIndex joint_index_;
};

}  // namespace quorvex
