#include "graphics/eps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <memory>
#include <string_view>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "graphics/play_list.h"

namespace quorvex {
namespace {

constexpr char kProlog[] = R"(%%EndComments
%%BeginProlog
/S {gsave       % h cx (string) angle S % prints rotated string
    currentpoint translate rotate
    dup 4 1 roll
    stringwidth pop
    mul neg
    exch neg
    moveto
    show
    grestore } bind def
/LS {lineto stroke} bind def
/L {lineto} bind def
/M {moveto} bind def
/C {setrgbcolor} bind def
/F {exch findfont exch scalefont setfont} bind def
/N {newpath moveto} bind def
/CF {closepath fill} bind def
% to force outline: /CF {closepath gsave fill grestore stroke} bind def
/CS {closepath stroke} bind def
%%EndProlog
)";

/// Gives the two fonts of the texts the characters of ISO Latin-1, under their own names, so that
/// the "F" lines stay as they are. Its hyphen stays the hyphen of the standard encoding.
constexpr char kLatin1Fonts[] = R"(%%BeginSetup
/Latin1Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def
/Latin1Font {dup findfont dup length dict begin
    {1 index /FID ne {def} {pop pop} ifelse} forall
    /Encoding Latin1Encoding def
    currentdict end definefont pop} bind def
/Helvetica Latin1Font
/Times-Roman Latin1Font
%%EndSetup
)";

/// The next character of UTF-8 text, or the byte itself where the text is not UTF-8 there (as
/// text of an older script written in Latin-1 is not).
char32_t next_character(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  const int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (more == 0) return byte(at++);
  char32_t c = lead & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    if (at + k >= text.size() || (byte(at + k) & 0xC0) != 0x80) return byte(at++);
    c = c << 6 | (byte(at + k) & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[more] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return byte(at++);
  at += more + 1;
  return c;
}

/// The body of a PostScript string in the fonts' Latin-1, so that no text can end it or run as
/// code. A character outside Latin-1 is written as '?', and so is a control of its upper half,
/// where the encoding holds accents.
std::string escaped(const std::string& text) {
  std::string safe;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = next_character(text, at);
    if (c == '(' || c == ')' || c == '\\') safe += '\\';
    if (c >= ' ' && c <= '~')
      safe += static_cast<char>(c);
    else if (c < ' ' || (c >= 0xA0 && c <= 0xFF))
      safe += format_text("\\%03o", static_cast<unsigned>(c));
    else
      safe += '?';
  }
  return safe;
}

/// Replays one list as PostScript.
class EpsReplay {
 public:
  EpsReplay(std::FILE* file, PlayList& device, DrawList& list) : file_(file), device_(device) {
    device.get_replay_window(list);
    put("gsave\n");
    width_ = device.base_pen_width();
    write_width();
    for (OpReader ops = list.reader(); const auto op = ops.next_playable();) play(*op);
    flush();
    put("grestore\n");
  }

 private:
  static constexpr int kNone = -2;

  void play(const DrawOp& op) {
    switch (op.code) {
      case DLpenwidthop: return set_width(op.low(0));
      case DLpencolorop: pen_ = op.low(0); return;
      case DLbrushcolorop: brush_ = op.low(0); return;
      case DLcolorop:
        pen_ = op.high(0);
        brush_ = op.low(0);
        return;
      case DLcolorop6: pen_ = brush_ = op.low(0); return set_width(op.high(0) >> 8);
      case DLmove: return move(op.point(0));
      case DLdraw: return draw(op.point(0));
      case DLline: return line(op.point(0), op.point(2));
      case DLrect: return rectangle(op.box(), pen_, "CS");
      case DLrectfill: return rectangle(op.box(), brush_, "CF");
      case DLpoly: return polyline(op);
      case DLpolyfill: return polygon(op);
      case DLprint: return print(op.text());
      case DLclipwin: return outline(device_.map_box(op.box()), "closepath clip newpath");
      case DLunclip: return unclip();
      case DLtxfont: font_ = FontWord::unpack(op.words[0]); return write_font();
      case DLtxcenter: alignment_ = op.point(0); return;
      case DLtxcolor: text_colour_ = op.low(0); return;
      case DLpenstyleop:
      case DLsetplotmap:
      case DLdot:
      case DLdotp:
      case DLfloodp:
      case DLstartplot: return;
      case DLclipwinp: trap("EMF clipwinp");
      default: trap(std::string("Illegal EPS ") + (opcode_name(op.code) + 2));
    }
  }

