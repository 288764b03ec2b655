#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/text_loc.h"
#include "baselib/runtime/trace.h"
#include "engine/exchange/timing_lines.h"
#include "engine/exchange/transfer_file.h"

namespace quorvex {
namespace {

struct Item {
  enum Kind { end, integer, real, word, string, mark } kind = end;
  std::string text;
  double number = 0;
  long long whole = 0;
  int line = 0, column = 0;
};

/// The items of a transfer file, with their places for the error messages.
class Scanner : public TextSource {
 public:
  Scanner(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

  std::string source_name() const override { return path_; }
  Position last_delivered() const override { return {item_.line, item_.column}; }
  std::size_t size() const { return text_.size(); }

  [[noreturn]] void fail(const std::string& message) {
    TextLoc where(this, item_.line, item_.column, item_.line, item_.column + 1);
    where.Parse_Error(
        format_text("Invalid Transfer File\n '%s':\n %s", path_.c_str(), message.c_str()));
  }

  const Item& next() {
    if (pushed_) {
      pushed_ = false;
      return item_;
    }
    skip_blanks();
    item_ = Item{.line = line_, .column = static_cast<int>(at_ - line_start_) + 1};
    if (at_ >= text_.size()) return item_;
    const char c = text_[at_];
    const auto digit = [&](std::size_t i) {
      return i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i]));
    };
    if (digit(at_) || ((c == '-' || c == '+' || c == '.') &&
                       (digit(at_ + 1) || (text_[at_ + 1] == '.' && digit(at_ + 2))))) {
      const char* start = text_.c_str() + at_;
      char* stop = nullptr;
      item_.number = std::strtod(start, &stop);
      const std::string token(start, static_cast<std::size_t>(stop - start));
      at_ += token.size();
      const bool whole = token.find_first_of(".eE") == std::string::npos;
      item_.kind = whole ? Item::integer : Item::real;
      item_.whole = whole ? std::strtoll(token.c_str(), nullptr, 10) : 0;
      item_.text = token;
      return item_;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = at_;
      while (at_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
        ++at_;
      item_.kind = Item::word;
      item_.text = text_.substr(start, at_ - start);
      return item_;
    }
    if (c == '"' || c == '\'') {
      const std::size_t close = text_.find_first_of(std::string(1, c) + "\n", at_ + 1);
      if (close == std::string::npos || text_[close] != c) fail("Bad Transfer Item");
      item_.kind = Item::string;
      item_.text = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return item_;
    }
    item_.kind = Item::mark;
    item_.text = std::string(1, c);
    ++at_;
    return item_;
  }
  void push_back() { pushed_ = true; }

  void skip_line() {
    pushed_ = false;
    const std::size_t eol = text_.find('\n', at_);
    at_ = eol == std::string::npos ? text_.size() : eol + 1;
    ++line_;
    line_start_ = at_;
  }

  int load_int() {
    const Item& item = next();
    if (item.kind == Item::integer && std::abs(item.whole) <= 0x7fffffff)
      return static_cast<int>(item.whole);
    fail("Bad Transfer Item");
  }
  /// An integer within the bounds.
  int load_index(int low, int high) {
    const int n = load_int();
    if (n < low || n > high) fail("Bad Transfer Item");
    return n;
  }
  double load_real() {
    const Item& item = next();
    if (item.kind != Item::integer && item.kind != Item::real) fail("Number expected");
    return item.number;
  }
  bool load_string(std::string& into) {
    const Item& item = next();
    if (item.kind == Item::word || item.kind == Item::string) {
      into = item.text;
      return true;
    }
    push_back();
    return false;
  }
  bool is_mark(char c) {
    const Item& item = next();
    if (item.kind == Item::mark && item.text[0] == c) return true;
    push_back();
    return false;
  }
  LVector load_plist() {
    if (!is_mark('(')) fail("Paren List expected");
    LVector list;
    for (;;) {
      const Item& item = next();
      if (item.kind == Item::integer) {
        list.push(static_cast<int>(item.whole));
        continue;
      }
      if (item.kind == Item::mark && item.text[0] == ')') return list;
      fail("Paren List expected");
    }
  }
  /// A count and an upper-cased tag word.
  int tag_line(std::string& tag) {
    const int count = load_int();
    const Item& item = next();
    if (item.kind != Item::word) fail("Bad Identifier");
    tag = upper_case(item.text);
    return count;
  }
  void expect_tag(const char* tag, int& count, const char* message) {
    std::string word;
    count = tag_line(word);
    if (word != tag) fail(message);
  }
  /// A count that the rest of the file could hold, at `bytes` a record at least.
  void check_count(int count, int bytes) {
    if (count < 0 ||
        static_cast<double>(count) * bytes > static_cast<double>(text_.size() - at_) + bytes)
      fail("Bad Transfer Item");
  }

