// The solution from which a run starts.
#pragma once

#include <string>
#include <vector>

#include "engine/problem/pde_data.h"
#include "engine/solve/solve_hooks.h"

namespace quorvex {

/// The variables of a restart file, in the file's order.
struct ImportedSolution {
  struct Item {
    std::string name;
    const DVector* field = nullptr;  ///< null for a global variable
    double value = 0;                ///< of a global variable
  };
  std::vector<Item> items;
  const CompMeshData* numbering = nullptr;  ///< the file's mesh, whose coefficient tables apply
  TextLoc statement;
};

namespace InitialVal {

/// Fills the current solution, or an eigenvalue problem's start vectors, at time t0. A later stage
/// keeps the solution that it has, unless STAGEGRID or REINITIALIZE is on. A time-dependent problem
/// may refine its mesh to resolve the initial values.
void initial_val(PDEData& problem, SolveHooks& hooks, double t0);

/// Takes the solution and its numbering; the variables must be those of the script.
void importvars(PDEData& problem, const ImportedSolution& imported);

/// Fills the start vectors on the mesh as it stands.
void init_eigen(PDEData& problem);

}  // namespace InitialVal
}  // namespace quorvex
