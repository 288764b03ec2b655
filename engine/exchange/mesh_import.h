// Taking over the mesh of a transfer file for a running problem.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "engine/exchange/transfer_file.h"
#include "engine/problem/pde_data.h"

namespace quorvex {

namespace importmesh {

/// The header and mesh controls of a version-7 file against the problem's controls.
bool check_automesh_header(const PDEData& problem, const TransferRecord& record, bool strict,
                           std::FILE* out, const TextLoc& where = {});
/// The domain lists of the file against the problem's domain.
bool check_import_domain(const PDEData& problem, const TransferRecord& record, bool strict,
                         std::FILE* out, const TextLoc& where = {});
/// Reports a difference: a script error at the statement when strict, else a line in `out` and
/// false.
bool import_failure(const std::string& reason, bool strict, std::FILE* out,
                    const TextLoc& where = {});

/// Checks the record and puts its mesh in the problem. A lenient failure leaves the problem's
/// mesh and settings as they were and returns false; a strict one raises a script error.
/// With `take_time` the file's time and time step become the run's.
bool importmesh(PDEData& problem, const TransferRecord& record, bool strict, bool take_time = false,
                const TextLoc& where = {});

}  // namespace importmesh

/// The header values that a transfer file of this problem carries.
TransferHeader transfer_header(const PDEData& problem);

/// The samples of the problem's HISTORY plots, as a transfer file carries them.
TransferHistories transfer_histories(const PDEData& problem);

/// Tells the user about a transfer file that was not written, and marks the run failed; the run
/// goes on. A file that could not be opened goes through the run's question whether to go on; a
/// failure while writing shows the box "EXPORT FAILED." and leaves the reason in the log. Returns
/// whether the file was written.
bool transfer_written(PDEData& problem, const std::string& path, TransferWrite outcome);

/// Writes the new mesh to the initial-mesh file, without fields and with its positions to the
/// bit. Returns the path, or nothing when the file was not written.
std::optional<std::string> dump_initial_mesh(PDEData& problem);
/// Writes the mesh with every variable to the restart file, once per eigenmode in an
/// eigenvalue problem. Nothing is written without a mesh.
void dump_restart(PDEData& problem);

/// Reads the saved initial mesh and takes it over when it fits; an unreadable file is logged and
/// counts as not fitting.
bool load_saved_mesh(PDEData& problem, const std::string& path);

}  // namespace quorvex