 private:
  void skip_blanks() {
    for (;;) {
      while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
        if (text_[at_] == '\n') {
          ++line_;
          line_start_ = at_ + 1;
        }
        ++at_;
      }
      if (at_ >= text_.size()) return;
      const auto skip_to = [&](const std::string& close) {
        const std::size_t end = text_.find(close, at_);
        const std::size_t stop = end == std::string::npos ? text_.size() : end + close.size();
        for (; at_ < stop; ++at_)
          if (text_[at_] == '\n') {
            ++line_;
            line_start_ = at_ + 1;
          }
      };
      if (text_[at_] == '{') {
        skip_to("}");
      } else if (text_.compare(at_, 2, "/*") == 0) {
        skip_to("*/");
      } else if (text_[at_] == '!') {
        const std::size_t eol = text_.find('\n', at_);
        at_ = eol == std::string::npos ? text_.size() : eol;
      } else {
        return;
      }
    }
  }

  std::string path_, text_;
  std::size_t at_ = 0, line_start_ = 0;
  int line_ = 1;
  Item item_;
  bool pushed_ = false;
};

void read_domain(Scanner& in, TransferRecord& record, std::string& tag, int& count) {
  TransferDomain& d = record.domain;
  count = in.tag_line(tag);
  if (tag == "MESHCONTROLS") {
    in.check_count(count, 8);
    const int locations = in.load_index(0, 16);
    record.header.zcurvature = in.load_real();
    for (int j = 0; j < count; ++j) {
      MeshControlEntry control;
      for (int k = 0; k < locations; ++k) {
        const int n = in.load_int();
        if (k < 4) control.location[k] = n;
      }
      control.value = in.load_real();
      record.header.controls.push_back(control);
    }
    count = in.tag_line(tag);
  }
  const auto numbered = [&](int i, const char* message) {
    if (in.load_int() != i) in.fail(message);
  };
  if (tag == "JOINTS") {
    in.check_count(count, 10);
    for (int i = 1; i <= count; ++i) {
      numbered(i, "JOINT Mislabelled");
      TransferDomain::Joint j;
      j.image = in.load_int();
      j.node = in.load_int();
      j.sheet = in.load_int();
      j.live = in.load_int();
      if (record.version > 6) in.load_plist();
      record.images |= j.image != 0;
      d.joints.push_back(j);
    }
    count = in.tag_line(tag);
  }
  if (tag == "EDGES") {
    in.check_count(count, 20);
    for (int i = 1; i <= count; ++i) {
      numbered(i, "EDGE Mislabelled");
      TransferDomain::Edge e;
      for (int* item : {&e.base, &e.joint1, &e.joint2, &e.image, &e.sheet, &e.layer, &e.live,
                        &e.feature, &e.jump})
        *item = in.load_int();
      std::string name;
      while (in.load_string(name)) e.names.push_back(name);
      if (record.version > 6) in.load_plist();
      record.images |= e.image != 0 || e.jump != 0;
      d.edges.push_back(std::move(e));
    }
    count = in.tag_line(tag);
  }
  if (tag == "FACES") {
    in.check_count(count, 20);
    for (int i = 1; i <= count; ++i) {
      numbered(i, "FACE Mislabelled");
      TransferDomain::Face f;
      for (int* item :
           {&f.base, &f.below, &f.above, &f.image, &f.shape, &f.level, &f.live, &f.jump})
        *item = in.load_int();
      in.load_string(f.name);
      if (record.version > 6) in.load_plist();
      record.images |= f.image != 0 || f.jump != 0;
      d.faces.push_back(std::move(f));
    }
    count = in.tag_line(tag);
  }
  if (tag == "REGIONS") {
    in.check_count(count, 12);
    for (int i = 1; i <= count; ++i) {
      TransferDomain::Region r;
      for (int* item : {&r.tag, &r.base, &r.layer, &r.further, &r.include}) *item = in.load_int();
      in.load_string(r.name);
      if (record.version > 6) in.load_plist();
      d.regions.push_back(std::move(r));
    }
    count = in.tag_line(tag);
  }
}

