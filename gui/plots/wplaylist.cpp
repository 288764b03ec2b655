#include "gui/plots/wplaylist.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"

namespace quorvex::gui {
namespace {

struct BitmapFormat {
  PictureFormat format;
  const char* extension;
  wxBitmapType type;
};

constexpr BitmapFormat kBitmapFormats[] = {{PictureFormat::bmp, ".bmp", wxBITMAP_TYPE_BMP},
                                           {PictureFormat::png, ".png", wxBITMAP_TYPE_PNG},
                                           {PictureFormat::jpeg, ".jpeg", wxBITMAP_TYPE_JPEG},
                                           {PictureFormat::tiff, ".tiff", wxBITMAP_TYPE_TIFF}};

const BitmapFormat* find_format(PictureFormat format) {
  for (const BitmapFormat& entry : kBitmapFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

wxPenStyle pen_style(int code) {
  switch (code) {
    case 1: return wxPENSTYLE_LONG_DASH;
    case 2: return wxPENSTYLE_SHORT_DASH;
    case 3: return wxPENSTYLE_DOT_DASH;
    default: return wxPENSTYLE_SOLID;
  }
}

wxFontFamily font_family(int family) {
  switch (family) {
    case FontWord::serif: return wxFONTFAMILY_ROMAN;
    case FontWord::fixed_pitch: return wxFONTFAMILY_TELETYPE;
    default: return wxFONTFAMILY_SWISS;
  }
}

/// Milliseconds, for the timing log of a replay.
class Stopwatch {
 public:
  int ms() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start_)
                                .count());
  }
  void restart() { start_ = std::chrono::steady_clock::now(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void report_export_failure(const std::string& message) {
  cprint("ERROR: %s\n", message.c_str());
  errordlg(nullptr, "Graphic Export", message);
}

}  // namespace

/// The state of one replay of one list. Pens, brushes and the font are made once and changed in
/// place; the memories of colour, width and style skip changes that would change nothing.
class ScreenReplay {
 public:
  static constexpr int kNone = -1;

  ScreenReplay(WPlayList& device, DrawList& list, wxDC& dc)
      : device_(device), list_(list), dc_(dc), hollow_(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT) {
    list.plot_map = {};
    device.get_replay_window(list);
    unit_ = std::max(device.width(), device.height()) / 1024.0f;
    width_ = device.base_pen_width() == 0 ? 1 : device.base_pen_width();
    pen_.SetWidth(std::max(1, static_cast<int>(unit_ * width_)));
    pen_.SetColour(*wxBLACK);
    const LRect& clip = device.device_clip();
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(clip.xmin, clip.ymin, clip.xmax - clip.xmin, clip.ymax - clip.ymin);
  }

  void play(const DrawOp& op) {
    switch (op.code) {
      case DLpenwidthop: return set_width(op.low(0));
      case DLpenstyleop: return set_style(op.integer(0) & 0xFF);
      case DLpencolorop: return set_pen(op.low(0));
      case DLbrushcolorop: return set_brush(op.low(0));
      case DLcolorop: set_pen(op.high(0)); return set_brush(op.low(0));
      case DLcolorop6: return set_colour6(op.words[0]);
      case DLmove: current_ = device_.map_point(op.point(0)); return;
      case DLmovep: current_ = op.pixel(0); return;
      case DLdraw: return draw_to(device_.map_point(op.point(0)));
      case DLdrawp: return draw_to(op.pixel(0));
      case DLline:
        current_ = device_.map_point(op.point(0));
        return draw_to(device_.map_point(op.point(2)));
      case DLlinep: current_ = op.pixel(0); return draw_to(op.pixel(2));
      case DLrect: return rectangle(device_.map_box(op.box()), false);
      case DLrectp: return rectangle(op.pixel_box(), false);
      case DLrectfill: return rectangle(device_.map_box(op.box()), true);
      case DLrectfillp: return rectangle(op.pixel_box(), true);
      case DLpoly: return polyline(op, false);
      case DLpolyp: return polyline(op, true);
      case DLpolyfill: return polygon(op, false);
      case DLpolyfillp: return polygon(op, true);
      case DLprint: return print(op);
      case DLclipwin: return clip_to(device_.map_box(op.box()));
      case DLclipwinp: return clip_to(op.pixel_box());
      case DLunclip: dc_.DestroyClippingRegion(); return;
      case DLtxfont: return set_font(FontWord::unpack(op.words[0]));
      case DLtxcenter: alignment_ = op.point(0); return;
      case DLtxcolor: return set_text_colour(op.low(0), (op.words[0] >> 16 & 1) != 0);
      case DLsetplotmap: list_.plot_map = PlotMap::decode(op); return;
      case DLflood: trap("FLOOD NOT SUPPORTED");
      case DLgetimage: trap("GETIMAGE NOT SUPPORTED");
      case DLputimage: trap("PUTIMAGE NOT SUPPORTED");
      default: return;  // dots, ellipses, arcs and markers are not shown on screens
    }
  }

 private:
  wxColour colour(int index) const {
    const Rgb c = device_.colour(index);
    return {c.red, c.green, c.blue};
  }
  int pixels(int width) const { return std::max(1, static_cast<int>(width * unit_)); }

  void set_width(int width) {
    if (width == width_) return;
    pen_.SetWidth(pixels(width));
    width_ = width;
    pen_changed_ = true;
  }

  void set_style(int style) {
    style_ = style;
    pen_.SetStyle(pen_style(style));
    if (style != 0) pen_.SetWidth(1);
    pen_changed_ = true;
  }

  void set_pen(int index) {
    if (index == pen_index_ && !pen_changed_) return;
    if (index != pen_index_) pen_.SetColour(colour(index));
    pen_index_ = index;
    hand_pen();
  }

  void hand_pen() {
    dc_.SetPen(pen_);
    pen_changed_ = false;
  }

  void set_brush(int index) {
    if (index == brush_index_ && brush_ == Brush::fill) return;
    if (index != brush_index_) fill_.SetColour(colour(index));
    brush_index_ = index;
    dc_.SetBrush(fill_);
    brush_ = Brush::fill;
  }

  /// An older list's word: colour in bits 0-15, style in 16-23, width in 24-31.
  void set_colour6(std::uint32_t word) {
    const int index = static_cast<int>(word & 0xFFFF);
    if (index != pen_index_) {
      pen_index_ = index;
      pen_.SetColour(colour(index));
      pen_changed_ = true;
    }
    int width = 0;
    if (style_ == 0) width = std::max(1, static_cast<int>(word >> 24));
    if (width != width_) {
      pen_.SetWidth(pixels(width));
      width_ = width;
      pen_changed_ = true;
    }
    if (const int style = static_cast<int>(word >> 16 & 0xFF); style != style_) set_style(style);
    if (pen_changed_) hand_pen();
    if (index != brush_index_) set_brush(index);
  }

  void draw_to(LPoint p) {
    dc_.DrawLine(current_.x, current_.y, p.x, p.y);
    current_ = p;
  }

  void use_brush(bool filled) {
    const Brush wanted = filled ? Brush::fill : Brush::hollow;
    if (brush_ == wanted) return;
    dc_.SetBrush(filled ? fill_ : hollow_);
    brush_ = wanted;
  }

  void rectangle(const LRect& box, bool filled) {
    use_brush(filled);
    const int left = std::min(box.xmin, box.xmax), top = std::min(box.ymin, box.ymax);
    dc_.DrawRectangle(left, top, std::abs(box.xmax - box.xmin), std::abs(box.ymax - box.ymin));
  }

  void gather(const DrawOp& op, bool in_pixels) {
    points_.clear();
    for (int i = 0; i + 1 < op.count(); i += 2) {
      const LPoint p = in_pixels ? op.pixel(i) : device_.map_point(op.point(i));
      points_.emplace_back(p.x, p.y);
    }
  }

  void polyline(const DrawOp& op, bool in_pixels) {
    gather(op, in_pixels);
    if (points_.empty()) return;
    if (points_.size() == 1)
      dc_.DrawPoint(points_[0]);
    else
      dc_.DrawLines(static_cast<int>(points_.size()), points_.data());
    current_ = {points_.back().x, points_.back().y};
  }

  void polygon(const DrawOp& op, bool in_pixels) {
    gather(op, in_pixels);
    if (points_.empty()) return;
    // A damaged file may hold a polygon of one corner, which the toolkit refuses by an assertion.
    if (points_.size() == 1) return dc_.DrawPoint(points_[0]);
    use_brush(true);
    dc_.DrawPolygon(static_cast<int>(points_.size()), points_.data(), 0, 0, wxODDEVEN_RULE);
  }

  /// One pixel wider and higher, so that a frame drawn on the box's edges stays inside.
  void clip_to(const LRect& box) {
    const int left = std::min(box.xmin, box.xmax), top = std::min(box.ymin, box.ymax);
    dc_.SetClippingRegion(left, top, std::abs(box.xmax - box.xmin) + 1,
                          std::abs(box.ymax - box.ymin) + 1);
  }

  /// The height follows the unzoomed window, so that zooming in enlarges the picture, not the text.
  void set_font(const FontWord& word) {
    angle_ = word.angle;
    if (angle_ != 0) {
      const double radians = angle_ * std::numbers::pi / 180;
      sine_ = std::sin(radians);
      cosine_ = std::cos(radians);
    } else {
      sine_ = 0;
      cosine_ = 1;
    }
    const LRect& clip = device_.device_clip();
    const int height = std::max(
        1, static_cast<int>((clip.ymax - clip.ymin) / static_cast<float>(word.size) + 0.499f));
    font_ = wxFont(10, font_family(word.family),
                   word.style & FontWord::italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                   word.style & FontWord::bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font_.SetPixelSize(wxSize(0, height));
    dc_.SetFont(font_);
  }

  void set_text_colour(int index, bool opaque) {
    if (index != text_index_) {
      text_index_ = index;
      dc_.SetTextForeground(colour(index));
    }
    dc_.SetBackgroundMode(opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
  }

  void print(const DrawOp& op) {
    const wxString text = to_wx(op.text());
    if (text.empty()) return;
    wxCoord w = 0, h = 0;
    dc_.GetTextExtent(text, &w, &h);
    int x = current_.x, y = current_.y - h;
    if (alignment_.x != 0 || alignment_.y != 0) {
      const double a = alignment_.x, b = alignment_.y;
      x = current_.x + static_cast<int>(sine_ * (b * h - h)) - static_cast<int>(cosine_ * (w * a));
      y = static_cast<int>(w * a * sine_) + current_.y + static_cast<int>((b * h - h) * cosine_);
    }
    if (angle_ != 0)
      dc_.DrawRotatedText(text, x, y, angle_);
    else
      dc_.DrawText(text, x, y);
  }

  enum class Brush { caller, fill, hollow };

  WPlayList& device_;
  DrawList& list_;
  wxDC& dc_;
  float unit_ = 1;
  wxPen pen_;
  wxBrush fill_{*wxBLACK, wxBRUSHSTYLE_SOLID};
  wxBrush hollow_;
  wxFont font_;
  Brush brush_ = Brush::caller;
  bool pen_changed_ = true;  ///< since the pen was last handed to the device context
  int pen_index_ = kNone, brush_index_ = kNone, text_index_ = kNone, style_ = kNone;
  int width_ = 1;  ///< In the list's units.
  int angle_ = 0;
  double sine_ = 0, cosine_ = 1;
  SPoint alignment_;
  LPoint current_;
  std::vector<wxPoint> points_;
};

const char* bitmap_extension(PictureFormat format) {
  const BitmapFormat* entry = find_format(format);
  return entry ? entry->extension : "";
}

std::string bitmap_file_name(const std::string& name, PictureFormat format) {
  const std::string extension = bitmap_extension(format);
  if (extension.empty() || lower(name).find(extension) != std::string::npos) return name;
  return name + extension;
}

/// The timing lines of one replay, while the script's timing switch is on.
class ReplayTiming {
 public:
  void set_up() const { cprint("FIRST REPLAY = %d ms\n", total_.ms()); }
  void play(ScreenReplay& replay, const DrawOp& op) {
    ++count_;
    const Stopwatch watch;
    replay.play(op);
    const int ms = watch.ms();
    if (ms < 1) return;
    cprint("#%d %s(%d) = %d ms ", count_, opcode_name(op.code), op.count(), ms);
    if (ms > 10) {
      ++slow_;
      slow_ms_ += ms;
      cprint("*");
    }
    if (ms > 100) cprint("*");
    cprint("\n");
  }
  void finish() const {
    cprint("REPLAY %d OPS = %d MS\n", count_, total_.ms());
    if (slow_ms_ != 0) cprint("main sum(%d) = %d\n", slow_, slow_ms_);
  }

 private:
  Stopwatch total_;
  int count_ = 0, slow_ = 0, slow_ms_ = 0;
};

WPlayList::Steps::Steps(WPlayList& device, DrawList& list, wxDC& dc)
    : list_(list), ops_(list.reader()) {
  list.busy = true;
  if (timing_flag) timing_ = std::make_unique<ReplayTiming>();
  replay_ = std::make_unique<ScreenReplay>(device, list, dc);
  if (timing_) timing_->set_up();
}

WPlayList::Steps::~Steps() { list_.busy = false; }

bool WPlayList::Steps::run(int budget_ms) {
  const Stopwatch watch;
  constexpr int kOpsBetweenClocks = 64;
  for (int count = 1;; ++count) {
    const std::optional<DrawOp> op = ops_.next_playable();
    if (!op) {
      if (timing_) timing_->finish();
      return true;
    }
    if (timing_)
      timing_->play(*replay_, *op);
    else
      replay_->play(*op);
    if (count % kOpsBetweenClocks == 0 && watch.ms() >= budget_ms) return false;
  }
}

void WPlayList::replay(DrawList& list, wxDC& dc) {
  if (!list.has_display()) return;
  TraceScope trace{"wplaylist::replay"};
  if (list.busy) okdlg(nullptr, "Message", "Busy Drawlist in Replay1");
  Steps steps{*this, list, dc};
  while (!steps.run(std::numeric_limits<int>::max())) {
  }
}

bool WPlayList::exportbitmap(const std::string& name, PictureFormat format, DrawList* plot_list,
                             DrawList* grid_list, DrawList* label_list) {
  TraceScope trace{"wplaylist::exportbitmap"};
  const BitmapFormat* entry = find_format(format);
  const std::string path = bitmap_file_name(name, format);
  if (!entry) {
    report_export_failure("Not a bitmap format: " + path);
    return false;
  }
  if (width() < 1 || height() < 1) {
    report_export_failure(format_text("Cannot export %s: the size %d x %d is empty", path.c_str(),
                                      width(), height()));
    return false;
  }
  // Depth 24 whatever the screen's, so that every format can hold the picture.
  wxBitmap bitmap(width(), height(), 24);
  if (!bitmap.IsOk()) {
    report_export_failure(
        format_text("Cannot make a bitmap of %d x %d for %s", width(), height(), path.c_str()));
    return false;
  }
  try {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    for (DrawList* list : {plot_list, grid_list, label_list})
      if (list) replay(*list, dc);
    dc.SelectObject(wxNullBitmap);
  } catch (const RTException& failure) {
    report_export_failure("Cannot export " + path + ": " + failure.message);
    return false;
  }
  bool saved = false;
  {
    const wxLogNull quiet;  // the failure is reported below, once
    saved = bitmap.SaveFile(to_wx(path), entry->type);
  }
  if (!saved) report_export_failure("Cannot save " + path);
  return saved;
}

}  // namespace quorvex::gui
