#include "engine/exchange/mesh_import.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/exchange/reports.h"
#include "engine/host/front_end.h"

namespace quorvex {
namespace {

/// The labels of a HISTORY's series: a row per expression (or mode) and a column per point (or
/// mode), as the plot driver lays them out.
struct HistoryLabels {
  std::vector<std::string> rows, columns;
};

HistoryLabels history_labels(const PDEData& problem, const Plot& plot) {
  HistoryLabels labels;
  const int modes = problem.controls.modes;
  const int functions = plot.functions.size();
  const int rows = plot.modehistory == ModeHistory::functions ? modes : functions;
  const int points = plot.attrees.size();
  const int columns = plot.modehistory == ModeHistory::points ? modes : points;
  const auto label = [](const BStringVector& names, int k, const std::string& otherwise) {
    return k <= names.size() ? names[k].str() : otherwise;
  };
  for (int i = 1; i <= rows; ++i)
    labels.rows.push_back(plot.modehistory == ModeHistory::functions
                              ? "#" + std::to_string(i)
                              : label(plot.functionlabels, i, "f" + std::to_string(i)));
  for (int k = 1; k <= columns; ++k)
    labels.columns.push_back(plot.modehistory == ModeHistory::points
                                 ? "#" + std::to_string(k)
                                 : label(plot.atlabels, k, "p" + std::to_string(k)));
  return labels;
}

std::array<double, 4> history_reals(const Plot& plot) {
  return {plot.histstart, plot.histwindow, plot.histfrom, plot.histto};
}

/// Below half the unset value 1e37 as a float holds it, a start is not set.
bool unset(double start) { return start <= -4.999999966907906e36; }

bool same_label(const std::string& a, const std::string& b) {
  return a.size() == b.size() && equal_nocase(a, b);
}

/// Copies the samples of the first transferred history that is this plot's.
bool match_history(Plot& plot, const HistoryLabels& labels, const TransferHistory& history) {
  if (history.expressions.size() != labels.rows.size() ||
      history.points.size() != labels.columns.size())
    return false;
  const auto reals = history_reals(plot);
  for (int r = 0; r < 4; ++r) {
    if (std::isnan(reals[r]) || std::isnan(history.reals[r])) return false;
    if (r == 0 && unset(reals[r]) && unset(history.reals[r])) continue;
    if (reals[r] != history.reals[r]) return false;
  }
  if (plot.historyvs && history.abscissa_name.empty()) return false;
  for (std::size_t i = 0; i < labels.rows.size(); ++i)
    if (!same_label(labels.rows[i], history.expressions[i])) return false;
  for (std::size_t k = 0; k < labels.columns.size(); ++k)
    if (!same_label(labels.columns[k], history.points[k])) return false;
  plot.histvalues.release();
  for (const auto& row : history.values) {
    DVector2 series;
    for (const std::vector<double>& samples : row) {
      DVector values(static_cast<int>(samples.size()));
      for (std::size_t t = 0; t < samples.size(); ++t) values[static_cast<int>(t) + 1] = samples[t];
      series.push(std::move(values));
    }
    plot.histvalues.push(std::move(series));
  }
  if (plot.historyvs) {
    plot.histvsvalues.create(static_cast<int>(history.abscissas.size()));
    for (std::size_t t = 0; t < history.abscissas.size(); ++t)
      plot.histvsvalues[static_cast<int>(t) + 1] = history.abscissas[t];
  }
  if (history.state >= 0 && history.state <= static_cast<int>(ModeHistory::points))
    plot.modehistory = static_cast<ModeHistory>(history.state);
  return true;
}

/// The transferred samples continue the problem's histories; a history that the file does not
/// hold starts at the file's time, with zeros before it.
void import_histories(PDEData& problem, const TransferRecord& record) {
  const TransferHistories& stored = record.histories;
  problem.history_times.create(static_cast<int>(stored.times.size()));
  for (std::size_t t = 0; t < stored.times.size(); ++t)
    problem.history_times[static_cast<int>(t) + 1] = stored.times[t];
  for (int n : problem.history_list) {
    Plot& plot = problem.plots[n];
    const HistoryLabels labels = history_labels(problem, plot);
    const bool matched = std::ranges::any_of(
        stored.histories, [&](const TransferHistory& h) { return match_history(plot, labels, h); });
    if (matched) continue;
    plot.histstart = record.header.time.value_or(plot.histstart);
    plot.histvalues.release();
    for (std::size_t i = 0; i < labels.rows.size(); ++i) {
      DVector2 series;
      for (std::size_t k = 0; k < std::max<std::size_t>(labels.columns.size(), 1); ++k) {
        DVector zeros(static_cast<int>(stored.times.size()));
        zeros.fill(0);
        series.push(std::move(zeros));
      }
      plot.histvalues.push(std::move(series));
    }
  }
}

}  // namespace

namespace importmesh {
namespace {

/// The text that both kinds of failure carry.
std::string failure_text(const std::string& reason) {
  return reason +
         "\nTransferred mesh does not match local domain!\n(Boundary descriptions must match "
         "exactly.)";
}

}  // namespace

bool import_failure(const std::string& reason, bool strict, std::FILE* out, const TextLoc& where) {
  const std::string text = failure_text(reason);
  if (strict) Parse_Error(where, text);
  if (out) std::fprintf(out, "MESH IMPORT ABORTED: %s\n", text.c_str());
  return false;
}

bool check_automesh_header(const PDEData& problem, const TransferRecord& record, bool strict,
                           std::FILE* out, const TextLoc& where) {
  const Controls& controls = problem.controls;
  const TransferHeader& h = record.header;
  if (h.ngrid != controls.ngrid) return import_failure("Different NGRID", strict, out, where);
  if (!(h.zcurvature == controls.zcurvature))
    return import_failure("Different ZCURVATURE", strict, out, where);
  const std::vector<int>& f = h.flags;
  if (f.size() >= 1 && (f[0] > 0) != controls.curvegrid)
    return import_failure("Different CURVEGRID", strict, out, where);
  if (f.size() >= 2 && (f[1] > 0) != controls.curveall)
    return import_failure("Different CURVEALL", strict, out, where);
  if (f.size() >= 3 && f[2] * 0.0009765625 != std::trunc(controls.grow2 * 1024) * 0.0009765625)
    return import_failure("Different GRID2D", strict, out, where);
  if (f.size() >= 4 && f[3] * 0.0009765625 != std::trunc(controls.grow3 * 1024) * 0.0009765625)
    return import_failure("Different GRID3D", strict, out, where);

  const TransferHeader local = transfer_header(problem);
  if (local.controls.size() != h.controls.size()) {
    if (out)
      std::fprintf(out, "Mesh controls (%d != %d)\n", static_cast<int>(local.controls.size()),
                   static_cast<int>(h.controls.size()));
    return import_failure("Mesh Controls Differ", strict, out, where);
  }
  for (std::size_t j = 0; j < local.controls.size(); ++j) {
    const double v = local.controls[j].value, t = h.controls[j].value;
    if (v == 0) return import_failure("Dynamic Mesh Control not Importable", strict, out, where);
    if (!(std::abs(v - t) <= (std::abs(v) + std::abs(t)) * 1e-4)) {
      if (out) std::fprintf(out, "Mesh control %d (%22.17e != %22.17e)\n", int(j + 1), v, t);
      return import_failure("Mesh Controls Differ", strict, out, where);
    }
    const auto& a = local.controls[j].location;
    const auto& b = h.controls[j].location;
    if (a != b) {
      if (out)
        std::fprintf(out, "Mesh control %d (%d != %d)||(%d != %d)||(%d != %d)||(%d != %d)\n",
                     int(j + 1), a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3]);
      return import_failure("Mesh control locations Differ", strict, out, where);
    }
  }
  return true;
}

bool check_import_domain(const PDEData& problem, const TransferRecord& record, bool strict,
                         std::FILE* out, const TextLoc& where) {
  const domain& d = *problem.domain;
  const TransferDomain& t = record.domain;
  const bool three = problem.dimension == 3;
  const auto say = [out](const std::string& line) {
    if (out) std::fputs(line.c_str(), out);
  };
  if (static_cast<int>(t.joints.size()) != d.joints.size())
    return import_failure("Different Number of Joints", strict, out, where);
  for (int i = 1; i <= d.joints.size(); ++i) {
    const auto& tj = t.joints[i - 1];
    if (tj.node == 0) continue;
    const Joint& j = d.joints[i];
    const bool sheet_differs = three && j.sheets.size() > 0 && j.sheets[1] != tj.sheet;
    if (sheet_differs || tj.live != (j.live() ? 1 : 0)) {
      say(format_text("Joint %d (%d:%d)\n", i, tj.live, j.live() ? 1 : 0));
      return import_failure("Joint Lists Differ", strict, out, where);
    }
  }
  if (static_cast<int>(t.edges.size()) != d.edges.size())
    return import_failure("Different Number of Edges", strict, out, where);
  for (int i = 1; i <= d.edges.size(); ++i) {
    const auto& te = t.edges[i - 1];
    const edge& e = d.edges[i];
    if (three && (te.sheet != e.sheet || te.layer != e.layer)) {
      say(format_text("Edge %d sheet(%d:%d) layer(%d:%d)\n", i, te.sheet, e.sheet, te.layer,
                      e.layer));
      return import_failure("Edge Layers Differ", strict, out, where);
    }
    if (te.joint1 != e.joint1 || te.joint2 != e.joint2) {
      say(format_text("Edge %d joint1(%d:%d) joint2(%d:%d)\n", i, te.joint1, e.joint1, te.joint2,
                      e.joint2));
      return import_failure("Edge Joints Differ", strict, out, where);
    }
    const int live = (e.flags & EdgeFlag::live) ? 1 : 0;
    const int feature = (e.flags & EdgeFlag::feature) ? 1 : 0;
    const int jump = (e.flags & EdgeFlag::jump) ? 1 : 0;
    if (te.live != live) {
      say(format_text("Edge %d alive(%d:%d) \n", i, te.live, live));
      return import_failure("Edge Flags Differ", strict, out, where);
    }
    if (te.feature != feature) {
      say(format_text("Edge %d featureedge(%d:%d) \n", i, te.feature, feature));
      return import_failure("Edge Jumps Differ", strict, out, where);
    }
    if (te.jump != jump) {
      say(format_text("Edge %d jumpedge(%d:%d) \n", i, te.jump, jump));
      return import_failure("Edge Jumps Differ", strict, out, where);
    }
  }
  if (three) {
    if (static_cast<int>(t.faces.size()) != d.faces.size())
      return import_failure("Different Number of Faces", strict, out, where);
    for (int i = 1; i <= d.faces.size(); ++i) {
      const auto& tf = t.faces[i - 1];
      const Face& f = d.faces[i];
      if (tf.shape != static_cast<int>(f.shape) || tf.level != f.layer) {
        say(format_text("Face %d shape(%d:%d) layer(%d:%d)\n", i, tf.shape,
                        static_cast<int>(f.shape), tf.level, f.layer));
        return import_failure("Face Layers Differ", strict, out, where);
      }
      if (tf.live != (f.live ? 1 : 0)) {
        say(format_text("Face %d alive(%d:%d) \n", i, tf.live, f.live ? 1 : 0));
        return import_failure("Face Flags Differ", strict, out, where);
      }
    }
  }
  if (static_cast<int>(t.regions.size()) != d.regions.size())
    return import_failure("Different Number of Regions", strict, out, where);
  for (int i = 1; i <= d.regions.size(); ++i) {
    const auto& tr = t.regions[i - 1];
    const Region& r = d.regions[i];
    const int include = static_cast<int>(r.kind);
    const bool presence_differs = include == 0 && tr.include != 1 - (r.layervoid ? 1 : 0);
    if (tr.base != r.base || tr.layer != r.layer || presence_differs) {
      say(format_text("Region %d basereg(%d:%d) layer(%d:%d) layervoid(%d:%d) include(%d:%d)\n", i,
                      tr.base, r.base, tr.layer, r.layer, tr.include, r.layervoid ? 1 : 0, include,
                      0));
      return import_failure("Region Lists Differ", strict, out, where);
    }
  }
  return true;
}

bool importmesh(PDEData& problem, const TransferRecord& record, bool strict, bool take_time,
                const TextLoc& where) {
  TraceScope trace{"importmesh::importmesh"};
  const auto started = std::chrono::steady_clock::now();
  std::FILE* out = problem.job.debug_file();
  const CompMesh& source = *record.mesh;
  domain& geometry = *problem.domain;
  const double fuzz = geometry.fuzz;
  // A restart of a moving problem brings nodes that have left their joints. The initial mesh of
  // an earlier run was saved before any node moved, so it is held to the domain as drawn: else an
  // edited domain would be solved on the mesh of the old one.
  const bool positions_free = problem.controls.moving && strict;
  if (out)
    std::fprintf(out,
                 "IMPORTMESH(%d) NDIM=%d NB=%d NAB=%d NODES=%d CELLS=%d SIDES=%d LEGS=%d "
                 "imaging=%d time(%d)=%g\n",
                 strict ? 1 : 0, source.dimension, source.basis->Ndof, source.dimension + 1,
                 source.nodes(), source.cells(), source.sides(), source.legs(),
                 record.images ? 1 : 0, record.header.time ? 1 : 0, record.header.time.value_or(0));
  if (source.nodes() == 0) return false;
  if (source.dimension != problem.dimension)
    return import_failure("Inconsistent Basis Dimension", strict, out, where);
  if (record.version == 7 && problem.controls.automesh &&
      !check_automesh_header(problem, record, strict, out, where))
    return false;
  if (!check_import_domain(problem, record, strict, out, where)) return false;

  // Every number from the file is checked against the domain before anything changes.
  LVector joint_nodes(geometry.joints.size());
  joint_nodes.fill(0);
  for (int n = 1; n <= source.nodes(); ++n) {
    const DPoint3& p = source.POS[n];
    const int id = source.NBDID[n];
    if (source.NODEKIND[n] == NodeKind::joint) {
      if (id < 1 || id > geometry.joints.size())
        return import_failure("Different Number of Joints", strict, out, where);
      const Joint& joint = geometry.joints[id];
      if (!positions_free) {
        const double distance =
            std::hypot(p.x - joint.position.x, p.y - joint.position.y, p.z - joint.position.z);
        if (distance > fuzz) {
          if (out)
            std::fprintf(out, "Joint %d Node %d distance=%g > fuzz(%g)\n", id, n, distance, fuzz);
          return import_failure("Joint Positions Don't Match", strict, out, where);
        }
        for (int e : joint.edges) {
          if (e < 1 || e > geometry.edges.size()) continue;
          const double to_edge = geometry.edges[e].edge_distance(p);
          if (to_edge > fuzz) {
            if (out)
              std::fprintf(out, "Joint %d Node %d Edge %d distance=%g > fuzz(%g)\n", id, n, e,
                           to_edge, fuzz);
            return import_failure("Edge Layout Differs", strict, out, where);
          }
        }
      }
      if (joint_nodes[id] == 0) joint_nodes[id] = n;
    } else if (source.NODEKIND[n] == NodeKind::edge) {
      if (id < 1 || id > geometry.edges.size())
        return import_failure("Illegal Edge Tag", strict, out, where);
      // An arc or spline edited between unchanged joints moves its nodes off the curve.
      if (!strict && problem.dimension < 3) {
        const double to_edge = geometry.edges[id].edge_distance(p);
        if (to_edge > fuzz) {
          if (out)
            std::fprintf(out, "Edge %d Node %d distance=%g > fuzz(%g)\n", id, n, to_edge, fuzz);
          return import_failure("Edge Layout Differs", strict, out, where);
        }
      }
    }
  }
  bool curved = false;
  for (int c = 1; c <= source.cells(); ++c) {
    if (!source.cell_live(c)) continue;
    const int r = source.CELLREG[c];
    if (r < 1 || r > geometry.regions.size() || geometry.regions[r].kind != RegionKind::includereg)
      return import_failure("Different Number of Regions", strict, out, where);
    // The file's material numbers are not compared with this script's: the reader holds them
    // to the file's own count, and the cells take this script's materials once imported.
    curved |= source.cell_curved(c);
  }

  // A side with a cell on one side only lies on the domain's boundary, whose number it carries.
  for (int s = 1; s <= source.sides(); ++s)
    if (source.side_live(s) && !source.SIDECELLS[s][2] && source.SBDID[s] <= 0)
      return import_failure("Illegal Side Tag", strict, out, where);

  CompMesh& mesh = problem.mesh;
  quorvex::domain* owner = mesh.domain;
  const bool scale = mesh.scale_on, curvegrid = mesh.CURVEGRID, curveall = mesh.CURVEALL;
  const double bulgemin = mesh.BULGEMIN;
  const bool mesh_moving = mesh.moving;
  mesh.copy_mesh(source);
  mesh.domain = owner;
  mesh.scale_on = scale;
  mesh.CURVEGRID = curvegrid;
  mesh.CURVEALL = curveall;
  mesh.BULGEMIN = bulgemin;
  mesh.moving = mesh_moving;
  mesh.images_on = record.images;
  // A volume mesh, as generated, names no nodes of the domain's joints.
  if (mesh.dimension < 3)
    mesh.joint_nodes = joint_nodes;
  else
    mesh.joint_nodes.release();
  if (curved) {
    geometry.curved = true;
    problem.geometry_order = 2;
  }
  if (mesh.dimension == 2 && mesh.order() > 2 && !mesh.side_refs_valid) {
    mesh.side_refs_valid = true;
    mesh.supply_references();
  }
  mesh.mesh_bounds();
  mesh.build_enodelist();
  mesh.order_jump_node_cells();
  if (geometry.maps.size() > 0) mesh.map_periodics();
  if (take_time && record.header.time) problem.controls.starttime = *record.header.time;
  if (record.header.deltat)
    problem.controls.deltat = *record.header.deltat * problem.controls.restart_dtcut;
  if (!record.histories.times.empty()) import_histories(problem, record);
  // The smallest length scale is bounded by the domain's edges as meshed.
  if (problem.controls.ngrid > 0) geometry.min_scale = geometry.size() / problem.controls.ngrid;
  for (int e = 1; e <= geometry.edges.size(); ++e) {
    const edge& ed = geometry.edges[e];
    if (!(ed.flags & EdgeFlag::live) || ed.joint1 < 1 || ed.joint2 < 1) continue;
    const int a = joint_nodes[ed.joint1], b = joint_nodes[ed.joint2];
    if (!a || !b) continue;
    const DPoint3 d = mesh.POS[a] - mesh.POS[b];
    const double length = std::hypot(d.x, d.y, d.z);
    if (length > 0) geometry.min_scale = std::min(geometry.min_scale, length);
  }
  mesh.check_mesh("IMPORTED", kCheckRanges);
  if (out) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    std::fprintf(out, "Import Mesh Time=%d ms\n", static_cast<int>(ms));
    std::fflush(out);
  }
  return true;
}

}  // namespace importmesh