void read_header(Scanner& in, TransferRecord& record) {
  std::string word;
  int count = 0;
  in.expect_tag("DIMENSIONS", count, "Expected DIMENSIONS");
  if (count < 1 || count > 3) in.fail("Bad Transfer Item");
  record.dimension = count;
  for (int k = 0; k < count; ++k) {
    if (!in.load_string(word)) in.fail("Wrong number of dimension names");
    record.header.coordinate_names.push_back(word);
  }
  in.expect_tag("BASIS", record.basis_code, "Expected BASIS");
  if (record.basis_code < 0 || record.basis_code >= kBasisCount) record.basis_code = 0;
  const Basis& basis = basis_record(record.basis_code);
  if (!in.load_string(word) || word != basis.name) in.fail("BASIS Tag mismatch");
  in.expect_tag("CELLDOF", record.cell_dofs, "Expected CELLDOF");
  if (basis.Dim != record.dimension) in.fail("Inconsistent Basis Dimension");
  if (record.cell_dofs != basis.Ndof) in.fail("Inconsistent Basis designation");
  in.expect_tag("XBASIS", record.geometry_code, "Expected XBASIS");
  if (record.geometry_code < 0 || record.geometry_code >= kBasisCount) record.geometry_code = 0;
  const Basis& xbasis = basis_record(record.geometry_code);
  if (!in.load_string(word) || word != xbasis.name || xbasis.Dim != record.dimension)
    in.fail("XBASIS Tag mismatch");
  record.mesh->set_basis(record.dimension, basis.Ord, std::min(xbasis.Ord, 2));
  in.expect_tag("MATERIALS", record.header.materials, "Expected MATERIALS");
  if (record.header.materials < 0 || record.header.materials > 100000) in.fail("Bad Transfer Item");
  int ngrid = 0;
  in.expect_tag("NGRID", ngrid, "Expected NGRID");
  record.header.ngrid = ngrid;
  count = in.tag_line(word);
  if (word == "FLAGS") {
    if (count < 0 || count > 64) in.fail("Bad Transfer Item");
    for (int k = 0; k < count; ++k) record.header.flags.push_back(in.load_int());
    count = in.tag_line(word);
  }
  if (word != "MESHDOF") in.fail("Expected MESHDOF");
  in.check_count(count, 1);
  record.slots = count;
  for (const char* name : {"TIME", "DELTAT"}) {
    if (in.load_string(word) && upper_case(word) == name && in.is_mark('=')) {
      (word == "TIME" || upper_case(word) == "TIME" ? record.header.time : record.header.deltat) =
          in.load_real();
    } else {
      in.push_back();
    }
  }
}

void read_variables(Scanner& in, TransferRecord& record) {
  int count = 0;
  in.expect_tag("VARIABLES", count, "Expected VARIABLES");
  in.check_count(count, 2);
  for (int i = 0; i < count; ++i) {
    std::string name;
    if (!in.load_string(name)) in.fail("Name Expected");
    record.names.push_back(name);
    const bool stored = in.is_mark('=');
    record.varying.push_back(!stored);
    record.stored.push_back(stored ? in.load_real() : 0.0);
    record.slot_values.emplace_back();
    if (!stored) {
      record.slot_values.back().resize(record.slots);
      record.slot_values.back().fill(0);
    }
  }
}

