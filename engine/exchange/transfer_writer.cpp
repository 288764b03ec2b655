#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/worker_pool.h"
#include "engine/domain/domain.h"
#include "engine/exchange/timing_lines.h"
#include "engine/exchange/transfer_file.h"

namespace quorvex {
namespace {

/// The text of "%.17g" of x into `digits`, which the formatting of the standard library gives
/// several times faster; returns its end.
char* exact_text(char (&digits)[32], double x) {
  return std::to_chars(digits, std::end(digits), x, std::chars_format::general, 17).ptr;
}

/// Output through one buffer, and no string per number.
class Out {
 public:
  explicit Out(FILE* file) : file_(file) {}
  void text(const char* s) { std::fputs(s, file_); }
  void text(const std::string& s) { std::fwrite(s.data(), 1, s.size(), file_); }
  void integer(int n) {
    char digits[16] = " ";
    std::fwrite(digits, 1, std::to_chars(digits + 1, std::end(digits), n).ptr - digits, file_);
  }
  /// 12 significant digits through the real formatter: a sign column, then the digits.
  void real(double x, bool trim = false) {
    if (std::abs(x) < 1e-300) x = 0;
    text(real_text(12, trim, true, x));
  }
  /// What a later run resumes from or compares exactly.
  void exact(double x) {
    char digits[32];
    std::fwrite(digits, 1, exact_text(digits, x) - digits, file_);
  }
  void line() { std::fputc('\n', file_); }
  FILE* file() const { return file_; }