TransferHeader transfer_header(const PDEData& problem) {
  TransferHeader h;
  for (int axis = 1; axis <= problem.dimension; ++axis)
    h.coordinate_names.push_back(problem.metrics.names[axis]);
  h.materials = problem.domain->materials;
  h.ngrid = problem.controls.ngrid;
  h.flags = {problem.controls.curvegrid ? 1 : 0, problem.controls.curveall ? 1 : 0,
             static_cast<int>(problem.controls.grow2 * 1024),
             static_cast<int>(problem.controls.grow3 * 1024)};
  h.zcurvature = problem.controls.zcurvature;
  for (int s = 1; s <= problem.mesh_spacings.size(); ++s)
    h.controls.push_back({{s, 0, 0, 0}, problem.mesh_spacings[s].value});
  if (problem.time_dependent) {
    h.time = problem.current_time();
    h.deltat = problem.dt;
  }
  return h;
}

TransferHistories transfer_histories(const PDEData& problem) {
  TransferHistories out;
  const DVector& times = problem.history_times;
  for (int t = 1; t <= times.size(); ++t) out.times.push_back(times[t]);
  for (int n : problem.history_list) {
    const Plot& plot = problem.plots[n];
    const HistoryLabels labels = history_labels(problem, plot);
    TransferHistory h{.expressions = labels.rows, .points = labels.columns};
    h.reals = history_reals(plot);
    h.state = static_cast<int>(plot.modehistory);
    if (plot.historyvs) {
      h.abscissa_name = plot.vsname;
      for (int t = 1; t <= plot.histvsvalues.size(); ++t)
        h.abscissas.push_back(plot.histvsvalues[t]);
    }
    const std::size_t groups = std::max<std::size_t>(labels.columns.size(), 1);
    h.values.resize(labels.rows.size(), std::vector<std::vector<double>>(groups));
    for (std::size_t i = 0; i < labels.rows.size(); ++i)
      for (std::size_t k = 0; k < groups; ++k) {
        const int row = static_cast<int>(i) + 1, column = static_cast<int>(k) + 1;
        if (row > plot.histvalues.size() || column > plot.histvalues[row].size()) continue;
        const DVector& samples = plot.histvalues[row][column];
        for (int t = 1; t <= samples.size(); ++t) h.values[i][k].push_back(samples[t]);
      }
    out.histories.push_back(std::move(h));
  }
  return out;
}

