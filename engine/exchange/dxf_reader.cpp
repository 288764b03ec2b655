#include "engine/exchange/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "baselib/geometry/segments.h"
#include "baselib/geometry/special_functions.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180 / kPi;

/// The group codes that the reader takes up. A code means what its entity makes of it.
namespace group {
enum : int {
  start = 0,  ///< of a section, table, entry or entity, named by its text
  text = 1,
  name = 2,
  text_piece = 3,
  layer = 8,
  point = 10,         ///< its x; y and z follow at `next_axis` and twice that above
  second_point = 11,  ///< a line's end, an ellipse's major axis
  size = 40,          ///< a text's height
  radius = 40,
  axis_ratio = 40,  ///< of an ellipse
  start_parameter = 41,
  bulge = 42,  ///< of a polyline's vertex
  end_parameter = 42,
  start_angle = 50,
  end_angle = 51,
  flags = 70,  ///< a polyline's (`closed`), a table's entry count
  vertex_count = 90,
  next_axis = 10,
};
inline constexpr int closed = 1;
}  // namespace group

enum class ValueClass { text, real, integer, integer_as_real };

ValueClass value_class(int code) {
  const auto in = [code](int a, int b) { return code >= a && code <= b; };
  if (in(10, 59) || in(140, 149) || in(210, 239) || in(1010, 1059)) return ValueClass::real;
  if (in(60, 79) || in(90, 99) || in(170, 179) || in(1060, 1079)) return ValueClass::integer;
  if (in(280, 289) || in(370, 389) || in(400, 409)) return ValueClass::integer_as_real;
  return ValueClass::text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

double distance(const DPoint3& a, const DPoint3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

/// The first word of a text, in capitals: after leading blanks, up to a blank or "(".
std::string first_word(const std::string& text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  const auto stop = text.find_first_of(" (", start);
  return upper_case(text.substr(start, stop == std::string::npos ? stop : stop - start));
}

}  // namespace

ReadDXF::ReadDXF(FrontEnd* user) : user_(user ? *user : front_end()) {}

void ReadDXF::dxf_err(const std::string& message, int line) {
  user_.warningdlg("DXF ERROR",
                   format_text("%s\nat line %d", message.c_str(), line ? line : line_number_));
  error_ = true;
}

int ReadDXF::next_item() {
  if (pushed_) {
    pushed_ = false;
    return code_;
  }
  if (error_ || !in_ || in_->is_eof()) return code_ = end_of_file;
  BString line;
  in_->getline(line);
  if (in_->is_eof() && line.empty()) return code_ = end_of_file;
  ++line_number_;
  const std::string code_text = trimmed(line.str());
  char* stop = nullptr;
  const long code = std::strtol(code_text.c_str(), &stop, 10);
  if (code_text.empty() || *stop != 0 || code < 0 || code > 32767) {
    dxf_err("Illegal Group ID");
    return code_ = end_of_file;
  }
  code_ = static_cast<int>(code);
  BString value;
  in_->getline(value);
  ++line_number_;
  switch (value_class(code_)) {
    case ValueClass::real:
      real_value_ = std::strtod(value.c_str(), nullptr);
      // No drawing holds an infinite or undefined coordinate; the script would hold "nan".
      if (!std::isfinite(real_value_)) {
        dxf_err("Invalid number");
        return code_ = end_of_file;
      }
      break;
    case ValueClass::integer:
      int_value_ = static_cast<std::int16_t>(std::strtol(value.c_str(), nullptr, 10));
      break;
    case ValueClass::integer_as_real:
      real_value_ = static_cast<std::int16_t>(std::strtol(value.c_str(), nullptr, 10));
      break;
    case ValueClass::text:
      text_value_ = value.str();
      while (!text_value_.empty() && text_value_.back() == '\r') text_value_.pop_back();
      if (is_zero("EOF")) at_eof_group_ = true;
      break;
  }
  return code_;
}

bool ReadDXF::is_zero(const char* text) const {
  return code_ == group::start && trimmed(text_value_) == text;
}

void ReadDXF::sizer(const DPoint3& p) {
  const DPoint3 low{std::min(low_.x, p.x), std::min(low_.y, p.y), low_.z};
  const DPoint3 high{std::max(high_.x, p.x), std::max(high_.y, p.y), high_.z};
  // A drawing wider than a double measures has no merge distance, and its script none either.
  if (!std::isfinite(high.x - low.x) || !std::isfinite(high.y - low.y)) {
    if (!error_) dxf_err("Invalid number");
    return;
  }
  low_ = low;
  high_ = high;
  x_extent_ = std::max(x_extent_, high_.x - low_.x);
  y_extent_ = std::max(y_extent_, high_.y - low_.y);
  extent_ = std::max(x_extent_, y_extent_);
  merge_distance_ = 1e-4 * extent_;
}

DPoint3 ReadDXF::get_xyz(bool measure) {
  const int code = code_;
  DPoint3 p{real_value_, 0, 0};
  if (next_item() != code + group::next_axis) {
    if (!error_) dxf_err("Invalid Y-coord code");
    return p;
  }
  p.y = real_value_;
  if (next_item() == code + 2 * group::next_axis) {
    p.z = real_value_;
  } else {
    push_back();
  }
  if (measure) sizer(p);
  return p;
}

int ReadDXF::lookup_layer(const std::string& name) const {
  if (!name.empty() && name[0] == '0') return 0;
  const auto found = std::find(layer_names_.begin(), layer_names_.end(), name);
  return found == layer_names_.end() ? -1 : static_cast<int>(found - layer_names_.begin());
}

int ReadDXF::entity_layer(const std::string& name) {
  const int found = lookup_layer(name);
  if (found >= 0 || layer_table_) return found;
  if (layer_names_.empty()) layer_names_.push_back("0");
  layer_names_.push_back(name);
  return static_cast<int>(layer_names_.size()) - 1;
}

// ---- structure ----

int ReadDXF::section_head() {
  for (;;) {
    const int code = next_item();
    if (code == end_of_file || is_zero("EOF")) return 0;
    if (is_zero("ENDSEC")) in_section_ = false;
    if (is_zero("SECTION")) {
      in_section_ = true;
      const int head = next_item();
      return head == end_of_file ? 0 : head;
    }
  }
}

void ReadDXF::read_drawing(bfilio& input) {
  TraceScope trace{"ReadDXF::read_drawing"};
  in_ = &input;
  while (!error_) {
    const int head = section_head();
    if (head == 0 && code_ != group::start) break;
    if (head != group::name) {
      if (code_ == end_of_file || (code_ == group::start && is_zero("EOF"))) break;
      print_to(default_output(), "BAD SECTION HEAD (%d)%s\n", code_, text_value_.c_str());
      dxf_err("Illegal Group ID");
      break;
    }
    const std::string name = trimmed(text_value_);
    if (name == "TABLES") read_tables();
    if (name == "ENTITIES") read_entities();
  }
  // A writer stopped part way leaves a section open: what it had still to write is lost, and a
  // script made of the rest would lack regions or their boundaries without a word.
  if (!error_ && in_section_ && !at_eof_group_)
    dxf_err("The drawing ends inside a section: the file is cut short");
  in_ = nullptr;
}

void ReadDXF::read_tables() {
  while (!error_) {
    const int code = next_item();
    if (is_zero("ENDSEC")) in_section_ = false;
    if (code == end_of_file || is_zero("ENDSEC")) return;
    if (!is_zero("TABLE")) continue;
    if (next_item() == group::name && trimmed(text_value_) == "LAYER") read_layer_table();
  }
}

// The table's own group 70 announces the count; the names are kept however many there are.
void ReadDXF::read_layer_table() {
  layer_table_ = true;
  bool in_entry = false;
  while (!error_) {
    const int code = next_item();
    if (code == end_of_file) return;
    if (code == group::start) {
      if (is_zero("ENDTAB")) return;
      if (is_zero("ENDSEC")) return push_back();
      in_entry = true;
      continue;
    }
    if (code == group::flags && !in_entry && int_value_ > 0) layer_names_.reserve(int_value_);
    if (code == group::name && in_entry) {
      const std::string name = trimmed(text_value_);
      if (name.size() > 1 && name.starts_with("0_")) continue;
      layer_names_.push_back(name);
    }
  }
}

void ReadDXF::read_entities() {
  while (!error_) {
    const int code = next_item();
    if (is_zero("ENDSEC")) in_section_ = false;
    if (code == end_of_file || is_zero("ENDSEC")) return;
    if (code != group::start) continue;
    entity_line_ = line_number_;
    const std::string entity = trimmed(text_value_);
    if (entity == "TEXT")
      read_text(false);
    else if (entity == "MTEXT")
      read_text(true);
    else if (entity == "LINE")
      read_line();
    else if (entity == "POLYLINE")
      read_polyline();
    else if (entity == "LWPOLYLINE")
      read_lwpolyline();
    else if (entity == "ARC")
      read_arc(false);
    else if (entity == "CIRCLE")
      read_arc(true);
    else if (entity == "ELLIPSE")
      read_ellipse();
  }
}

// Every entity reader takes its entity's groups up to the next code 0, whatever their codes, and
// leaves that group to the entity loop.

void ReadDXF::read_text(bool multi) {
  DxfText text;
  std::string layer = "0";
  std::vector<std::string> pieces;  // groups 3 in order, then group 1
  std::string last;
  while (next_item() > group::start && !error_) {
    switch (code_) {
      case group::text: last = text_value_; break;
      case group::text_piece: pieces.push_back(text_value_); break;
      case group::layer: layer = trimmed(text_value_); break;
      case group::point: text.at = get_xyz(); break;
      case group::size: text.height = real_value_; break;
      default: break;
    }
  }
  if (code_ == group::start) push_back();
  text.layer = entity_layer(layer);
  if (!multi) {
    text.text = last;
    return put_text(std::move(text));
  }
  pieces.push_back(last);
  std::string all;
  for (const auto& piece : pieces) all += piece;
  std::string line;
  const auto store = [&] {
    DxfText one = text;
    one.text = line;
    put_text(std::move(one));
    text.at.y -= 1e-6 * y_extent_;
    line.clear();
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\\' || i + 1 == all.size()) {
      line += all[i];
      continue;
    }
    ++i;
    if (all[i] == 'P') {
      store();
    } else {
      line += all[i];
    }
  }
  store();
}

