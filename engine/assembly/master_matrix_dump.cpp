// Listings and dense analyses of the global system.

#include "engine/assembly/lapack.h"

#include <complex>

#include "baselib/runtime/trace.h"
#include "engine/assembly/master_matrix.h"

namespace quorvex {
namespace {

constexpr int kDigits = 10, kPerLine = 10;

struct ClassRange {
  char letter;
  int first, count;

  int last() const { return first + count - 1; }
  bool on_mesh() const { return letter == 'I' || letter == 'B'; }
};

std::vector<ClassRange> selected(const Unknowns& n, char selector) {
  std::vector<ClassRange> ranges{
      {'I', 1, n.nI}, {'B', n.nI + 1, n.nB}, {'G', n.nM + 1, n.nG}, {'K', n.k_start() + 1, n.nK}};
  std::erase_if(ranges, [&](const ClassRange& range) {
    return selector != '*' && selector != range.letter && !(selector == 'M' && range.on_mesh());
  });
  return ranges;
}

}  // namespace

void MasterMatrix::dump_matrix(std::FILE* file, const char* title,
                               std::string_view selector) const {
  const std::string name = title;
  if (settings.matrixlabels) return dump_blocks(file, system, name, selector);
  dump_blocks(file, system, (symmetrized_ ? "SYMMETRIZED  " : " ") + name, selector);
  if (symmetrized_) dump_blocks(file, antisymmetric_, "NONSYMMETRIC  " + name, selector);
}

void MasterMatrix::dump_blocks(std::FILE* file, const SparseMatrix& matrix,
                               const std::string& title, std::string_view selector) const {
  std::fprintf(file, "\n%s MATRIX %c%c length=%d\n", title.c_str(), selector[0], selector[1],
               matrix.rows);
  std::fprintf(file, "I=%d B=%d M=%d G=%d K=%d T=%d\n", nI, nB, nM, nG, nK, nT);
  const auto print = [&](const ClassRange& rows, const ClassRange& columns,
                         const std::string& name) {
    const std::string caption = "== " + name + " matrix ==";
    if (settings.matrixlabels)
      matrix.print_named_block(file, rows.first, columns.first, rows.count, columns.count,
                               {variable_list, coefficient_list, names}, caption.c_str());
    else
      matrix.print_block(file, rows.first, columns.first, rows.count, columns.count,
                         caption.c_str());
  };
  if (selector[0] == 'T') return print({'T', 1, nT}, {'T', 1, nT}, "T");
  for (const ClassRange& rows : selected(*this, selector[0]))
    for (const ClassRange& columns : selected(*this, selector[1]))
      print(rows, columns, {rows.letter, columns.letter});
}

void MasterMatrix::dump_rhs(std::FILE* file, const char* title, char selector) const {
  std::fprintf(file, "\n%s %c\n", title, selector);
  for (const ClassRange& range : selected(*this, selector)) {
    const std::string caption = format_text("== %c rhs ==", range.letter);
    if (!settings.matrixlabels)
      rhs.print_range(file, range.first, range.last(), caption.c_str(), kDigits, kPerLine);
    else if (range.on_mesh())
      rhs.print_labeled(file, range.first, range.last(), variable_list, coefficient_list, names,
                        caption.c_str());
    else
      rhs.print_named(file, range.first, range.last(), variable_list, names, caption.c_str());
  }
  std::fputc('\n', file);
}

void MasterMatrix::dump_named_solution(std::FILE* file, const char* title, char selector) const {
  LVector coefficients = coefficient_list;
  while (coefficients.size() < nT) coefficients.push(1);
  std::fprintf(file, "\n%s %c\n", title, selector);
  for (const ClassRange& range : selected(*this, selector))
    u.print_labeled(file, range.first, range.last(), variable_list, coefficients, names,
                    format_text("== u%c ==", range.letter).c_str());
  std::fputc('\n', file);
}

void MasterMatrix::show_condition(std::FILE* file, const char* title) const {
  TraceScope trace{"MasterMatrix::show_condition"};
  std::fprintf(file, "SHOW_CONDITION %s\n", title);
  std::fflush(file);
  const ScopedStatusLine status{job_.view, "Condition #"};
  std::vector<double> dense = exploded();
  std::vector<lapack_int> pivots(nT);
  const int code =
      lapack::routines().dgetrf(LAPACK_COL_MAJOR, nT, nT, dense.data(), nT, pivots.data());
  std::fprintf(file, "DGETRF returns Ierr=%d\n", code);
  std::fflush(file);
  double reciprocal = 0;
  lapack::routines().dgecon(LAPACK_COL_MAJOR, 'I', nT, dense.data(), nT, system.norm_inf(),
                            &reciprocal);
  std::fprintf(file, "Reciprocal condition number = %g\n", reciprocal);
  if (reciprocal > 0) std::fprintf(file, "Condition number = %g\n", 1 / reciprocal);
}

void MasterMatrix::show_modes(std::FILE* file, const char* title) const {
  TraceScope trace{"MasterMatrix::show_modes"};
  std::fprintf(file, "SHOW_MODES %s\n", title);
  std::fflush(file);
  const ScopedStatusLine status{job_.view, "Eigenvalues"};
  std::vector<double> dense = exploded();
  DVector real(nT), imaginary(nT);
  const int code =
      lapack::routines().dgeev(LAPACK_COL_MAJOR, 'N', 'N', nT, dense.data(), nT, real.begin(),
                               imaginary.begin(), nullptr, 1, nullptr, 1);
  std::fprintf(file, "DGEEV returns Ierr=%d\n", code);
  std::fflush(file);

  std::vector<std::complex<double>> values;
  for (int i = 1; i <= nT; ++i) values.emplace_back(real[i], imaginary[i]);
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return std::abs(a) < std::abs(b); });
  for (int i = 1; i <= nT; ++i) {
    real[i] = values[i - 1].real();
    imaginary[i] = values[i - 1].imag();
  }
  real.print(file, "LambdaR", kDigits, kPerLine);
  imaginary.print(file, "LambdaI", kDigits, kPerLine);
}

}  // namespace quorvex