void read_mesh_sections(Scanner& in, TransferRecord& record, std::string tag, int count,
                        TimingLines& timing) {
  CompMesh& mesh = *record.mesh;
  const Basis& basis = *mesh.basis;
  const int d = record.dimension;
  const int slots = record.slots;
  const bool curved = mesh.geometry_order() > 1;
  std::vector<int> marker(slots + 1, 0);
  std::vector<int> jump_of(slots + 1, 0);
  int varying = 0;
  for (bool v : record.varying) varying += v;
  const int materials = record.header.materials;
  // An entity's own slots are all different: a record that names one twice has lost the other,
  // whose value the field would then take as zero.
  std::vector<int> own;
  const auto load_coefs = [&](int n, auto store) {
    own.assign(n + 1, 0);
    for (int k = 1; k <= n; ++k) {
      own[k] = in.load_index(0, slots);
      for (int j = 1; j < k; ++j)
        if (own[k] && own[j] == own[k]) in.fail("Coefficient Misnumbered");
      store(k, own[k]);
    }
  };
  while (count > 0) {
    if (tag == "NODES") {
      in.check_count(count, 6);
      mesh.resize_nodes(0);
      for (int i = 1; i <= count; ++i) {
        if (in.load_int() != i) in.fail("Node Misnumbered");
        DPoint3 p;
        for (int axis = 1; axis <= d; ++axis) p[axis] = in.load_real();
        const int node = mesh.new_node(p);
        mesh.NODEKIND[node] = static_cast<std::uint8_t>(in.load_index(0, 3));
        mesh.NBDID[node] = in.load_int();
        load_coefs(basis.Nodec, [&](int, int c) { mesh.NODECOF[node] = c; });
        in.skip_line();
      }
      timing.lap("Node Data");
    } else if (tag == "SIDES") {
      in.check_count(count, 6);
      mesh.sides_valid = true;
      mesh.side_refs_valid = in.load_int() > 0;
      const bool images = in.load_int() > 0;
      for (int i = 1; i <= count; ++i) {
        if (in.load_int() != i) in.fail("Side Misnumbered");
        const int side = mesh.new_side();
        const int flags = in.load_int();
        mesh.SIDEFLAGS[side] |= mesh_flags_of(flags, kTransferSideBits);
        mesh.SIDEKIND[side] = static_cast<std::uint8_t>(flags >> kTransferKindShift);
        mesh.SBDID[side] = in.load_int();
        if (d == 2 && curved) {
          resize_zeroed(mesh.sides(), mesh.BULGE);
          mesh.BULGE[side].x = in.load_real();
          mesh.BULGE[side].y = in.load_real();
        }
        if (mesh.side_refs_valid) mesh.SREFNODE[side] = in.load_index(0, mesh.nodes());
        if (images) mesh.sideimage[side] = in.load_index(0, count);
        load_coefs(basis.Sidec, [&](int k, int c) { mesh.SIDECOF[side][k] = c; });
        in.skip_line();
      }
      timing.lap("SIDE Data");
    } else if (tag == "LEGS") {
      in.check_count(count, 6);
      mesh.legs_valid = true;
      mesh.leg_refs_valid = in.load_int() > 0;
      for (int i = 1; i <= count; ++i) {
        if (in.load_int() != i) in.fail("Leg Misnumbered");
        const int leg = mesh.new_leg();
        const int flags = in.load_int();
        mesh.LEGFLAGS[leg] |= mesh_flags_of(flags, kTransferLegBits);
        mesh.LEGKIND[leg] = static_cast<std::uint8_t>(flags >> kTransferKindShift);
        mesh.LBDID[leg] = in.load_int();
        if (curved) {
          resize_zeroed(std::max(mesh.legs(), mesh.BULGE.size()), mesh.BULGE);
          for (int axis = 1; axis <= 3; ++axis) mesh.BULGE[leg][axis] = in.load_real();
        }
        if (mesh.leg_refs_valid) mesh.LREFNODE[leg] = in.load_index(0, mesh.nodes());
        load_coefs(basis.Legc, [&](int k, int c) { mesh.LEGCOF[leg][k] = c; });
        in.skip_line();
      }
      timing.lap("LEG Data");
    } else if (tag == "CELLS") {
      in.check_count(count, 6);
      std::vector<Row<4>> nabors;
      for (int i = 1; i <= count; ++i) {
        if (in.load_int() != i) in.fail("Cell Misnumbered");
        const int flags = in.load_int();
        Row<4> nodes, sides, nabor;
        Row<6> legs;
        for (int k = 1; k <= d + 1; ++k) {
          nodes[k] = in.load_index(0, mesh.nodes());
          if (!nodes[k]) in.fail("Illegal Zero node link");
        }
        if (d > 1)
          for (int k = 1; k <= d + 1; ++k) {
            sides[k] = in.load_index(0, mesh.sides());
            if (!sides[k]) in.fail("Illegal Zero side link");
          }
        if (d == 3)
          for (int k = 1; k <= 6; ++k) {
            legs[k] = in.load_index(0, mesh.legs());
            if (!legs[k]) in.fail("Illegal Zero leg link");
          }
        if (d > 1)
          for (int k = 1; k <= d + 1; ++k) nabor[k] = in.load_index(-count, count);
        const int region = in.load_int();
        const int material = in.load_index(0, materials);
        const int cell = mesh.new_cell(region);
        if (cell != i) in.fail("Cell Misnumbered");
        mesh.CELLREG[cell] = region;
        mesh.CELLMAT[cell] = material;
        mesh.CELLFLAGS[cell] |= CellFlag::live | mesh_flags_of(flags, kTransferCellBits);
        mesh.NODIX[cell] = nodes;
        for (int k = 1; k <= d + 1; ++k) mesh.new_nodecell(nodes[k], cell);
        if (d > 1) {
          mesh.SIDIX[cell] = sides;
          for (int k = 1; k <= d + 1; ++k) {
            const Row<2>& has = mesh.SIDECELLS[sides[k]];
            if (has[1] && has[2] && has[1] != cell && has[2] != cell) in.fail("Bad Transfer Item");
            mesh.add_sidecell(sides[k], cell);
          }
        }
        if (d == 3) {
          mesh.LEGIX[cell] = legs;
          for (int k = 1; k <= 6; ++k) mesh.add_legcell(legs[k], cell);
        }
        mesh.NABOR[cell] = nabor;
        load_coefs(basis.Cellc, [&](int k, int c) { mesh.CELLCOF[cell][k] = c; });
        in.skip_line();
      }
      timing.lap("Cell Data");
    } else if (tag == "COEFFICIENTS") {
      in.check_count(count, 2 + 2 * varying);
      const int m = in.load_index(1, std::max(materials, 1));
      // The writer lists each slot once, in ascending order: a slot out of that order is a
      // damaged record, which would leave the slot it stood for at zero.
      for (int i = 1, previous = 0; i <= count; ++i) {
        const int s = in.load_index(1, slots);
        if (s <= previous) in.fail("Coefficient Misnumbered");
        previous = s;
        std::vector<double> values(record.names.size(), 0.0);
        for (std::size_t v = 0; v < record.names.size(); ++v)
          if (record.varying[v]) values[v] = in.load_real();
        in.skip_line();
        if (marker[s] == 0 || marker[s] == m) {
          marker[s] = m;
          for (std::size_t v = 0; v < values.size(); ++v)
            if (record.varying[v]) record.slot_values[v][s] = values[v];
          continue;
        }
        // A slot that cells of several materials bring keeps one row per material.
        if (jump_of[s] == 0) {
          record.jump_slots.push_back(s);
          jump_of[s] = static_cast<int>(record.jump_slots.size());
          auto& table = record.jump_values.emplace_back(
              materials + 1, std::vector<double>(record.names.size(), 0.0));
          for (std::size_t v = 0; v < values.size(); ++v)
            if (record.varying[v]) table[marker[s]][v] = record.slot_values[v][s];
        }
        record.jump_values[jump_of[s] - 1][m] = values;
      }
    } else if (tag == "HISTORIES") {
      TransferHistories& stored = record.histories;
      const int times = in.load_index(0, 100000000);
      in.check_count(times, 2);
      in.check_count(count, 8);
      stored.times.resize(times);
      for (double& t : stored.times) t = in.load_real();
      for (int h = 1; h <= count; ++h) {
        TransferHistory history;
        std::string word;
        const int expressions = in.tag_line(word);
        if (word != "HISTORY") in.fail("Expected HISTORY");
        in.check_count(expressions, 2);
        const int points = in.load_index(0, 1000000);
        in.check_count(points, 2);
        for (double& r : history.reals) r = in.load_real();
        history.state = in.load_int();
        const int abscissas = in.load_index(0, 100000000);
        in.check_count(abscissas, 2);
        if (abscissas > 0) {
          if (!in.load_string(history.abscissa_name)) in.fail("Name Expected");
          history.abscissas.resize(abscissas);
          for (double& x : history.abscissas) x = in.load_real();
        }
        history.points.resize(points);
        for (std::string& point : history.points)
          if (!in.load_string(point)) in.fail("Name Expected");
        history.expressions.resize(expressions);
        history.values.resize(expressions);
        for (int e = 0; e < expressions; ++e) {
          if (!in.load_string(history.expressions[e])) in.fail("Name Expected");
          history.values[e].resize(std::max(points, 1));
          for (std::vector<double>& series : history.values[e]) {
            in.check_count(times, 2);
            series.resize(times);
            for (double& v : series) v = in.load_real();
          }
        }
        stored.histories.push_back(std::move(history));
      }
    } else {
      // Only the end record and its like end the file: a section of another name would be lost,
      // as would the rest of a cut file.
      if (count > 0) in.fail("Bad Identifier");
      return;
    }
    count = in.tag_line(tag);
  }
  // The writer leaves out a section with nothing in it, so a section counted nought or less has
  // lost its records; read as the end of the file, its values would be taken as zero.
  for (const char* section : {"NODES", "SIDES", "LEGS", "CELLS", "COEFFICIENTS", "HISTORIES"})
    if (tag == section) in.fail("Bad Transfer Item");
}