void ReadDXF::read_line() {
  DPoint3 start, end;
  std::string layer = "0";
  while (next_item() > group::start && !error_) {
    if (code_ == group::layer)
      layer = trimmed(text_value_);
    else if (code_ == group::point)
      start = get_xyz();
    else if (code_ == group::second_point)
      end = get_xyz();
  }
  if (code_ == group::start) push_back();
  if (!error_) put_line(start, end, entity_layer(layer), 0);
}

void ReadDXF::read_polyline() {
  std::string layer = "0";
  bool closed = false;
  while (next_item() > group::start && !error_) {
    if (code_ == group::layer)
      layer = trimmed(text_value_);
    else if (code_ == group::flags)
      closed = (int_value_ & group::closed) != 0;
  }
  std::vector<DPoint3> points;
  std::vector<double> bulges;
  while (code_ == group::start && is_zero("VERTEX") && !error_) {
    DPoint3 p;
    double bulge = 0;
    while (next_item() > group::start && !error_) {
      if (code_ == group::point)
        p = get_xyz();
      else if (code_ == group::bulge)
        bulge = real_value_;
    }
    points.push_back(p);
    bulges.push_back(bulge);
  }
  if (code_ == group::start) push_back();
  if (!error_) put_polyline(layer, points, bulges, closed, false);
}

