// Surface meshes in the Wavefront OBJ text format: objects become regions, groups named faces.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "baselib/runtime/text_loc.h"
#include "baselib/vectors/points.h"

namespace quorvex {

class JobView;

/// What an OBJ file holds for the volume mesher. A group is a run of faces closed by the next
/// "o" or "g" record or by the end of the file; a run without faces makes no group.
struct OBJData {
  using Triangle = std::array<int, 3>;  ///< 1-based vertex numbers

  std::vector<DPoint3> vertices;  ///< the file's, then the centres added for quadrilaterals
  std::vector<std::vector<Triangle>> faces;   ///< per group
  std::vector<std::string> object_names;      ///< per group, the object in force at its end
  std::vector<std::string> group_names;       ///< per group
  std::vector<std::string> distinct_groups;   ///< in order of first appearance
  std::vector<std::string> distinct_objects;  ///< one per region
  std::vector<int> face_tags;  ///< per distinct group, the condition tag of its BC set, or 0
  /// The file's name in the IMPORT OBJ statement: where the mesher's errors point. Borrows the
  /// script's text, which outlives the meshing.
  TextLoc where;

  void clear() { *this = OBJData(); }
};

/// Names longer than this are refused.
inline constexpr std::size_t kMaxOBJName = 127;

/// Reads the file into `record`, emptied first. False when it cannot be opened or holds a
/// broken record: a "v" with fewer than three finite coordinates, an "o" or "g" without a name, an
/// "f" with fewer than three or more than four vertices or one outside the vertex list.
bool read_OBJ(OBJData& record, const std::string& path, JobView* progress = nullptr);

/// Lists the distinct object and group names. 0 when scanned, 1 when the file cannot be opened
/// or an "o" or "g" record lacks its name.
int scan_groups(const std::string& path, std::vector<std::string>& objects,
                std::vector<std::string>& groups);

/// Writes to `out` a report of the edges that more than two triangles of one group share, and
/// returns true: a report does not stop the meshing.
bool validate_import(const OBJData& record, FILE* out);

/// Writes a script that meshes and solves on the OBJ file `obj_name` (the name as on disk). 0
/// when written; 1 when it cannot be written or a name holds both quote characters.
int write_OBJ_script(const std::string& script_path, const std::string& obj_name,
                     const std::vector<std::string>& objects,
                     const std::vector<std::string>& groups);

}  // namespace quorvex
