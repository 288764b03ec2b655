#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
#include "engine/exchange/dxf_reader.h"
#include "engine/exchange/script_quote.h"
#include "engine/host/front_end.h"

namespace quorvex {
namespace {

std::string number(double x) { return real_text(8, true, true, x); }

bool is_section_word(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string word = upper_case(text.substr(first, last - first + 1));
  return word == "TIME" || word == "MONITORS" || word == "PLOTS" || word == "HISTORIES";
}

}  // namespace

void ReadDXF::dxf_files(const std::string& drawing) {
  // The drawing keeps the name it has on disk (".DXF" as well as ".dxf").
  input_ = drawing;
  std::filesystem::path script(drawing);
  std::string extension = script_extension;
  if (!extension.starts_with(".")) extension = "." + extension;
  output_ = script.replace_extension(extension).string();
}

std::string ReadDXF::point_text(double x, double y) const { return number(x) + "," + number(y); }

int ReadDXF::scan_dxf(bool /*mode_flag*/) {
  TraceScope trace{"ReadDXF::scan_dxf"};
  low_ = {1.0e37, 1.0e37, 0};
  high_ = {-1.0e37, -1.0e37, 0};
  x_extent_ = y_extent_ = extent_ = merge_distance_ = 0;
  line_number_ = 0;
  error_ = false;

  bfilio input;
  if (!input.openget(32768, input_)) {
    user_.warningdlg("Can't open file", input_);
    return 1;
  }
  // The script is opened next: half of one must never stand under its name.
  // The script is read back only from a plain file: a pipe without a reader is not waited on.
  const std::string written_as = writing_name(output_);
  FILE* out = open_output(written_as, "w");
  if (!out) {
    user_.warningdlg(product_name, "Can't Open PDE Output File");
    input.closeget();
    return 1;
  }
  read_drawing(input);
  assign_bcs();
  linkup();
  write_before(out);
  std::fputs("BOUNDARIES\n", out);
  write_layers(out);
  write_after(out);
  const bool written = std::ferror(out) == 0;
  const bool closed = std::fclose(out) == 0;
  if (!finish_writing(written_as, output_, closed && written)) {
    user_.warningdlg(product_name, "Can't Open PDE Output File");
    error_ = true;
  }
  input.closeget();
  return error_ ? 1 : 0;
}

void ReadDXF::write_before(FILE* out) {
  split_ = texts_.size();
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    const DxfText& t = texts_[i];
    if (t.layer != 0 || t.is_bc || t.is_point) continue;
    if (is_section_word(t.text)) {
      split_ = i;
      break;
    }
    std::fprintf(out, "%s\n", t.text.c_str());
  }
  std::fprintf(out, "SELECT MERGEDIST=%g\n", merge_distance_);
}

void ReadDXF::write_layers(FILE* out) {
  // Layer 0 exists in every drawing, listed in a LAYER table or not: a drawing of entities
  // alone keeps its boundaries there.
  const int listed = static_cast<int>(layer_names_.size());
  const int layers = std::max(listed, layer0_segments_ > 0 ? 1 : 0);
  int region = 0;
  for (int layer = 0; layer < layers; ++layer) {
    // A layer without boundaries (such as a drawing program's own) would make an empty region.
    if (layer >= static_cast<int>(layer_used_.size()) || !layer_used_[layer]) continue;
    const std::string name = quoted_name(layer < listed ? layer_names_[layer] : "0");
    if (name.empty()) {
      dxf_err("Layer name holds both quote characters: " + layer_names_[layer]);
      continue;
    }
    std::fprintf(out, "  REGION %d %s\n", ++region, name.c_str());
    if (layer > 0) {
      for (const DxfText& t : texts_)
        if (t.layer == layer && !t.is_bc && !t.is_point)
          std::fprintf(out, "    %s\n", t.text.c_str());
    }
    for (int k = 1; k <= static_cast<int>(segments_.size()); ++k) {
      if (segments_[k - 1].layer != layer || segments_[k - 1].written) continue;
      write_path(out, path_head(k));
    }
  }
}

// Back along `prev` to a segment without one; a closed path starts at k itself.
int ReadDXF::path_head(int k) const {
  int head = k;
  for (std::size_t steps = 0; steps < segments_.size(); ++steps) {
    const int prev = segments_[head - 1].prev;
    if (prev == 0) return head;
    if (prev == k) return k;
    head = prev;
  }
  return k;
}

void ReadDXF::write_path(FILE* out, int first) {
  const DxfSegment& head = segments_[first - 1];
  std::fprintf(out, "    start(%s)\n", point_text(head.start.x, head.start.y).c_str());
  // A walk that enters a loop without the first segment stops at a written one.
  for (int d = first; d != 0 && !segments_[d - 1].written;) {
    DxfSegment& s = segments_[d - 1];
    const DxfText* after = nullptr;
    for (const DxfText& t : texts_) {
      if (t.segment != d) continue;
      if (t.is_bc) {
        std::fprintf(out, "    %s\n", t.text.c_str());
      } else if (t.is_point) {
        const double to_start = std::hypot(t.at.x - s.start.x, t.at.y - s.start.y);
        const double to_end = std::hypot(t.at.x - s.end.x, t.at.y - s.end.y);
        if (to_start < to_end) {
          std::fprintf(out, "    %s\n", t.text.c_str());
        } else {
          after = &t;
        }
      }
    }
    write_segment(out, s);
    if (after) std::fprintf(out, "    %s\n", after->text.c_str());
    s.written = true;
    d = s.next;
    if (d == first) break;
  }
}

void ReadDXF::write_segment(FILE* out, const DxfSegment& s) {
  const std::string end = point_text(s.end.x, s.end.y);
  switch (s.kind) {
    case DxfKind::line:
      if (s.is_closing) {
        std::fputs("    line to close\n", out);
      } else {
        std::fprintf(out, "    line to (%s)\n", end.c_str());
      }
      break;
    case DxfKind::arc:
      std::fprintf(out, "    arc(center=%s) ", point_text(s.centre.x, s.centre.y).c_str());
      if (s.by_angle) {
        std::fprintf(out, "angle=%s\n", number(s.angle).c_str());
      } else {
        std::fprintf(out, "to (%s)\n", end.c_str());
      }
      break;
    case DxfKind::ellipse:
      std::fprintf(out, "    arc(center=%s", point_text(s.centre.x, s.centre.y).c_str());
      if (s.angle != 0) std::fprintf(out, " rotate=%s", number(s.angle).c_str());
      std::fprintf(out, ") to (%s)\n", end.c_str());
      break;
  }
}

void ReadDXF::write_after(FILE* out) {
  for (std::size_t i = split_; i < texts_.size(); ++i) {
    const DxfText& t = texts_[i];
    if (t.layer == 0 && !t.is_bc && !t.is_point) std::fprintf(out, "%s\n", t.text.c_str());
  }
  std::fputs("END\n", out);
}

}  // namespace quorvex
