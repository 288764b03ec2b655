// Reading an ASCII DXF drawing into texts and boundary segments, and writing it as a script.
#pragma once

#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/vectors/points.h"

namespace quorvex {

class FrontEnd;

struct DxfText {
  DPoint3 at;
  double height = 0;
  std::string text;
  int layer = 0;
  int segment = 0;  ///< the segment the text is attached to, 0 = none
  bool is_bc = false;
  bool is_point = false;
};

enum class DxfKind : int { line = 0, arc = 1, ellipse = 2 };

struct DxfSegment {
  DPoint3 start, end, centre;
  double radius = 0;  ///< of a circle, or the major semi-axis of an ellipse
  /// Circular arc: the sweep in degrees, counter-clockwise positive. Elliptic piece: the
  /// direction of its major axis in degrees.
  double angle = 0;
  double ratio = 1;  ///< minor to major axis
  DxfKind kind = DxfKind::line;
  bool by_angle = false;  ///< a circular arc written by its sweep, not by its end
  int group = 0;          ///< the first piece of an ellipse, for each of its pieces
  int layer = 0;
  int prev = 0, next = 0;  ///< neighbours in a path, 1-based, 0 = none
  bool is_closing = false;
  bool written = false;
};

/// One conversion of one drawing. Tables are 1-based in their links.
class ReadDXF {
 public:
  static constexpr int kMaxTexts = 8000;
  static constexpr int kMaxSegments = 8000;

  /// Warnings and the merge-distance question go to `user`, the process's front end by default.
  explicit ReadDXF(FrontEnd* user = nullptr);

  /// Names the drawing and the script beside it, of the same stem with the script extension.
  void dxf_files(const std::string& drawing);
  const std::string& input_name() const { return input_; }
  const std::string& output_name() const { return output_; }

  /// Converts the drawing into the script. 0 on success; not 0 when either file cannot be opened
  /// or the drawing held an error (the script is then written from what was read).
  int scan_dxf(bool mode_flag = false);

  /// Reads the drawing's sections only.
  void read_drawing(bfilio& input);

  double how_far(const DPoint3& point, const DxfSegment& segment) const;
  void assign_bcs();
  void linkup();

  const std::vector<DxfText>& texts() const { return texts_; }
  const std::vector<DxfSegment>& segments() const { return segments_; }
  const std::vector<std::string>& layer_names() const { return layer_names_; }
  int lookup_layer(const std::string& name) const;
  /// The index of the layer an entity names. A drawing without a LAYER table lists its layers
  /// as its entities first name them, after layer 0.
  int entity_layer(const std::string& name);
  double merge_distance() const { return merge_distance_; }
  double largest_extent() const { return extent_; }
  bool failed() const { return error_; }

 private:
  enum Code : int { end_of_file = -1 };

  int next_item();
  void push_back() { pushed_ = true; }
  bool is_zero(const char* text) const;
  /// Warns of the fault and ends the reading; the place is the line read last unless given.
  void dxf_err(const std::string& message, int line = 0);
  DPoint3 get_xyz(bool measure = true);
  void sizer(const DPoint3& p);

  int section_head();
  void read_tables();
  void read_layer_table();
  void read_entities();
  void read_text(bool multi);
  void read_line();
  void read_polyline();
  void read_lwpolyline();
  void read_arc(bool circle);
  void read_ellipse();
  void skip_entity();
  void join_at_start(int first, bool clear_closing);
  /// The segments of a polyline's points, each with the bulge of its start, closed back to the
  /// first point when asked.
  void put_polyline(const std::string& layer, const std::vector<DPoint3>& points,
                    const std::vector<double>& bulges, bool closed, bool clear_closing);

  void put_text(DxfText text);
  int put_line(const DPoint3& start, const DPoint3& end, int layer, int prev);
  int put_arc(const DPoint3& start, const DPoint3& end, const DPoint3& centre, int layer, int prev,
              double radius, double angle, double ratio);
  int put_bulge(const DPoint3& start, const DPoint3& end, int layer, int prev, double bulge);
  int add_segment(DxfSegment s, int prev);

  void write_before(FILE* out);
  void write_layers(FILE* out);
  void write_after(FILE* out);
  int path_head(int k) const;
  void write_path(FILE* out, int first);
  void write_segment(FILE* out, const DxfSegment& s);
  std::string point_text(double x, double y) const;

  FrontEnd& user_;
  std::string input_, output_;
  bfilio* in_ = nullptr;
  bool pushed_ = false;
  int code_ = 0;
  int int_value_ = 0;
  double real_value_ = 0;
  std::string text_value_;
  int line_number_ = 0;
  int entity_line_ = 0;  ///< where the entity being read begins
  bool error_ = false;
  bool in_section_ = false;    ///< between a SECTION head and its ENDSEC
  bool at_eof_group_ = false;  ///< the drawing's closing EOF group was read
  DPoint3 low_{1.0e37, 1.0e37, 0}, high_{-1.0e37, -1.0e37, 0};
  double x_extent_ = 0, y_extent_ = 0, extent_ = 0;
  double merge_distance_ = 0;
  std::vector<std::string> layer_names_;
  bool layer_table_ = false;  ///< the drawing has a LAYER table
  std::vector<DxfText> texts_;
  std::vector<DxfSegment> segments_;
  int layer0_segments_ = 0;
  std::vector<bool> layer_used_;
  std::size_t split_ = 0;
};

}  // namespace quorvex