/// The catalogue code of a version-6 basis number; -1 for a cubic one, 0 for none.
int basis_of_version6(int code) {
  switch (code) {
    case 1: return static_cast<int>(BasisId::line2);
    case 2: return static_cast<int>(BasisId::line3);
    case 4: return static_cast<int>(BasisId::tri3);
    case 5: return static_cast<int>(BasisId::tri6);
    case 8: return static_cast<int>(BasisId::tet4);
    case 9: return static_cast<int>(BasisId::tet10);
    case 3:
    case 6:
    case 10: return -1;
    default: return 0;
  }
}

void read_header_v6(Scanner& in, TransferRecord& record) {
  std::string word;
  int count = 0;
  in.expect_tag("DIMENSIONS", count, "Expected DIMENSIONS");
  if (count < 1 || count > 3) in.fail("Bad Transfer Item");
  record.dimension = count;
  for (int k = 0; k < count; ++k) {
    if (!in.load_string(word)) in.fail("Wrong number of dimension names");
    record.header.coordinate_names.push_back(word);
  }
  int code = 0;
  in.expect_tag("BASIS", code, "Expected BASIS");
  const int selector = basis_of_version6(code);
  if (selector < 0) Exec_Error("Can't import cubic model from version 6");
  record.basis_code = selector;
  const Basis& basis = basis_record(selector);
  if (basis.Dim != record.dimension) in.fail("Inconsistent Basis Dimension");
  in.expect_tag("DOF", record.cell_dofs, "Expected DOF");
  if (record.cell_dofs != basis.Ndof) in.fail("Inconsistent Basis designation");
  for (const char* name : {"TIME", "DELTAT"}) {
    if (in.load_string(word) && upper_case(word) == name && in.is_mark('=')) {
      (upper_case(word) == "TIME" ? record.header.time : record.header.deltat) = in.load_real();
    } else {
      in.push_back();
    }
  }
}