  [[gnu::format(printf, 2, 3)]] void put(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_, format, arguments);
    va_end(arguments);
  }
  /// "x y word". A painted plot writes a few hundred thousand of these, so they are formatted
  /// without the format parser.
  void put(LPoint p, const char* word) {
    char text[32];
    char* end = std::to_chars(text, text + 12, p.x).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 12, device_.height() - p.y).ptr;
    *end++ = ' ';
    std::fwrite(text, 1, end - text, file_);
    std::fputs(word, file_);
  }

  void flush() {
    if (stroke_pending_) {
      put("stroke\n");
      at_current_ = false;
    }
    stroke_pending_ = false;
  }

  void write_width() { put("%d setlinewidth\n", device_.pen_pixels(width_)); }
  void set_width(int width) {
    if (std::max(width, 1) == width_) return;
    flush();
    width_ = std::max(width, 1);
    write_width();
  }

  void set_colour(int index) {
    if (index == written_colour_) return;
    flush();
    written_colour_ = index;
    const Rgb c = device_.colour(index);
    // Each share is written as "%4.2f" writes it: a share of at most one fills the width.
    char text[32], *end = text;
    for (const int share : {c.red, c.green, c.blue}) {
      end = std::to_chars(end, text + sizeof text, share / 255.0, std::chars_format::fixed, 2).ptr;
      *end++ = ' ';
    }
    std::fwrite(text, 1, end - text, file_);
    std::fputs("C\n", file_);
  }

  int font_pixels() const {
    return std::max(
        1, static_cast<int>(device_.mapping().height / static_cast<float>(font_->size) + 0.499f));
  }
  void write_font() {
    put("%s %d F\n", font_->family ? "/Times-Roman" : "/Helvetica", font_pixels());
  }

  void move(SPoint p) {
    flush();
    put(device_.map_point(p), "M\n");
    current_ = p;
    at_current_ = true;
  }

  void draw(SPoint p) {
    SPoint from, to;
    const unsigned cut = device_.clip_box().clip_segment(from, to, current_, p);
    if (!(cut & kClipOutside)) {
      set_colour(pen_);
      if ((cut & kClipMovedFirst) || !at_current_) put(device_.map_point(from), "M\n");
      put(device_.map_point(to), "L\n");
      stroke_pending_ = true;
    }
    current_ = p;
    at_current_ = !(cut & (kClipOutside | kClipMovedSecond));
  }

  /// Before an operation that makes and consumes a path of its own.
  void begin_figure() {
    flush();
    at_current_ = false;
  }

  void line(SPoint p, SPoint q) {
    begin_figure();
    current_ = q;
    if (device_.clip_box().clip_segment(p, q, p, q) & kClipOutside) return;
    set_colour(pen_);
    put(device_.map_point(p), "M ");
    put(device_.map_point(q), "LS\n");
  }

  void outline(const LRect& r, const char* ending) {
    begin_figure();
    put({r.xmin, r.ymin}, "N ");
    for (LPoint p : {LPoint{r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}}) put(p, "L ");
    put("%s\n", ending);
  }

  void rectangle(const SRect& box, int colour, const char* ending) {
    LRect r = device_.map_box(box);
    if (!device_.clip_rect(r)) return;
    set_colour(colour);
    outline(r, ending);
  }

  void polyline(const DrawOp& op) {
    begin_figure();
    for (const std::vector<LPoint>& piece : device_.clip_points(op)) {
      set_colour(pen_);
      for (const LPoint& p : piece)
        put(p, &p == &piece.front() ? "M\n" : &p == &piece.back() ? "LS\n" : "L\n");
    }
  }

  void polygon(const DrawOp& op) {
    begin_figure();
    const std::vector<LPoint> points = device_.clip_polygon(op);
    if (points.empty()) return;
    set_colour(brush_);
    for (const LPoint& p : points) put(p, &p == &points.front() ? "N\n" : "L\n");
    put("CF\n");
  }

  void print(const std::string& text) {
    if (text.empty()) return;
    if (!font_) {
      font_ = FontWord{.size = 45};
      write_font();
    }
    set_colour(text_colour_);
    if (!at_current_) move(current_);
    const float drop = std::clamp(font_pixels() * alignment_.y * 0.8f, -1e6f, 1e6f);
    put("%d %4.2f (%s) %d S\n", static_cast<int>(drop), alignment_.x, escaped(text).c_str(),
        font_->angle);
  }

  /// Leaving the clip also drops the rest of the graphics state, which is therefore set again.
  void unclip() {
    begin_figure();
    put("grestore gsave\n");
    write_width();
    if (font_) write_font();
    written_colour_ = kNone;
  }

  std::FILE* file_;
  const PlayList& device_;
  int pen_ = kNone, brush_ = kNone, text_colour_ = kNone, written_colour_ = kNone;
  int width_ = 1;
  std::optional<FontWord> font_;
  SPoint alignment_, current_;
  bool at_current_ = false;  ///< PostScript has a current point, and it is ours.
  bool stroke_pending_ = false;
};

}  // namespace

std::string eps_file_name(const std::string& name) {
  static constexpr std::string_view kExtension = ".eps";
  const bool has_it =
      name.size() >= kExtension.size() &&
      std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  return has_it ? name : name + std::string(kExtension);
}

void exporteps(const std::string& name, PageList& page, int width, int height, int pen_width) {
  TraceScope trace{"PlayList::exporteps"};
  const std::string path = eps_file_name(name);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
  if (!file) throw RTException("Cannot create " + path, sys_err);

  std::string title = path;
  std::ranges::replace_if(
      title, [](unsigned char c) { return c < ' '; }, ' ');
  const int margin = width / 20;
  std::fprintf(file.get(), "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: Quorvex7\n%%%%Title: %s\n",
               title.c_str());
  std::fprintf(file.get(), "%%%%BoundingBox: %d %d %d %d\n%s%d %d translate\n%s", margin, margin,
               width + margin, height + margin, kProlog, margin, margin, kLatin1Fonts);
  PlayList device(width, height, page.version(), pen_width);
  for (DrawList& list : page)
    if (list.has_display()) EpsReplay(file.get(), device, list);
  std::fputs("showpage\n% END\n", file.get());

  const bool damaged = std::ferror(file.get());
  if (std::fclose(file.release()) != 0 || damaged)
    throw RTException("Cannot write " + path, sys_err);
}

}  // namespace quorvex