void ReadDXF::read_lwpolyline() {
  std::string layer = "0";
  bool closed = false;
  int count = 0;
  std::vector<DPoint3> points;
  std::vector<double> bulges;
  while (next_item() > group::start && !error_) {
    if (code_ == group::layer)
      layer = trimmed(text_value_);
    else if (code_ == group::flags)
      closed = (int_value_ & group::closed) != 0;
    else if (code_ == group::vertex_count)
      count = int_value_;
    else if (code_ == group::point) {
      const DPoint3 p = get_xyz();
      if (static_cast<int>(points.size()) < count) {
        points.push_back(p);
        bulges.push_back(0);
      }
    } else if (code_ == group::bulge && !bulges.empty())
      bulges.back() = real_value_;
  }
  if (code_ == group::start) push_back();
  if (!error_) put_polyline(layer, points, bulges, closed, true);
}

void ReadDXF::put_polyline(const std::string& layer, const std::vector<DPoint3>& points,
                           const std::vector<double>& bulges, bool closed, bool clear_closing) {
  if (points.size() < 2) return;
  const int index = entity_layer(layer);
  int first = 0, prev = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    prev = put_bulge(points[k - 1], points[k], index, prev, bulges[k - 1]);
    if (first == 0) first = prev;
  }
  if (closed) {
    prev = put_bulge(points.back(), points.front(), index, prev, bulges.back());
    if (prev > 0) segments_[prev - 1].is_closing = true;
  }
  join_at_start(first, clear_closing);
}