 private:
  FILE* file_;
};

/// Lines held in memory, with the numbers as `Out` writes them.
class LineText {
 public:
  void integer(int n) {
    char digits[16] = " ";
    text_.append(digits, std::to_chars(digits + 1, std::end(digits), n).ptr - digits);
  }
  void real(double x, bool trim = false) {
    if (std::abs(x) < 1e-300) x = 0;
    text_ += real_text(12, trim, true, x);
  }
  /// A real of the mesh's geometry: as `real` writes it, or to the bit after a blank.
  void geometry(double x, MeshDigits digits, bool trim = false) {
    if (digits == MeshDigits::twelve) return real(x, trim);
    char exact[32];
    text_ += ' ';
    text_.append(exact, exact_text(exact, x));
  }
  void text(const char* s) { text_ += s; }
  void line() { text_ += '\n'; }
  void clear() { text_.clear(); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

/// Writes line(text, i) for i = 1..count. Blocks of lines are formatted on the pool's threads and
/// written in order, so the file does not depend on the threads; a window of blocks at a time
/// bounds the memory held.
template <class Line>
void write_lines(Out& out, ServiceThreadVector* pool, int count, Line line) {
  constexpr int kBlockLines = 4096, kWindowBlocks = 64;
  const int blocks = (count + kBlockLines - 1) / kBlockLines;
  std::vector<LineText> texts(std::min(blocks, kWindowBlocks));
  for (int window = 0; window < blocks; window += kWindowBlocks) {
    const int in_window = std::min(kWindowBlocks, blocks - window);
    const auto format_blocks = [&](int first, int last) {
      for (int b = first; b <= last; ++b) {
        LineText& text = texts[b - 1];
        text.clear();
        const int start = (window + b - 1) * kBlockLines + 1;
        for (int i = start, end = std::min(start + kBlockLines - 1, count); i <= end; ++i)
          line(text, i);
      }
    };
    parallel_for_chunks(pool, in_window, "write_transfer", format_blocks, in_window > 1);
    for (int b = 0; b < in_window; ++b) out.text(texts[b].str());
  }
}

bool plain_word(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

/// The numbers of the live entries, in order; 0 for dead ones.
template <class Live>
LVector live_numbers(int count, Live live, int& kept) {
  LVector map(count);
  kept = 0;
  for (int i = 1; i <= count; ++i) map[i] = live(i) ? ++kept : 0;
  return map;
}

int signed_map(const LVector& map, int n) { return n >= 0 ? map[n] : -map[-n]; }

void space_list(Out& out, const LVector& spaces, bool v7 = true) {
  if (!v7) return out.line();
  out.text(" (");
  for (int s : spaces) out.integer(s);
  out.text(")\n");
}

void write_domain(Out& out, const CompMesh& mesh, const domain& geometry, bool v7) {
  const int dimension = mesh.dimension;
  std::fprintf(out.file(), " %d JOINTS\n", geometry.joints.size());
  for (int j = 1; j <= geometry.joints.size(); ++j) {
    const Joint& joint = geometry.joints[j];
    const int node = j <= mesh.joint_nodes.size() ? mesh.joint_nodes[j] : 0;
    std::fprintf(out.file(), " %d %d %d %d %d", j, joint.image, node,
                 dimension == 3 && joint.sheets.size() > 0 ? joint.sheets[1] : 0,
                 (joint.flags & JointFlag::live) ? 1 : 0);
    space_list(out, joint.spacings, v7);
  }
  std::fprintf(out.file(), " %d EDGES\n", geometry.edges.size());
  for (int e = 1; e <= geometry.edges.size(); ++e) {
    const edge& ed = geometry.edges[e];
    std::fprintf(out.file(), " %d %d %d %d %d %d %d %d %d %d ", e, ed.base, ed.joint1, ed.joint2,
                 ed.image, ed.sheet, ed.layer, (ed.flags & EdgeFlag::live) ? 1 : 0,
                 (ed.flags & EdgeFlag::feature) ? 1 : 0, (ed.flags & EdgeFlag::jump) ? 1 : 0);
    if (!v7) {
      const std::string first = ed.names.size() > 0 ? ed.names[1] : std::string();
      out.text((first.find('"') == std::string::npos ? "\"" + first + "\"" : "'" + first + "'") +
               "\n");
      continue;
    }
    for (const std::string& name : ed.names) out.text(transfer_name(name) + " ");
    space_list(out, ed.spacings);
  }
  if (dimension == 3) {
    std::fprintf(out.file(), " %d FACES\n", geometry.faces.size());
    for (int f = 1; f <= geometry.faces.size(); ++f) {
      const Face& face = geometry.faces[f];
      const int shape = static_cast<int>(face.shape);
      std::fprintf(out.file(), " %d %d %d %d %d %d %d %d %d %s", f, face.base, face.below,
                   face.above, face.image, shape, face.layer, face.live ? 1 : 0, face.jump ? 1 : 0,
                   transfer_name(face.name).c_str());
      space_list(out, face.spacings, v7);
    }
  }
  std::fprintf(out.file(), " %d REGIONS\n", geometry.regions.size());
  for (int r = 1; r <= geometry.regions.size(); ++r) {
    const Region& region = geometry.regions[r];
    const int tag = region.tag > 0 ? region.tag : region.base > 0 ? region.base : r;
    const bool present = region.kind == RegionKind::includereg && !region.layervoid;
    std::fprintf(out.file(), " %d %d %d %d %d %s", tag, region.base, region.layer, 0,
                 present ? 1 : 0, transfer_name(region.name).c_str());
    space_list(out, region.spacings, v7);
  }
}

void write_mesh(Out& out, const CompMesh& mesh, const std::vector<TransferField>& fields,
                int materials, TimingLines& timing, ServiceThreadVector* pool, MeshDigits digits) {
  const Basis& basis = *mesh.basis;
  const int dimension = mesh.dimension;
  const bool curved = mesh.geometry_order() > 1;
  int nodes = 0, cells = 0, sides = 0, legs = 0;
  const LVector node_map = live_numbers(
      mesh.nodes(), [&](int n) { return mesh.node_live(n); }, nodes);
  const LVector cell_map = live_numbers(
      mesh.cells(), [&](int c) { return mesh.cell_live(c); }, cells);
  const bool with_sides = dimension > 1 && mesh.sides_valid;
  const bool with_legs = dimension == 3 && mesh.legs_valid;
  const LVector side_map = live_numbers(
      with_sides ? mesh.sides() : 0, [&](int s) { return mesh.side_live(s); }, sides);
  const LVector leg_map = live_numbers(
      with_legs ? mesh.legs() : 0, [&](int l) { return mesh.leg_live(l); }, legs);

  std::fprintf(out.file(), " %d NODES\n", nodes);
  write_lines(out, pool, mesh.nodes(), [&](LineText& text, int n) {
    if (!node_map[n]) return;
    text.integer(node_map[n]);
    for (int axis = 1; axis <= dimension; ++axis) {
      text.geometry(mesh.POS[n][axis], digits);
      text.text(" ");
    }
    text.integer(mesh.NODEKIND[n]);
    text.integer(mesh.NBDID[n]);
    if (basis.Nodec) text.integer(mesh.NODECOF[n]);
    text.line();
  });
  timing.lap("Node Data");
  const auto pack_flags = [](MeshFlags flags, int kind) {
    return transfer_flag_word(flags, kTransferSideBits) | kind << kTransferKindShift;
  };
  if (with_sides) {
    const bool images = mesh.images_on && mesh.sideimage.size() == mesh.sides();
    std::fprintf(out.file(), " %d SIDES %d %d\n", sides, mesh.side_refs_valid ? 1 : 0,
                 images ? 1 : 0);
    write_lines(out, pool, mesh.sides(), [&](LineText& text, int s) {
      if (!side_map[s]) return;
      text.integer(side_map[s]);
      text.integer(pack_flags(mesh.SIDEFLAGS[s], mesh.SIDEKIND[s]));
      text.integer(mesh.SBDID[s]);
      if (dimension == 2 && curved) {
        const DPoint3 bulge = s <= mesh.BULGE.size() ? mesh.BULGE[s] : DPoint3{};
        for (double b : {bulge.x, bulge.y}) {
          text.geometry(b, digits, true);
          text.text(" ");
        }
      }
      if (mesh.side_refs_valid) text.integer(node_map[mesh.SREFNODE[s]]);
      if (images) text.integer(side_map[mesh.sideimage[s]]);
      for (int k = 1; k <= basis.Sidec; ++k) text.integer(mesh.SIDECOF[s][k]);
      text.line();
    });
    timing.lap("Side Data");
  }
  if (with_legs) {
    std::fprintf(out.file(), " %d LEGS %d\n", legs, mesh.leg_refs_valid ? 1 : 0);
    write_lines(out, pool, mesh.legs(), [&](LineText& text, int l) {
      if (!leg_map[l]) return;
      text.integer(leg_map[l]);
      text.integer(transfer_flag_word(mesh.LEGFLAGS[l], kTransferLegBits) |
                   mesh.LEGKIND[l] << kTransferKindShift);
      text.integer(mesh.LBDID[l]);
      if (curved) {
        const DPoint3 bulge = l <= mesh.BULGE.size() ? mesh.BULGE[l] : DPoint3{};
        for (double b : {bulge.x, bulge.y, bulge.z}) {
          text.geometry(b, digits, true);
          text.text(" ");
        }
      }
      if (mesh.leg_refs_valid) text.integer(node_map[mesh.LREFNODE[l]]);
      for (int k = 1; k <= basis.Legc; ++k) text.integer(mesh.LEGCOF[l][k]);
      text.line();
    });
    timing.lap("Leg Data");
  }
  std::fprintf(out.file(), " %d CELLS\n", cells);
  write_lines(out, pool, mesh.cells(), [&](LineText& text, int c) {
    if (!cell_map[c]) return;
    text.integer(cell_map[c]);
    text.integer(transfer_flag_word(mesh.CELLFLAGS[c], kTransferCellBits));
    for (int k = 1; k <= mesh.corners(); ++k) text.integer(node_map[mesh.NODIX[c][k]]);
    if (dimension > 1)
      for (int k = 1; k <= mesh.corners(); ++k)
        text.integer(with_sides ? side_map[mesh.SIDIX[c][k]] : 0);
    if (dimension == 3)
      for (int k = 1; k <= 6; ++k) text.integer(with_legs ? leg_map[mesh.LEGIX[c][k]] : 0);
    if (dimension > 1)
      for (int k = 1; k <= mesh.corners(); ++k)
        text.integer(signed_map(cell_map, mesh.NABOR[c][k]));
    text.integer(mesh.CELLREG[c]);
    text.integer(mesh.CELLMAT[c]);
    for (int k = 1; k <= basis.Cellc; ++k) text.integer(mesh.CELLCOF[c][k]);
    text.line();
  });
  timing.lap("Cell Data");

  std::vector<const TransferField*> varying;
  for (const TransferField& f : fields)
    if (!f.constant && (f.coefficients || f.by_material)) varying.push_back(&f);
  if (varying.empty()) return;
  std::vector<char> used;
  std::vector<int> slots;
  for (int m = 1; m <= materials; ++m) {
    // Each slot once, in ascending order.
    used.assign(mesh.coefficients() + 1, false);
    for (int c = 1; c <= mesh.cells(); ++c) {
      if (!cell_map[c] || mesh.CELLMAT[c] != m) continue;
      for (int j = 1; j <= basis.Ndof; ++j) {
        const int slot = mesh.cell_coefficient(c, j);
        if (slot <= 0) continue;
        if (slot >= static_cast<int>(used.size())) used.resize(slot + 1, false);
        used[slot] = true;
      }
    }
    slots.clear();
    for (int slot = 1; slot < static_cast<int>(used.size()); ++slot)
      if (used[slot]) slots.push_back(slot);
    if (slots.empty()) continue;
    std::fprintf(out.file(), " %d COEFFICIENTS %d\n", static_cast<int>(slots.size()), m);
    std::vector<const DVector*> tables;
    for (const TransferField* f : varying) {
      const DVector* table = f->coefficients;
      if (f->by_material && m < static_cast<int>(f->by_material->size()))
        table = &(*f->by_material)[m];
      tables.push_back(table);
    }
    write_lines(out, pool, static_cast<int>(slots.size()), [&](LineText& text, int k) {
      const int slot = slots[k - 1];
      text.integer(slot);
      text.text(" ");
      for (const DVector* table : tables) {
        text.real(table && slot <= table->size() ? (*table)[slot] : 0.0);
        text.text(" ");
      }
      text.line();
    });
  }
}

/// The version-6 number of each catalogue code.
constexpr int kVersion6Codes[kBasisCount] = {0, 1, 2, 3,  4,  5,  6,  6,  8,  9, 10,
                                             3, 6, 6, 10, 11, 12, 13, 14, 15, 16};

/// Per material a block of coefficient positions with their values, and its cells.
void write_v6_blocks(Out& out, const CompMesh& mesh, const std::vector<TransferField>& fields,
                     int materials, TimingLines& timing) {
  const Basis& basis = *mesh.basis;
  const int dimension = mesh.dimension;
  std::vector<const TransferField*> varying;
  for (const TransferField& f : fields)
    if (!f.constant && (f.coefficients || f.by_material)) varying.push_back(&f);
  for (int m = 1; m <= materials; ++m) {
    std::vector<int> cells;
    for (int c = 1; c <= mesh.cells(); ++c) {
      if (!mesh.cell_live(c)) continue;
      if (mesh.CELLMAT[c] == 0) Exec_Error("Zero material index");
      if (mesh.CELLMAT[c] == m) cells.push_back(c);
    }
    if (cells.empty()) continue;
    std::vector<int> block(mesh.coefficients() + 1, 0);
    int positions = 0;
    for (int c : cells)
      for (int j = 1; j <= basis.Ndof; ++j) {
        const int slot = mesh.cell_coefficient(c, j);
        if (slot > 0 && !block[slot]) block[slot] = -1;
      }
    for (int slot = 1; slot < static_cast<int>(block.size()); ++slot) positions += block[slot] < 0;
    if (positions == 0) continue;
    std::fill(block.begin(), block.end(), 0);
    std::fprintf(out.file(), " %d NODES\n", positions);
    int next = 0;
    for (int c : cells)
      for (int j = 1; j <= basis.Ndof; ++j) {
        const int slot = mesh.cell_coefficient(c, j);
        if (slot <= 0 || block[slot]) continue;
        block[slot] = ++next;
        const DPoint3 p = mesh.cell_point(c, mesh.dof_coords(j, c));
        for (int axis = 1; axis <= dimension; ++axis) {
          out.real(p[axis], true);
          out.text(" ");
        }
        for (const TransferField* f : varying) {
          const DVector* table = f->coefficients;
          if (f->by_material && m < static_cast<int>(f->by_material->size()))
            table = &(*f->by_material)[m];
          out.real(table && slot <= table->size() ? (*table)[slot] : 0.0, true);
          out.text(" ");
        }
        const LayoutEntry place = basis.layout[j];
        int kind = 0, id = 0;
        switch (place.kind()) {
          case EntityKind::node: {
            const int node = mesh.NODIX[c][place.number()];
            kind = mesh.NODEKIND[node];
            id = mesh.NBDID[node];
            break;
          }
          case EntityKind::side: {
            const int side = mesh.SIDIX[c][place.number()];
            kind = side ? mesh.SIDEKIND[side] : 0;
            id = side ? mesh.SBDID[side] : 0;
            break;
          }
          case EntityKind::leg: {
            const int leg = mesh.LEGIX[c][place.number()];
            kind = leg ? mesh.LEGKIND[leg] : 0;
            id = leg ? mesh.LBDID[leg] : 0;
            break;
          }
          default: break;
        }
        if (place.kind() == EntityKind::cell || place.kind() == EntityKind::none) {
          std::fprintf(out.file(), " : %d 0 0 0\n", next);
        } else {
          std::fprintf(out.file(), " : %d %d %d 0\n", next, kind, id ? id : mesh.CELLREG[c]);
        }
      }
    timing.lap("Node Data");
    std::fprintf(out.file(), " %d CELLS\n", static_cast<int>(cells.size()));
    const Basis& straight = *mesh.linear_basis;
    for (int c : cells) {
      const Basis& geometry = mesh.cell_curved(c) ? *mesh.xbasis : straight;
      out.integer(kVersion6Codes[geometry.selector]);
      for (int j = 1; j <= basis.Ndof; ++j) out.integer(block[mesh.cell_coefficient(c, j)]);
      std::fprintf(out.file(), " : %d %d %d", c, mesh.CELLREG[c], mesh.CELLMAT[c]);
      for (int k = 1; k <= mesh.corners(); ++k) out.integer(mesh.cell_side_bdid(c, k));
      out.line();
    }
    timing.lap("Cell Data");
  }
  out.text(" 0 NODES\n");
}

/// Writes through a draft that replaces `path` once it is whole, unless `path` must be written
/// where it is (see `replaceable`).
template <class Body>
TransferWrite write_whole(const std::string& path, Body body) {
  const std::string written_as = writing_name(path);
  // Only a plain file is read back, so a pipe without a reader is no place to wait on.
  FILE* file = open_output(written_as, "w");
  if (!file) return TransferWrite::not_opened;
  try {
    Out out(file);
    body(out);
  } catch (...) {
    std::fclose(file);
    finish_writing(written_as, path, false);
    throw;
  }
  const bool written = std::ferror(file) == 0;
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!closed) error = errno;
  if (finish_writing(written_as, path, written && closed)) return TransferWrite::written;
  // The rename's own reason, else the write's; a stream may fail without one.
  if (written && closed) error = errno;
  errno = error ? error : EIO;
  return TransferWrite::failed;
}

void write_variables(Out& out, const std::vector<TransferField>& fields) {
  std::fprintf(out.file(), " %d VARIABLES\n", static_cast<int>(fields.size()));
  for (const TransferField& f : fields) {
    if (f.name.find('"') != std::string::npos && f.name.find('\'') != std::string::npos)
      Fatal_Error("A transferred name holds both quote characters: " + f.name);
    out.text(" " + transfer_name(f.name));
    if (f.constant) {
      out.text(" = ");
      out.exact(*f.constant);
      out.text(" ");
    }
    out.line();
  }
}

void write_time(Out& out, const TransferHeader& header) {
  if (header.time) {
    out.text(" TIME = ");
    out.exact(*header.time);
    out.line();
  }
  if (header.deltat) {
    out.text(" DELTAT = ");
    out.exact(*header.deltat);
    out.line();
  }
}

/// A label between the quote character that it does not hold; one that holds both loses its
/// double quotes.
std::string quoted_label(std::string label) {
  if (label.find('\'') == std::string::npos) return "'" + label + "'";
  std::replace(label.begin(), label.end(), '"', '\'');
  return "\"" + label + "\"";
}

/// Exact values, ten to a record.
void exact_records(Out& out, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.text(" ");
    out.exact(values[i]);
    if (i % 10 == 9 || i + 1 == values.size()) out.line();
  }
}

void write_histories(Out& out, const TransferHistories& histories) {
  const std::size_t times = histories.times.size();
  if (times == 0 || histories.histories.empty()) return;
  std::fprintf(out.file(), " %d HISTORIES %d\n", static_cast<int>(histories.histories.size()),
               static_cast<int>(times));
  exact_records(out, histories.times);
  for (const TransferHistory& h : histories.histories) {
    std::fprintf(out.file(), " %d HISTORY %d", static_cast<int>(h.expressions.size()),
                 static_cast<int>(h.points.size()));
    for (double r : h.reals) {
      out.text(" ");
      out.exact(r);
    }
    std::fprintf(out.file(), " %d %d\n", h.state, static_cast<int>(h.abscissas.size()));
    if (!h.abscissas.empty()) {
      out.text(quoted_label(h.abscissa_name) + "\n");
      exact_records(out, h.abscissas);
    }
    for (const std::string& point : h.points) out.text(quoted_label(point) + "\n");
    const std::size_t groups = std::max<std::size_t>(h.points.size(), 1);
    for (std::size_t e = 0; e < h.expressions.size(); ++e) {
      out.text(quoted_label(h.expressions[e]) + "\n");
      for (std::size_t g = 0; g < groups; ++g) {
        // Every series has a value per time; a short one is padded with zeros.
        std::vector<double> series(times, 0.0);
        if (e < h.values.size() && g < h.values[e].size())
          std::copy_n(h.values[e][g].begin(), std::min(times, h.values[e][g].size()),
                      series.begin());
        exact_records(out, series);
      }
    }
  }
}

}  // namespace

TransferWrite write_transfer_v6(const std::string& path, const std::string& leading_comment,
                                const std::string& title, const TransferHeader& header,
                                const std::vector<TransferField>& fields, const CompMesh& mesh,
                                const domain& geometry) {
  TraceScope trace{"exporter::transfer_v6"};
  if (mesh.order() > 2)
    Fatal_Error("Version-6 transfer files hold linear and quadratic solutions only.");
  return write_whole(path, [&](Out& out) {
    out.text(leading_comment);
    std::fprintf(out.file(), " Quorvex v600 Transfer File\n%s\n", title.c_str());
    std::fprintf(out.file(), " %d DIMENSIONS\n", mesh.dimension);
    for (const std::string& name : header.coordinate_names)
      std::fprintf(out.file(), " %s\n", name.c_str());
    std::fprintf(out.file(), " %d BASIS\n", kVersion6Codes[mesh.basis->selector]);
    std::fprintf(out.file(), " %d DOF\n", mesh.basis->Ndof);
    write_time(out, header);
    write_variables(out, fields);
    TimingLines timing;
    write_domain(out, mesh, geometry, false);
    timing.lap("Domain Data");
    write_v6_blocks(out, mesh, fields, header.materials, timing);
    timing.total("Total Export");
  });
}

std::string transfer_name(const std::string& name) {
  if (plain_word(name)) return name;
  return name.find('"') == std::string::npos ? "\"" + name + "\"" : "'" + name + "'";
}

TransferWrite write_transfer(const std::string& path, const std::string& leading_comment,
                             const TransferHeader& header, const std::vector<TransferField>& fields,
                             const CompMesh& mesh, const domain& geometry,
                             const TransferHistories& histories, ServiceThreadVector* pool,
                             MeshDigits digits) {
  TraceScope trace{"exporter::transfer_export"};
  return write_whole(path, [&](Out& out) {
    FILE* file = out.file();
    out.text(leading_comment);
    const Basis& basis = *mesh.basis;
    const Basis& xbasis = *mesh.xbasis;
    std::fprintf(file, " Quorvex v700 Transfer File\n");
    std::fprintf(file, " %d DIMENSIONS\n", mesh.dimension);
    for (const std::string& name : header.coordinate_names)
      std::fprintf(file, " %s\n", name.c_str());
    std::fprintf(file, " %d BASIS %s\n", basis.selector, basis.name);
    std::fprintf(file, " %d CELLDOF\n", basis.Ndof);
    std::fprintf(file, " %d XBASIS %s\n", xbasis.selector, xbasis.name);
    std::fprintf(file, " %d MATERIALS\n", header.materials);
    std::fprintf(file, " %d NGRID\n", static_cast<int>(header.ngrid));
    std::fprintf(file, " %d FLAGS", static_cast<int>(header.flags.size()));
    for (int flag : header.flags) out.integer(flag);
    out.line();
    std::fprintf(file, " %d MESHDOF\n", mesh.coefficients());
    write_time(out, header);
    write_variables(out, fields);
    std::fprintf(file, " %d MESHCONTROLS 4 ", static_cast<int>(header.controls.size()));
    out.exact(header.zcurvature);
    out.line();
    for (const MeshControlEntry& control : header.controls) {
      for (int n : control.location) out.integer(n);
      out.text(" ");
      out.exact(control.value);
      out.line();
    }
    TimingLines timing;
    write_domain(out, mesh, geometry, true);
    timing.lap("Domain Data");
    write_mesh(out, mesh, fields, header.materials, timing, pool, digits);
    write_histories(out, histories);
    out.text("0 ENDFILE\n");
    timing.total("Total Export");
  });
}

}  // namespace quorvex
