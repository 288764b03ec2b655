// The problem as the mesh drivers see it, and the drivers of lines and of plane domains.
#pragma once

#include <map>

#include "engine/meshgen/meshing_context.h"
#include "engine/problem/pde_data.h"

namespace quorvex {

/// Meshes of earlier runs. Each fills the problem's mesh once its domain is built, and tells
/// whether the mesh fitted; an empty one does not exist.
struct TransferredMeshes {
  std::function<bool()> named_by_script;  ///< must fit
  TextLoc named_at;                       ///< the statement that names it
  std::function<bool()> saved;            ///< is passed over when it does not
};

/// The problem's definitions and mesh controls, as the domain builders and the meshers ask for
/// them. It holds an evaluator, so it lives in one scope of the job thread.
class ProblemMeshing {
 public:
  ProblemMeshing(PDEData& problem, MeshPictures& pictures);
  ProblemMeshing(const ProblemMeshing&) = delete;

  PDEData& problem;
  EvaluatorLease evaluator;
  MeshingContext context;
  DomainContext domain_context;

  /// Takes a transferred mesh if there is one that fits; false when a mesh must be generated.
  bool import_mesh(const TransferredMeshes& transfers);

 private:
  double spacing(int control, int region, const DPoint3& point);
  DPoint3 map_point(int map, const DPoint3& point);
  bool same_parameters(const Region& a, const Region& b) const;

  std::map<std::pair<int, int>, Tree> expanded_spacings_;
};

namespace mesher1 {
void grid1d(ProblemMeshing& meshing);
}
namespace mesher2d {
void grid2d(ProblemMeshing& meshing, const TransferredMeshes& transfers);
}
}  // namespace quorvex