void ReadDXF::read_arc(bool circle) {
  std::string layer = "0";
  DPoint3 centre;
  double radius = 0, a1 = 0, a2 = 360;
  while (next_item() > group::start && !error_) {
    if (code_ == group::layer)
      layer = trimmed(text_value_);
    else if (code_ == group::point)
      centre = get_xyz(false);
    else if (code_ == group::radius)
      radius = real_value_;
    else if (code_ == group::start_angle && !circle)
      a1 = real_value_;
    else if (code_ == group::end_angle && !circle)
      a2 = real_value_;
  }
  if (code_ == group::start) push_back();
  if (error_) return;
  const DPoint3 start{centre.x + radius * std::cos(a1 / kDegrees),
                      centre.y + radius * std::sin(a1 / kDegrees), 0};
  const DPoint3 end{centre.x + radius * std::cos(a2 / kDegrees),
                    centre.y + radius * std::sin(a2 / kDegrees), 0};
  double sweep = a2 - a1;
  if (sweep < 0) sweep += 360;
  const int k = put_arc(start, end, centre, entity_layer(layer), 0, radius, sweep, 1);
  if (k > 0) segments_[k - 1].by_angle = true;
}

void ReadDXF::read_ellipse() {
  std::string layer = "0";
  DPoint3 centre, axis;
  double ratio = 1, t1 = 0, t2 = 2 * kPi;
  while (next_item() > group::start && !error_) {
    if (code_ == group::layer)
      layer = trimmed(text_value_);
    else if (code_ == group::point)
      centre = get_xyz(false);
    else if (code_ == group::second_point)
      axis = get_xyz(false);
    else if (code_ == group::axis_ratio)
      ratio = real_value_;
    else if (code_ == group::start_parameter)
      t1 = real_value_;
    else if (code_ == group::end_parameter)
      t2 = real_value_;
  }
  if (code_ == group::start) push_back();
  if (error_) return;
  if (t2 < t1) t2 += 2 * kPi;
  const double length = std::hypot(axis.x, axis.y, axis.z);
  const double direction = std::atan2(axis.y, axis.x);
  // More pieces than the store holds end in its overflow; the count must not overflow first,
  // nor below when the start lies turns beyond the end.
  const double pieces = (t2 - t1 + 0.9999 * kPi / 2) / (kPi / 2);
  const int n = pieces < 1              ? 1
                : pieces > kMaxSegments ? kMaxSegments + 1
                                        : static_cast<int>(pieces);
  const auto at = [&](double t) {
    const double u = length * std::cos(t), v = ratio * length * std::sin(t);
    return DPoint3{centre.x + u * std::cos(direction) - v * std::sin(direction),
                   centre.y + u * std::sin(direction) + v * std::cos(direction), centre.z};
  };
  const int index = entity_layer(layer);
  int first = 0, prev = 0;
  for (int k = 1; k <= n; ++k) {
    const double from = t1 + (k - 1) * (t2 - t1) / n, to = t1 + k * (t2 - t1) / n;
    prev = put_arc(at(from), at(to), centre, index, prev, length, direction * kDegrees, ratio);
    if (prev <= 0) return;
    if (first == 0) first = prev;
    segments_[prev - 1].group = first;
  }
  join_at_start(first, false);
}

