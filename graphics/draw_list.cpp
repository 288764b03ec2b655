#include "graphics/draw_list.h"

#include <algorithm>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr std::size_t kLongestRun = 16383;
constexpr std::size_t kLongestText = 255;
constexpr std::size_t kBufferWords = 16384;
constexpr unsigned kMapPresent = 8;
constexpr std::uint32_t kListHeader = op_head(DLstartplot, 1);

/// Files before version 7 lack the five pen and colour operations and the plot map.
std::uint32_t upgrade_op_word(std::uint32_t word) {
  const std::uint32_t old = head_opcode(word);
  if (old > 39) Exec_Error("CORRUPTED PLOTFILE");
  return (word - old) | (old == 0 || old == 39 ? 0 : old == 38 ? std::uint32_t{DLlast} : old + 5);
}

std::uint32_t read_word(bfilio& stream) {
  const std::uint32_t word = stream.getint();
  if (stream.is_eof()) Exec_Error("CORRUPTED PLOTFILE");
  return word;
}

}  // namespace

PlotMap PlotMap::decode(const DrawOp& op) {
  return {true,      LogFlags::from_bits(op.words[0] & 3), op.real(1), op.real(2), op.real(3),
          op.real(4)};
}

template <class Point>
void DrawList::put_runs(std::span<const Point> points, Opcode code) {
  // The runs of a polyline share their end points, so that no segment is lost.
  const std::size_t shared = code == DLpoly || code == DLpolyp ? 1 : 0;
  for (;;) {
    const std::size_t count = std::min(points.size(), kLongestRun);
    put_op(code, static_cast<int>(2 * count));
    for (const Point& p : points.first(count)) {
      put(std::bit_cast<std::uint32_t>(p.x));
      put(std::bit_cast<std::uint32_t>(p.y));
    }
    if (count == points.size()) return;
    points = points.subspan(count - shared);
  }
}

void DrawList::polyop(std::span<const SPoint> points, Opcode code) { put_runs(points, code); }
void DrawList::polyop_p(std::span<const LPoint> points, Opcode code) { put_runs(points, code); }

void DrawList::txfont(int family, int size, int style, int angle) {
  word_op(DLtxfont, FontWord{family, std::min(size, 255), style, angle}.pack());
}

void DrawList::print(std::string_view text) {
  if (text.empty()) return;
  text = text.substr(0, kLongestText);
  const std::size_t count = text.size() / 4 + 1;
  put_op(DLprint, static_cast<int>(count));
  const std::size_t first = load_.size();
  load_.resize(first + count);
  for (std::size_t i = 0; i < text.size(); ++i)
    load_[first + i / 4] |= std::uint32_t{static_cast<unsigned char>(text[i])} << 8 * (i % 4);
}

void DrawList::setplotmap(LogFlags log, float x_origin, float y_origin, float x_span,
                          float y_span) {
  op(DLsetplotmap, log.bits() | kMapPresent, x_origin, y_origin, x_span, y_span);
}

void DrawList::swap() {
  if (busy) uncle("SWAP of busy DrawList!\n");
  display_.swap(load_);
  erase_load();
}

void DrawList::merge() {
  if (busy) uncle("MERGE of busy drawlist!\n");
  display_.insert(display_.end(), load_.begin(), load_.end());
  erase_load();
}

void DrawList::erase_display() {
  if (!busy) std::vector<std::uint32_t>().swap(display_);
}

void DrawList::erase_load() {
  if (busy) uncle("Erase Busy Drawlist");
  std::vector<std::uint32_t>().swap(load_);
}

void DrawList::erase() {
  erase_display();
  erase_load();
}

void DrawList::write(bfilio& stream, int id) const {
  TraceScope trace{"DrawList::write"};
  if (busy && has_display()) uncle("write busy DrawList!\n");
  stream.putint(kListHeader);
  stream.putint(id);
  for (OpReader ops = reader(); const auto op = ops.next();) {
    if (op->code >= DLlast) Exec_Error("Illegal Drawlist OP");
    stream.putint(op_head(op->code, static_cast<std::uint32_t>(op->count())));
    for (std::uint32_t word : op->words) stream.putint(word);
  }
  stream.putint(DLend);
}

void DrawList::read(bfilio& stream, int id) {
  TraceScope trace{"DrawList::read"};
  const auto read_op_word = [&] {
    return old_format_ ? upgrade_op_word(read_word(stream)) : read_word(stream);
  };
  load_.clear();
  if (head_opcode(read_op_word()) != DLstartplot || static_cast<int>(read_word(stream)) != id)
    trap("Bad View Header");
  std::vector<std::uint32_t> words;
  for (std::uint32_t op_word; head_opcode(op_word = read_op_word()) != DLend;) {
    words.push_back(op_word);
    for (std::uint32_t n = head_arguments(op_word); n > 0; --n) words.push_back(read_word(stream));
  }
  load_ = std::move(words);
}

bool DrawList::skip(bfilio& stream, int id, bool old_format) {
  std::vector<std::uint32_t> skipped;
  const auto op_word = [&](std::uint32_t word) {
    return old_format ? upgrade_op_word(word) : word;
  };
  const std::uint32_t head = stream.getint();
  const int stored_id = stream.getint();
  if (stream.is_eof()) return false;
  if (head_opcode(op_word(head)) != DLstartplot || stored_id != id) trap("Bad View Header");
  for (;;) {
    const std::uint32_t word = stream.getint();
    if (stream.is_eof()) return false;
    if (head_opcode(op_word(word)) == DLend) return true;
    skipped.resize(head_arguments(word));
    const int bytes = static_cast<int>(4 * skipped.size());
    if (stream.getbytes(skipped.data(), bytes) < bytes) return false;
  }
}

void DrawList::dump(std::FILE* file, const char* title) const {
  std::fprintf(file, "DBDrawlist(%p) %s\n", static_cast<const void*>(this), title);
  outline(file);
  for (OpReader ops = reader(); const auto op = ops.next();) {
    std::fprintf(file, "%d ", op->code);
    if (op->code >= DLlast) {
      std::fprintf(file, "Illegal Drawlist OP %d\n", op->code);
      continue;
    }
    std::fprintf(file, "%s(%d) ", opcode_name(op->code), op->count());
    for (std::uint32_t word : op->words) std::fprintf(file, "%x ", word);
    std::fputs("\n", file);
  }
  std::fputs("DLend\nEnd Drawlist\n", file);
}

void DrawList::outline(std::FILE* file) const {
  std::fprintf(file, "LOAD LIST (%d Buffers) uflag=%x:\n",
               static_cast<int>((load_.size() + kBufferWords - 1) / kBufferWords),
               plot_map.valid ? plot_map.log.bits() | kMapPresent : 0);
}

}  // namespace quorvex