/// The blocks of a version-6 file, and the mesh rebuilt from them.
void read_blocks_v6(Scanner& in, TransferRecord& record, std::string tag, int count,
                    TimingLines& timing) {
  const Basis& basis = basis_record(record.basis_code);
  const int d = record.dimension;
  struct Position {
    DPoint3 at;
    int block = 0, kind = 0, id = 0;
    std::vector<double> values;
  };
  struct Cell {
    int code = 0, region = 0, material = 0;
    std::vector<int> positions;
    std::vector<int> side_ids;
  };
  std::vector<Position> positions(1);
  std::vector<Cell> cells;
  int block = 0;
  while (count > 0) {
    if (tag != "NODES") in.fail("Bad Transfer Item");
    in.check_count(count, 6);
    ++block;
    const int offset = static_cast<int>(positions.size()) - 1;
    for (int i = 1; i <= count; ++i) {
      Position p;
      p.block = block;
      for (int axis = 1; axis <= d; ++axis) p.at[axis] = in.load_real();
      for (std::size_t v = 0; v < record.names.size(); ++v)
        p.values.push_back(record.varying[v] ? in.load_real() : record.stored[v]);
      if (!in.is_mark(':')) in.fail("No Mesh Data in Transfer File");
      in.load_int();
      p.kind = in.load_index(0, 3);
      p.id = in.load_int();
      in.skip_line();
      positions.push_back(std::move(p));
    }
    timing.lap("Node Data");
    int cell_count = 0;
    in.expect_tag("CELLS", cell_count, "CELLS Expected");
    in.check_count(cell_count, 6);
    for (int i = 1; i <= cell_count; ++i) {
      Cell c;
      c.code = in.load_int();
      for (int k = 1; k <= basis.Ndof; ++k) c.positions.push_back(offset + in.load_index(1, count));
      if (!in.is_mark(':')) in.fail("No Mesh Data in Mesh Transfer File");
      in.load_int();
      c.region = in.load_int();
      c.material = in.load_index(1, 100000);
      for (int k = 1; k <= d + 1; ++k) c.side_ids.push_back(in.load_int());
      in.skip_line();
      cells.push_back(std::move(c));
    }
    timing.lap("Cell Data");
    count = in.tag_line(tag);
  }

  CompMesh& mesh = *record.mesh;
  int highest = 0;
  for (const Cell& c : cells) highest = std::max(highest, c.code);
  const int geometry = basis_of_version6(highest);
  const bool curved = d > 1 && geometry > 0 && basis_record(geometry).Ord > 1;
  mesh.set_basis(d, basis.Ord, curved ? 2 : 1);
  mesh.sides_valid = d > 1;
  mesh.legs_valid = d == 3;
  const int total = static_cast<int>(positions.size()) - 1;
  std::vector<int> category(total + 1, 0), entity(total + 1, 0);
  std::vector<DPoint3> middle;  // per side or leg: its mid-point
  for (const Cell& c : cells) {
    const int cell = mesh.new_cell(c.region);
    mesh.CELLREG[cell] = c.region;
    mesh.CELLMAT[cell] = c.material;
    record.header.materials = std::max(record.header.materials, c.material);
    mesh.CELLFLAGS[cell] |= CellFlag::live;
    for (int id : c.side_ids)
      if (id) mesh.CELLFLAGS[cell] |= CellFlag::boundary;
    for (int k = 1; k <= basis.Ndof; ++k) {
      const LayoutEntry place = basis.layout[k];
      const int t = c.positions[k - 1];
      const Position& p = positions[t];
      const int kind = static_cast<int>(place.kind());
      if (category[t] && category[t] != kind) in.fail("Conflicting Coefficient Category");
      const bool fresh = category[t] == 0;
      category[t] = kind;
      switch (place.kind()) {
        case EntityKind::node: {
          if (fresh) {
            entity[t] = mesh.new_node(p.at);
            mesh.NODEKIND[entity[t]] = static_cast<std::uint8_t>(p.kind);
            mesh.NBDID[entity[t]] = p.id;
            mesh.NODECOF[entity[t]] = t;
          }
          mesh.NODIX[cell][place.number()] = entity[t];
          mesh.new_nodecell(entity[t], cell);
          break;
        }
        case EntityKind::side: {
          if (fresh) {
            entity[t] = mesh.new_side();
            mesh.SIDEKIND[entity[t]] = static_cast<std::uint8_t>(p.kind);
            if (p.kind) mesh.SBDID[entity[t]] = p.id;
            if (static_cast<int>(middle.size()) <= entity[t]) middle.resize(entity[t] + 1);
            middle[entity[t]] = p.at;
          }
          mesh.SIDECOF[entity[t]][place.slot()] = t;
          mesh.SIDIX[cell][place.number()] = entity[t];
          mesh.add_sidecell(entity[t], cell);
          break;
        }
        case EntityKind::leg: {
          if (fresh) {
            entity[t] = mesh.new_leg();
            mesh.LEGKIND[entity[t]] = static_cast<std::uint8_t>(p.kind);
            if (p.kind) mesh.LBDID[entity[t]] = p.id;
          }
          mesh.LEGCOF[entity[t]][place.slot()] = t;
          mesh.LEGIX[cell][place.number()] = entity[t];
          mesh.add_legcell(entity[t], cell);
          break;
        }
        default: mesh.CELLCOF[cell][place.slot() ? place.slot() : 1] = t; break;
      }
    }
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= d + 1; ++k)
      if (!mesh.NODIX[cell][k]) in.fail("Illegal Zero node link");
  mesh.resolve_nabors();
  // Sides that carry no coefficient, shared with the neighbour across them.
  if (d > 1) {
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      for (int k = 1; k <= d + 1; ++k) {
        if (mesh.SIDIX[cell][k]) continue;
        const int nabor = mesh.NABOR[cell][k];
        int side = 0;
        if (nabor > 0 && nabor < cell) side = mesh.SIDIX[nabor][mesh.facing_side(cell, k)];
        if (!side) {
          side = mesh.new_side();
          mesh.SBDID[side] = cells[cell - 1].side_ids[k - 1];
          if (mesh.SBDID[side] > 0 && d == 3) mesh.SIDEKIND[side] = 3;
        }
        mesh.SIDIX[cell][k] = side;
        mesh.add_sidecell(side, cell);
      }
  }
  // Curved sides bulge through their mid-points.
  if (curved && d == 2) {
    resize_zeroed(mesh.sides(), mesh.BULGE);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      for (int k = 1; k <= 3; ++k) {
        const int side = mesh.SIDIX[cell][k];
        if (side >= static_cast<int>(middle.size())) continue;
        const auto [a, b] = mesh.side_nodes2(cell, k);
        const DPoint3 chord = mesh.POS[b] - mesh.POS[a];
        const DPoint3 bulge = middle[side] - (mesh.POS[a] + mesh.POS[b]) * 0.5;
        if (std::hypot(bulge.x, bulge.y) > 1e-6 * std::hypot(chord.x, chord.y)) {
          mesh.BULGE[side] = bulge;
          mesh.SIDEFLAGS[side] |= SideFlag::curved;
          mesh.CELLFLAGS[cell] |= CellFlag::curved;
        }
      }
    }
  }
  // The blocks meet where their nodes lie at one place: their cells become neighbours across
  // an image pair of sides, each keeping its own values.
  if (block > 1 && d > 1) {
    std::map<std::array<long long, 3>, int> places;
    double size = 0;
    for (int n = 1; n <= mesh.nodes(); ++n)
      for (int axis = 1; axis <= 3; ++axis) size = std::max(size, std::abs(mesh.POS[n][axis]));
    const double grain = std::max(size, 1.0) * 1e-9;
    std::vector<int> place_of(mesh.nodes() + 1, 0);
    for (int n = 1; n <= mesh.nodes(); ++n) {
      const DPoint3& p = mesh.POS[n];
      const std::array<long long, 3> key{std::llround(p.x / grain), std::llround(p.y / grain),
                                         std::llround(p.z / grain)};
      place_of[n] = places.emplace(key, static_cast<int>(places.size()) + 1).first->second;
    }
    std::map<std::array<int, 3>, std::pair<int, int>> faces;
    resize_zeroed(mesh.sides(), mesh.sideimage);
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      for (int k = 1; k <= d + 1; ++k) {
        if (mesh.NABOR[cell][k] != 0) continue;
        const Row<3> nodes = mesh.side_nodes(cell, k);
        std::array<int, 3> key{};
        for (int j = 0; j < d; ++j) key[j] = place_of[nodes.items[j]];
        std::sort(key.begin(), key.begin() + d);
        const auto [found, fresh] = faces.emplace(key, std::pair{cell, k});
        if (fresh) continue;
        const auto [other, other_k] = found->second;
        mesh.NABOR[cell][k] = -other;
        mesh.NABOR[other][other_k] = -cell;
        const int a = mesh.SIDIX[cell][k], b = mesh.SIDIX[other][other_k];
        if (a && b && a != b) {
          mesh.sideimage[a] = b;
          mesh.sideimage[b] = a;
          record.images = true;
        }
      }
  }
  if (mesh.dimension == 2 && mesh.order() > 2) {
    mesh.side_refs_valid = true;
    mesh.supply_references();
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell) mesh.refresh_cell_flags(cell);
  mesh.adopt_numbering();
  timing.lap("Build Mesh");
  record.slots = total;
  for (std::size_t v = 0; v < record.names.size(); ++v) {
    if (!record.varying[v]) continue;
    DVector& values = record.slot_values[v];
    values.resize(total);
    for (int t = 1; t <= total; ++t) values[t] = positions[t].values[v];
    mesh.convert_to_power_basis(0, values);
  }
  timing.lap("Convert to Power Basis");
}

}  // namespace