void ReadDXF::join_at_start(int first, bool clear_closing) {
  if (first <= 0) return;
  DxfSegment& head = segments_[first - 1];
  for (int k = 1; k < first; ++k) {
    DxfSegment& s = segments_[k - 1];
    if (s.layer != head.layer || s.next != 0) continue;
    if (distance(s.end, head.start) >= merge_distance_) continue;
    s.next = first;
    head.prev = k;
    if (clear_closing) s.is_closing = false;
  }
}

// ---- stores ----

void ReadDXF::put_text(DxfText text) {
  if (static_cast<int>(texts_.size()) >= kMaxTexts)
    throw RTException("DXF conversion buffer overflow", stop_exec);
  const std::string word = first_word(text.text);
  text.is_bc = word == "VALUE" || word == "NATURAL" || word == "LOAD";
  text.is_point = word == "POINT";
  // Sorted by y, top first; equal heights keep their order.
  const auto place = std::upper_bound(texts_.begin(), texts_.end(), text.at.y,
                                      [](double y, const DxfText& t) { return y > t.at.y; });
  texts_.insert(place, std::move(text));
}

int ReadDXF::add_segment(DxfSegment s, int prev) {
  if (error_) return 0;
  // Finite numbers can still make an arc's centre or end overflow; the script would hold "inf".
  for (const double x : {s.start.x, s.start.y, s.end.x, s.end.y, s.centre.x, s.centre.y, s.radius,
                         s.angle, s.ratio}) {
    if (!std::isfinite(x)) {
      dxf_err("Invalid number", entity_line_);
      return 0;
    }
  }
  if (static_cast<int>(segments_.size()) >= kMaxSegments) {
    dxf_err("DXF Line buffer overflow!");
    return 0;
  }
  s.prev = prev;
  segments_.push_back(s);
  const int index = static_cast<int>(segments_.size());
  if (prev > 0) segments_[prev - 1].next = index;
  if (s.layer == 0) ++layer0_segments_;
  if (s.layer >= 0) {
    if (static_cast<int>(layer_used_.size()) <= s.layer) layer_used_.resize(s.layer + 1);
    layer_used_[s.layer] = true;
  }
  return index;
}

int ReadDXF::put_line(const DPoint3& start, const DPoint3& end, int layer, int prev) {
  sizer(start);
  sizer(end);
  return add_segment({.start = start, .end = end, .layer = layer}, prev);
}

int ReadDXF::put_arc(const DPoint3& start, const DPoint3& end, const DPoint3& centre, int layer,
                     int prev, double radius, double angle, double ratio) {
  DxfSegment s{.start = start,
               .end = end,
               .centre = centre,
               .radius = radius,
               .angle = angle,
               .ratio = ratio,
               .kind = ratio == 1 ? DxfKind::arc : DxfKind::ellipse,
               .layer = layer};
  return add_segment(s, prev);
}

// A bulge b is tan(sweep / 4), negative for a clockwise arc. The sweep is kept so that arcs of
// half a turn and more keep their side.
int ReadDXF::put_bulge(const DPoint3& start, const DPoint3& end, int layer, int prev,
                       double bulge) {
  if (bulge == 0) return put_line(start, end, layer, prev);
  const double s = (1 - bulge * bulge) / (4 * bulge);
  const DPoint3 centre{(start.x + end.x) / 2 + (start.y - end.y) * s,
                       (start.y + end.y) / 2 + (end.x - start.x) * s, start.z};
  const double radius = std::hypot(start.x - centre.x, start.y - centre.y);
  const int k =
      put_arc(start, end, centre, layer, prev, radius, 4 * std::atan(bulge) * kDegrees, 1);
  if (k > 0) segments_[k - 1].by_angle = std::abs(bulge) > 0.99;
  return k;
}

