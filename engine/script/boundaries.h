// The BOUNDARIES section and what leads up to it: regions and their levels, paths, conditions,
// periodic maps and the surfaces of an extrusion. The domain being described is the problem's
// `domain_spec`; what the actions must remember between statements is a `BoundaryState`.
#pragma once

#include <string>
#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// What a condition list holds: one record number of `bcs` per variable, 0 for none.
using ConditionList = LVector;

/// A named group of the BOUNDARY CONDITIONS section, replayed by USE BC.
struct BcGroup {
  struct Entry {
    BcKind kind;
    IDRecord* variable;  ///< records live as long as the problem
    Tree tree;           ///< null for NOBC
  };
  std::string name;
  std::vector<Entry> entries;
};

struct PathLabel {
  std::string name;
  int loop = 0;
  bool active = false;
};

struct BoundaryState {
  int surface_count = 0;
  int surface = 0;  ///< selected; 0 for none. The selected layer is `ParsePde::layer`.
  /// The precedence level of the conditions made now: 0 on a path, 1 after a LAYER tag or after a
  /// SURFACE tag outside a path, 2 after a SURFACE tag inside a path.
  int placement = 0;

  int loop = 0;                ///< of the path being read; 0 outside a path
  int start = 0;               ///< the joint where the path began
  int here = 0;                ///< the joint at which the path has arrived
  int placed = 0;              ///< the last START or NODE POINT joint
  TextLoc unplaced_condition;  ///< a path condition that no segment has followed yet
  bool in_feature = false;
  TextLoc tag_span, name_span;  ///< where the region's number and name are written
  std::string loop_name;
  int map = 0;  ///< the periodic map of the segment being read

  bool spline = false;
  LVector spline_joints, spline_edges;
  std::vector<PathLabel> labels;

  // Mesh controls for the segments that follow, by number.
  int pending_spacing = 0;
  LVector layer_spacing, surface_spacing;  ///< per layer, per surface
  LVector merge_layers;                    ///< MERGE along the segments that follow

  // Condition lists, each indexed by layer or by surface.
  Vector<ConditionList> path_lists;       ///< the path's segments, per layer (their sidewalls)
  Vector<ConditionList> path_surface;     ///< the path's edges on each surface
  Vector<ConditionList> region_surface;   ///< the region's face on each surface
  Vector<ConditionList> default_surface;  ///< given before the first region
  ConditionList point_list;
  int point_count = 0;

  std::vector<BcGroup> groups;
  int open_group = -1;  ///< index into `groups`; -1 when none is open
};

/// The domain that the script describes.
inline DomainSpec& plan_of(ParsePde& parser) { return parser.problem.domain_spec; }

/// The first column of a plain, array, COMPLEX or VECTOR variable; else a script error.
int forcevar(const ParseValue& name);

/// Makes the condition records of a statement (or, inside a BC group, remembers it) and places
/// their numbers where the statement stands.
void applybc(ParsePde& parser, BcKind kind, const ParseValue& variable, Tree tree,
             const TextLoc& span);

/// Forgets the path's conditions, spacings and merges: at a region's start and at a periodic
/// segment.
void clear_bc(ParsePde& parser);

/// Adds a signed edge to the path and to its active labels, and gives it what holds there: the
/// feature mark, the periodic map, the conditions and the mesh controls.
void log_seg(ParsePde& parser, int signed_edge, const TextLoc& span);

/// The pending point conditions go to the joint, variable by variable.
void apply_pointbcs(ParsePde& parser, int joint);

/// The tag of the conditions that the path's segments get now (of the first layer in 3D).
int path_tag(ParsePde& parser);

/// The tag of the conditions that a named group holds, for a face that takes the group whole.
int group_tag(ParsePde& parser, const BcGroup& group, const TextLoc& span);

/// Closes a BC group left open at the end of its section.
void close_bc_group(ParsePde& parser);

}  // namespace quorvex::script
