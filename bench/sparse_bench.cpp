// The kernels that a solve spends its time in, beside a plain sweep through as much memory.

#include <benchmark/benchmark.h>

#include <vector>

#include "baselib/linalg/sparse_cg.h"
#include "baselib/linalg/triangular_factors.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {
namespace {

constexpr int kSide = 447;
constexpr int kBytesPerEntry = sizeof(double) + sizeof(int);

/// 200,000 rows of 15 entries: each grid point couples with a patch of 5 by 3.
const SparseMatrix& model() {
  static const SparseMatrix matrix = [] {
    SparseMatrix a(kSide * kSide, kSide * kSide);
    for (int i = 0; i < a.rows; ++i) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int x = i % kSide + dx, y = i / kSide + dy;
          if (x >= 0 && x < kSide && y >= 0 && y < kSide)
            a.set(i + 1, y * kSide + x + 1, dx == 0 && dy == 0 ? 14 : -1);
        }
      }
    }
    return a;
  }();
  return matrix;
}

/// Times kernel(y, x), counting one pass over the matrix's entries.
template <class Kernel>
void measure(benchmark::State& state, Kernel kernel) {
  DVector x(model().rows), y;
  x.fill(1);
  for (auto _ : state) {
    kernel(y, x);
    benchmark::DoNotOptimize(y.data);
  }
  state.SetBytesProcessed(state.iterations() * model().entry_count() * kBytesPerEntry);
}

void MemorySweep(benchmark::State& state) {
  const std::vector<std::uint64_t> words(model().entry_count() * kBytesPerEntry / 32 * 4, 1);
  measure(state, [&](DVector&, const DVector&) {
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < words.size(); k += 4)
      sum += words[k] + words[k + 1] + words[k + 2] + words[k + 3];
    benchmark::DoNotOptimize(sum);
  });
}

void RowProduct(benchmark::State& state) {
  measure(state, [](DVector& y, const DVector& x) { model().mv(y, x); });
}

void PackedProduct(benchmark::State& state) {
  ServiceThreadVector pool(static_cast<int>(state.range(0)));
  PackedMatrix packed;
  packed.pack(model());
  measure(state, [&](DVector& y, const DVector& x) { packed.mv(y, x, &pool); });
}

void TriangularSolves(benchmark::State& state) {
  TriangularFactors factors;
  factors.cholesky(model(), 0);
  measure(state, [&](DVector& y, const DVector& x) { factors.solve(y, x); });
}

void CholeskyFactorisation(benchmark::State& state) {
  TriangularFactors factors;
  measure(state, [&](DVector&, const DVector&) { factors.cholesky(model(), 0); });
}

void LuFactorisation(benchmark::State& state) {
  TriangularFactors factors;
  measure(state, [&](DVector&, const DVector&) { factors.ilu(model()); });
}

void WholeSolve(benchmark::State& state) {
  ServiceThreadVector pool(static_cast<int>(state.range(1)));
  SparseCG solver;
  solver.set_matrix(model());
  solver.set_thread_pool(&pool);
  solver.set_method(static_cast<SparseCGMethod>(state.range(0)));
  measure(state, [&](DVector& y, const DVector& x) { solver.cg(y, x); });
  state.SetLabel(solver.label);
  state.counters["steps"] = solver.iterations;
}

BENCHMARK(MemorySweep);
BENCHMARK(RowProduct);
BENCHMARK(PackedProduct)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(TriangularSolves);
BENCHMARK(CholeskyFactorisation);
BENCHMARK(LuFactorisation);
BENCHMARK(WholeSolve)
    ->ArgsProduct({{0, 2}, {1, 4}})
    ->ArgNames({"method", "threads"})
    ->UseRealTime();

}  // namespace
}  // namespace quorvex