// ---- distances and paths ----

double ReadDXF::how_far(const DPoint3& point, const DxfSegment& s) const {
  if (s.kind == DxfKind::line) return segment_distance(point, s.start, s.end);
  const double a_start = direction_angle(s.centre.x, s.centre.y, s.start.x, s.start.y);
  const double a_point = direction_angle(s.centre.x, s.centre.y, point.x, point.y);
  bool within;
  if (s.kind == DxfKind::arc) {
    // The signed sweep decides: a full circle has equal ends.
    const double sweep = std::abs(s.angle) / kDegrees;
    double g = s.angle >= 0 ? a_point - a_start : a_start - a_point;
    if (g < 0) g += 2 * kPi;
    within = g > 0 && g < sweep;
  } else {
    double e = direction_angle(s.centre.x, s.centre.y, s.end.x, s.end.y) - a_start;
    double g = a_point - a_start;
    if (e <= 0) e += 2 * kPi;
    if (g < 0) g += 2 * kPi;
    within = g > 0 && g < e;
  }
  if (!within) return std::min(distance(point, s.start), distance(point, s.end));
  // The point in the frame of the axes, major axis first.
  const double turn = s.kind == DxfKind::ellipse ? s.angle / kDegrees : 0;
  const double dx = point.x - s.centre.x, dy = point.y - s.centre.y;
  const double m = dx * std::cos(turn) + dy * std::sin(turn);
  const double l = -dx * std::sin(turn) + dy * std::cos(turn);
  const double c = std::hypot(m, l);
  const double h = s.radius, k = s.ratio * h;
  const double b = std::sqrt(h * h * l * l + k * k * m * m);
  if (b == 0) return h;
  return std::abs((1 - h * k / b) * c);
}

void ReadDXF::assign_bcs() {
  for (int pass = 1; pass <= 100; ++pass) {
    bool open = false;
    for (DxfText& text : texts_) {
      if (!(text.is_bc || text.is_point) || text.segment != 0 || text.height <= 0) continue;
      open = true;
      for (int k = 1; k <= static_cast<int>(segments_.size()); ++k) {
        const DxfSegment& s = segments_[k - 1];
        if (s.layer != text.layer) continue;
        if (how_far(text.at, s) < pass * text.height) text.segment = s.group ? s.group : k;
      }
    }
    if (!open) return;
  }
}

void ReadDXF::linkup() {
  double asked = merge_distance_;
  if (user_.get_double(asked, "Input", "Enter a minimum separation for merging points:"))
    merge_distance_ = std::min(std::max(asked, 1e-6 * extent_), 0.01 * extent_);
  const int n = static_cast<int>(segments_.size());
  for (int i = 1; i <= n; ++i) {
    int f = i;
    while (segments_[f - 1].next == 0) {
      const DxfSegment& tail = segments_[f - 1];
      int found = 0;
      bool reverse = false;
      for (int g = 1; g <= n && !found; ++g) {
        const DxfSegment& s = segments_[g - 1];
        if (g == f || s.layer != tail.layer || s.prev != 0) continue;
        if (distance(s.start, tail.end) < merge_distance_) {
          found = g;
        } else if (s.next == 0 && distance(s.end, tail.end) < merge_distance_) {
          // Only a lone segment turns round: a chain would be broken by it.
          found = g;
          reverse = true;
        }
      }
      if (!found) break;
      DxfSegment& g = segments_[found - 1];
      if (reverse) {
        std::swap(g.start, g.end);
        if (g.kind == DxfKind::arc) g.angle = -g.angle;
      }
      segments_[f - 1].next = found;
      g.prev = f;
      f = found;
    }
  }
}

}  // namespace quorvex