namespace {

/// The header block of an export of the given names.
std::string leading_comment(const PDEData& problem, const std::vector<TransferField>& fields) {
  Plot names;
  for (const TransferField& field : fields) names.functionlabels.append(field.name);
  return exporter::header_text(problem, names);
}

}  // namespace

bool transfer_written(PDEData& problem, const std::string& path, TransferWrite outcome) {
  if (outcome == TransferWrite::written) return true;
  const int error = errno;
  JobState& job = problem.job;
  if (outcome == TransferWrite::not_opened) {
    job.report_unwritten("Can't Open TRANSFER Output File: " + path);
    return false;
  }
  // The box names no file: the log and an unattended run's view say which, and why.
  const std::string reason = format_text("TRANSFER Output File %s was not written: %s",
                                         path.c_str(), std::strerror(error));
  job.mark_failed();
  job.log.log_report(reason + "\n");
  if (job.unattended()) job.view.show_warning(job.files.name, reason);
  front_end().okdlg("", "EXPORT FAILED.");
  return false;
}

std::optional<std::string> dump_initial_mesh(PDEData& problem) {
  const std::string path = problem.job.files.output_path("_initialmesh.xfr");
  // The next run of the script may take this mesh over: to the bit, its numbers are those of a
  // mesh it made itself.
  const TransferWrite outcome =
      write_transfer(path, leading_comment(problem, {}), transfer_header(problem), {}, problem.mesh,
                     *problem.domain, {}, problem.job.pool, MeshDigits::exact);
  if (!transfer_written(problem, path, outcome)) return std::nullopt;
  return path;
}