double TransferRecord::slot_value(int i, int slot, int material) const {
  for (std::size_t j = 0; j < jump_slots.size(); ++j)
    if (jump_slots[j] == slot && material >= 0 &&
        material < static_cast<int>(jump_values[j].size()))
      return jump_values[j][material][i];
  return slot_values[i][slot];
}

bool read_transfer(const std::string& path, TransferRecord& record) {
  TraceScope trace{"transfer7::load_transfer"};
  if (!platform::is_plain_file(path)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  Scanner in(path, text.str());
  record = TransferRecord();
  record.file_name = path;

  std::string word;
  if (!in.load_string(word) || word != "Quorvex") in.fail("");
  const Item& version = in.next();
  if (version.kind != Item::word || version.text.size() < 2 || version.text[0] != 'v') in.fail("");
  if (version.text[1] <= '4') in.fail("Old file format no longer supported");
  if (version.text[1] < '5' || version.text[1] > '7') in.fail("");
  record.version = version.text[1] - '0';
  in.skip_line();
  std::string tag;
  int count = 0;
  TimingLines timing;
  if (record.version < 7) {
    in.skip_line();  // the title
    read_header_v6(in, record);
    read_variables(in, record);
    read_domain(in, record, tag, count);
    timing.lap("Read Domain");
    read_blocks_v6(in, record, tag, count, timing);
  } else {
    read_header(in, record);
    read_variables(in, record);
    read_domain(in, record, tag, count);
    timing.lap("Read Domain");
    read_mesh_sections(in, record, tag, count, timing);
  }
  CompMesh& mesh = *record.mesh;
  mesh.images_on = record.images;
  mesh.adopt_numbering();
  // Whether the cells, sides and legs link up is as much the file's as its numbers are: a damaged
  // file is reported as such, not as an internal error.
  if (const std::optional<std::string> fault = mesh.mesh_fault(kCheckAll)) in.fail(*fault);
  timing.total("Total Transfer");
  return true;
}

}  // namespace quorvex
