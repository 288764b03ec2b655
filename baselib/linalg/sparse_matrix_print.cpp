// Debug listings and character pictures.

#include <string>

#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/vectors/string_vector.h"

namespace quorvex {
namespace {

constexpr int kEntriesPerLine = 5;
constexpr int kColumnsPerLine = 10;
constexpr int kMaxDots = 100;
constexpr int kPictureWidth = 120;

std::string default_text(double value) {
  BString text;
  text.set_real(value);
  return text;
}

std::string equation_name(const EquationNames& tables, int i) {
  const int variable = i <= tables.variables.len ? tables.variables[i] : 0;
  const std::string name =
      variable >= 1 && variable <= tables.names.len ? tables.names[variable].str() : "";
  return i > tables.nodes.len ? name : name + "." + std::to_string(tables.nodes[i]);
}

/// Lists the entries of a row in a column range under a heading, or a dot when there are none.
/// `describe` gives an entry's text, empty to leave it out.
template <class Describe>
void list_row(FILE* file, const LDVector& row, int c0, int count, int& dots,
              const std::string& heading, Describe describe) {
  int k = 0;
  row.seek(c0 - 1, &k);
  const auto in_range = [&] { return k <= row.len && row.keys[k] < c0 + count; };
  ++k;
  if (!in_range()) {
    print_to(file, ++dots > kMaxDots ? ".\n" : ".");
    if (dots > kMaxDots) dots = 0;
    return;
  }
  print_to(file, "%s%s\n", std::exchange(dots, 0) != 0 ? "\n" : "", heading.c_str());
  int printed = 0;
  for (; in_range(); ++k) {
    const std::string text = describe(row.keys[k], row.values[k]);
    if (text.empty()) continue;
    print_to(file, "%s%s", text.c_str(), ++printed % kEntriesPerLine == 0 ? "\n" : "");
  }
  if (printed % kEntriesPerLine != 0) print_to(file, "\n");
}

template <class PrintRow>
void list_rows(FILE* file, const char* title, int r0, int mr, int k, PrintRow print_row) {
  print_to(file, "\n%s\n", title);
  int dots = 0;
  for (int r = r0; k != 0 && r < r0 + mr; ++r) print_row(r, dots);
  if (dots != 0) print_to(file, "\n");
}

}  // namespace

void SparseMatrix::print_row_range(FILE* file, int r, int c0, int k, int& dots) const {
  if (r < 1 || r > rows) return;
  const LDVector& entries = row(r);
  const std::string heading =
      format_text("ROW %u OF %u @%p MAP @%p DATA @%p", r, rows, static_cast<const void*>(&entries),
                  static_cast<void*>(entries.keys), static_cast<void*>(entries.values));
  list_row(file, entries, c0, k, dots, heading, [&](int j, double v) {
    return format_text("(%5d)%10s ", j, real_text(print_digits_, false, false, v).c_str());
  });
}

void SparseMatrix::print_named_row(FILE* file, int r, int c0, int k, const EquationNames& names,
                                   int& dots) const {
  if (r < 1 || r > rows) return;
  list_row(
      file, row(r), c0, k, dots, "ROW " + equation_name(names, r) + ": ", [&](int j, double v) {
        if (v == 0) return std::string();
        return format_text("%8s(%s) ", default_text(v).c_str(), equation_name(names, j).c_str());
      });
}

void SparseMatrix::print_block(FILE* file, int r0, int c0, int mr, int k, const char* title) const {
  list_rows(file, title, r0, mr, k,
            [&](int r, int& dots) { print_row_range(file, r, c0, k, dots); });
}

void SparseMatrix::print_named_block(FILE* file, int r0, int c0, int mr, int k,
                                     const EquationNames& names, const char* title) const {
  list_rows(file, title, r0, mr, k,
            [&](int r, int& dots) { print_named_row(file, r, c0, k, names, dots); });
}

void SparseMatrix::print_fill(FILE* file, const char* title) const {
  if (rows > 0)
    print_to(file, "\n%s N2=%ld Fill=%ld\n", title, std::int64_t{rows} * cols, entry_count());
}

void SparseMatrix::print_dense(FILE* file, int c0, int c1, const char* title) const {
  print_to(file, "\n%s\n            ", title);
  for (int j = c0; j <= c1; ++j) print_to(file, "%6d    ", j);
  print_to(file, "\n%s\n", std::string(10 * std::max(c1 - c0 + 2, 0), '-').c_str());
  for (int i = 1; i <= rows; ++i) {
    print_to(file, "%6d | ", i);
    for (int j = c0; j <= c1; ++j) print_to(file, "%10s ", default_text(get(i, j)).c_str());
    print_to(file, "\n");
  }
}

void SparseMatrix::print_pattern(FILE* file, const char* title) const {
  print_to(file, "\n%s\n", title);
  for (int i = 1; i <= rows; ++i) {
    print_to(file, "ROW %u\n", i);
    for (int k = 1, n = row(i).len; k <= n; ++k)
      print_to(file, "%5d %s", row(i).keys[k], k % kColumnsPerLine == 0 || k == n ? "\n" : "");
  }
}

void SparseMatrix::print_partition_blocks(FILE* file, const LVector2& partition,
                                          const char* title) const {
  print_to(file, "\n%s\n", title);
  for (int p = 1; rows > 0 && p <= partition.len; ++p) {
    for (int q = 1; q <= partition.len; ++q) {
      SparseMatrix block(partition[p].len, partition[q].len);
      for (int k = 1; k <= block.rows; ++k)
        for (int l = 1; l <= block.cols; ++l)
          if (double v; get_at(partition[p][k], partition[q][l], v)) block.set(k, l, v);
      block.print_block(file, 1, 1, block.rows, block.cols,
                        format_text("%s[%d][%d]", title, p, q).c_str());
    }
  }
}

void SparseMatrix::picture_fill(FILE* file, const char* title) const {
  const int scale = std::max((rows + kPictureWidth - 1) / kPictureWidth, 1);
  print_to(file, "\n%s\n(Each X represents %d elements)\n", title, scale);
  std::string line((rows + scale - 1) / scale, ' ');
  for (int i = 1; i <= rows; ++i) {
    const LDVector& entries = row(i);
    for (int k = 1; k <= entries.len && entries.keys[k] <= rows; ++k)
      line[(entries.keys[k] - 1) / scale] = entries.values[k] != 0 ? 'X' : '0';
    if (i % scale != 0 && i != rows) continue;
    print_to(file, "%s\n", line.c_str());
    line.assign(line.size(), ' ');
  }
}

void SparseMatrix::picture_blocks(FILE* file, const char* title, const NVector& sizes) const {
  constexpr std::string_view kMarks =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const auto mark = [&](int i) {
    return kMarks[std::min<std::size_t>(sizes[i], kMarks.size() - 1)];
  };
  print_to(file, "\n%s\n(Entries represent block size)\n", title);
  for (int i = 1; i <= rows; ++i) {
    std::string line(rows + 2, ' ');
    for (int k = 1; k <= row(i).len && row(i).keys[k] <= rows; ++k) {
      const int j = row(i).keys[k];
      if (j < i) line[j - 1] = mark(i);
      if (j == i) line.replace(i - 1, 3, {'(', mark(i), ')'});
      if (j > i) line[j + 1] = mark(j);
    }
    print_to(file, "%s\n", line.c_str());
  }
}

void SparseMatrix::picture_band(FILE* file, const char* title) const {
  const LPoint reach = bandwidths();
  const int half = std::max(reach.x, reach.y), width = 2 * half + 1;
  const int scale = width / kPictureWidth + 1;
  print_to(file, "\n%s\n(%d elements per column)\n", title, scale);
  for (int r = 1; r <= rows; ++r) {
    std::string line(width / scale + 2, ' ');
    int left = 0, right = 0;
    for (int k = 1; k <= row(r).len; ++k) {
      const int offset = row(r).keys[k] - r;
      line[(offset + half) / scale + 1] = 'X';
      left = std::min(left, offset);
      right = std::max(right, offset);
    }
    line[half / scale + 1] = 'O';
    print_to(file, "%5d|%5d %s +%d\n", r, left, line.c_str(), right);
  }
}

}  // namespace quorvex