void dump_restart(PDEData& problem) {
  if (problem.mesh.live_cells() == 0) return;
  const auto write = [&](const SolutionSet& set, const std::string& suffix) {
    std::vector<TransferField> fields;
    for (int v = 1; v <= problem.nvars && v <= set.values.size(); ++v)
      fields.push_back({.name = problem.variables[v].name, .coefficients = &set.values[v]});
    for (int g = 1; g <= problem.nglobals && g <= set.global_values.size(); ++g)
      fields.push_back(
          {.name = problem.variables[problem.nvars + g].name, .constant = set.global_values[g]});
    const std::string path = problem.job.files.output_path(suffix);
    transfer_written(problem, path,
                     write_transfer(path, leading_comment(problem, fields),
                                    transfer_header(problem), fields, problem.mesh, *problem.domain,
                                    transfer_histories(problem), problem.job.pool));
  };
  if (!problem.eigen_mode()) return write(problem.solution(), "_restart.xfr");
  const int modes = std::min(problem.controls.modes, problem.eigen_sets.size());
  for (int mode = 1; mode <= modes; ++mode)
    write(problem.eigen_sets[mode], "_mode" + std::to_string(mode) + "_restart.xfr");
}

bool load_saved_mesh(PDEData& problem, const std::string& path) {
  // A device or a pipe under the saved mesh's name might never end: the mesh is generated.
  if (!platform::is_plain_file(path)) {
    if (std::FILE* out = problem.job.debug_file())
      std::fprintf(out, "MESH IMPORT ABORTED: %s is not a plain file\n", path.c_str());
    return false;
  }
  TransferRecord record;
  try {
    if (!read_transfer(path, record)) return false;
  } catch (const RTException& e) {
    if (e.category != stop_parse) throw;
    // Not the run's error: the mesh is generated instead.
    thread_context().error = RTException();
    if (std::FILE* out = problem.job.debug_file())
      std::fprintf(out, "MESH IMPORT ABORTED: %s\n", e.message.c_str());
    return false;
  }
  // The mesh an earlier run saved brings no time step: this run's DELTAT or FIXDT holds, as if
  // the mesh had been generated.
  record.header.deltat.reset();
  return importmesh::importmesh(problem, record, false);
}

}  // namespace quorvex
