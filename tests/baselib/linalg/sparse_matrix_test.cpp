#include "baselib/linalg/sparse_matrix.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "baselib/linalg/norm_accumulator.h"
#include "baselib/linalg/packed_matrix.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/string_vector.h"
#include "tests/support/captured_log.h"
#include "tests/support/model_matrices.h"

namespace quorvex {
namespace {

using namespace testing_support;

/// Also checks that the columns ascend.
void expect_equal(const SparseMatrix& a, const DMatrix& dense) {
  ASSERT_EQ(a.rows, dense.rows);
  ASSERT_EQ(a.cols, dense.cols);
  for (int i = 1; i <= a.rows; ++i) {
    for (int k = 2; k <= a.row(i).len; ++k) ASSERT_LT(a.row(i).keys[k - 1], a.row(i).keys[k]);
    for (int j = 1; j <= a.cols; ++j) ASSERT_EQ(a.get(i, j), dense(i, j)) << i << "," << j;
  }
}

/// Small whole numbers, so that every sum and product is exact.
DMatrix random_dense(int rows, int cols, unsigned seed) {
  std::mt19937 random(seed);
  DMatrix d(rows, cols);
  for (double& v : d) v = random() % 3 == 0 ? static_cast<int>(random() % 9) - 4 : 0;
  return d;
}

TEST(SparseMatrix, RandomWritesMatchADenseMatrix) {
  CapturedLog captured;
  std::mt19937 random(1);
  SparseMatrix a(4, 40);
  DMatrix dense(4, 40);
  for (int step = 0; step < 300; ++step) {
    const int i = 1 + random() % 4, j = 1 + random() % 40;
    if (step % 2)
      a.add(i, j, step), dense(i, j) += step;
    else
      a.set(i, j, step), dense(i, j) = step;
  }
  a.set(0, 1, 7);
  a.add(1, 0, 7);
  a.resize(2, 40);
  EXPECT_EQ(raised_by([&] { a.set(3, 1, 7); }).message, "BAD MATRIX MAP ROW");
  a.resize(4, 40, 100);
  expect_equal(a, dense);

  const auto stored = a.entry_count();
  a.set(2, 41, 1);
  a.fill(0);
  EXPECT_EQ(a.entry_count(), stored);
}

TEST(SparseMatrix, RowEditsAndBlockLoads) {
  CapturedLog captured;
  SparseMatrix a = sparse_of({{1, 2, 0}, {0, 3, 4}, {5, 0, 6}});
  EXPECT_EQ(a.fold_row(1, 2, -2), 3);
  expect_equal(a, {{4, 2, -8}, {6, 3, 0}, {5, 0, 6}});
  a.Load_Mapped_Block({3, 1}, {{10, 20}, {30, 40}});
  expect_equal(a, {{44, 2, 22}, {6, 3, 0}, {25, 0, 16}});
  EXPECT_EQ(raised_by([&] { a.Load_Mapped_Row(3, {2}, {1.0}); }).message,
            "MISSING ELEMENT in Load_Mapped_Row");
  EXPECT_TRUE(captured.out.contains("LIST=2, JROW[LIST]=3  JROW:\n 1 3\n"));
  a.isolate_row(1, 9);
  a.move_row(2, 3, 0.5);
  expect_equal(a, {{9, 0, 0}, {0, 3, 8}, {0, 0, 0}});
  a.lump_rows(3, false);
  expect_equal(a, {{9, 0, 0}, {0, 11, 0}, {0, 0, 0}});
}

TEST(SparseMatrix, NodePatternCouplesTheUnknownsOfNeighbours) {
  LVector2 graph, equations;
  NVector2 variables;
  for (const LVector& neighbours : {LVector{2, 1}, {1, 2, 3}, {2, 3}}) graph.push(neighbours);
  for (const NVector& codes : {NVector{1, 2}, {2}, {1}}) variables.push(codes);
  SparseMatrix a;
  NVector counts;
  a.build_node_pattern(equations, counts, graph, nullptr, variables, {2, 1, 1}, 1);
  a.fill(1);
  expect_equal(
      a, {{1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 0, 0, 0}});
  EXPECT_EQ(equations[2], (LVector{0, 3}));
}

TEST(SparseMatrix, AlgebraMatchesTheDenseOne) {
  CapturedLog captured;
  ServiceThreadVector pool(3);
  const DMatrix a = random_dense(14, 14, 1), b = random_dense(14, 14, 2),
                c = random_dense(14, 9, 3);
  const SparseMatrix sa = sparse_of(a), sb = sparse_of(b), sc = sparse_of(c);
  SparseMatrix s, t;
  s.mm(sa, sc, &pool);
  expect_equal(s, DMatrix().mult(a, c));
  s.multiply_abt(sa, sb);
  expect_equal(s, DMatrix().mult_nt(a, b));
  s.multiply_aat(sc);
  expect_equal(s, DMatrix().mult_nt(c, c));
  s.transpose(sc);
  expect_equal(s, DMatrix().transpose_of(c));
  s = sa;
  s.addw_rows(sb, 3, &pool);
  s.rsub_rows(sb);
  expect_equal(s, DMatrix().set_sumw(a, b, 2).negate());
  EXPECT_EQ(raised_by([&] { s.add_rows(SparseMatrix(5, 5)); }).message, "MATRIX SIZE MISMATCH");

  s = sa;
  DVectorPool vectors;
  EXPECT_FALSE(s.check_symmetry(1, 0, 1e-6));
  EXPECT_FALSE(s.is_symmetric(vectors, &pool, 1e-6));
  s.split_symmetric(t);
  expect_equal(s, DMatrix(a).symmetrize());
  EXPECT_TRUE(s.check_symmetry(1, 0, 0));
  EXPECT_TRUE(s.is_symmetric(vectors, &pool, 1e-12));
  s.add_rows(t);
  expect_equal(s, a);

  DMatrix column_major;
  sa.to_dense(column_major);
  expect_equal(sa, column_major.transpose());

  // Both scalings in one pass round as the two passes do, with factors whose products round.
  std::mt19937 random(4);
  DVector row_factors(14), column_factors(14);
  for (DVector* factors : {&row_factors, &column_factors})
    for (double& v : *factors)
      v = std::ldexp(1 + random() / 3e9, static_cast<int>(random() % 9) - 4);
  SparseMatrix together = sa, apart = sa;
  together.scale(row_factors, column_factors, &pool);
  apart.row_scale(row_factors);
  apart.column_scale(column_factors);
  int rounded = 0;
  for (int i = 1; i <= sa.rows; ++i)
    for (int k = 1; k <= sa.row(i).len; ++k) {
      EXPECT_EQ(together.row(i).values[k], apart.row(i).values[k]);
      const double v = sa.row(i).values[k];
      rounded += v * (row_factors[i] * column_factors[sa.row(i).keys[k]]) != apart.row(i).values[k];
    }
  EXPECT_GT(rounded, 0);

  // Copying and scaling in one pass, over a matrix of another shape, gives the same entries.
  SparseMatrix copied(20, 20);
  for (int i = 1; i <= 20; ++i) copied.set(i, 21 - i, i);
  copied.copy_scaled(sa, row_factors, column_factors, &pool);
  ASSERT_EQ(copied.rows, sa.rows);
  EXPECT_EQ(copied.cols, sa.cols);
  for (int i = 1; i <= sa.rows; ++i) {
    const LDVector &got = copied.row(i), &want = together.row(i);
    ASSERT_EQ(got.len, want.len) << i;
    for (int k = 1; k <= want.len; ++k) {
      EXPECT_EQ(got.keys[k], want.keys[k]);
      EXPECT_EQ(got.values[k], want.values[k]);
    }
  }
}

TEST(SparseMatrix, SymmetryCheckFindsOneBadMirrorOnAnyPool) {
  // Rows enough to be shared; the bad entry lies in the last worker's rows.
  const SparseMatrix grid = grid_laplacian(60, 0);
  const int n = grid.rows;
  const struct {
    int row, column;
    double change;
    int first, count;
    bool symmetric;
  } cases[] = {{n - 1, n, 1e-3, 1, 0, false},
               {n - 1, n, 1e-9, 1, 0, true},
               {n - 59, n, 1e-9, 1, 0, true},
               {n - 59, n, 1, 1, 0, false},  // a mirror that is not stored
               {2, 1, 1, 1, 0, false},
               {n - 1, n, 1, 1, n - 1, true},  // beyond the block's columns
               {n - 1, n - 2, 1, 1, n - 1, false},
               {2, 1, 1, 61, n - 60, true},  // before the block's rows
               {n - 1, n - 2, 1, 61, n - 60, false}};
  for (int workers : {1, 3, 8}) {
    ServiceThreadVector pool(workers);
    for (const auto& c : cases) {
      SparseMatrix a = grid;
      a.set(c.row, c.column, a.get(c.row, c.column) + c.change);
      EXPECT_EQ(a.check_symmetry(c.first, c.count, 1e-6, &pool), c.symmetric)
          << workers << " workers, entry " << c.row << ", " << c.column;
      EXPECT_EQ(a.check_symmetry(c.first, c.count, 1e-6), c.symmetric);
    }
  }
}

// Each mirror is looked up along its row as the rows come in order: a miss must leave the place
// for a later row's match, a row that ends before the column has no mirror, and of two entries in
// one column the first is the mirror.
TEST(SparseMatrix, SymmetryCheckLooksUpEachMirrorAlongUnevenRows) {
  struct Entry {
    int row, column;
    double value;
  };
  // Row 1 holds columns 1, 3 and 5; row 4 has a stored zero where row 1 has nothing.
  const auto uneven = [](double row5, double row6) {
    return std::vector<Entry>{{1, 1, 4},    {1, 3, 1}, {1, 5, 2},    {2, 2, 4},
                              {3, 1, 1},    {3, 3, 4}, {4, 1, 0},    {4, 4, 4},
                              {5, 1, row5}, {5, 5, 4}, {6, 1, row6}, {6, 6, 4}};
  };
  const std::vector<Entry> repeated = {{1, 1, 4}, {1, 3, 1}, {1, 3, 9}, {3, 1, 1}, {3, 3, 4}};
  const struct {
    const char* what;
    std::vector<Entry> entries;
    int first;
    bool symmetric;
  } cases[] = {
      {"a miss, then a match further on", uneven(2, 1e-9), 1, true},
      {"the match further on differs", uneven(2.5, 1e-9), 1, false},
      {"a row that ends before the column", uneven(2, 1), 1, false},
      {"a stored zero whose mirror row is empty", {{1, 1, 4}, {1, 2, 0}}, 1, false},
      {"two entries in one column, both checked", repeated, 1, false},
      {"the first of two entries in one column is the mirror", repeated, 2, true},
      {"the second is not", {{1, 1, 4}, {1, 3, 1}, {1, 3, 9}, {3, 1, 9}, {3, 3, 4}}, 2, false},
  };
  ServiceThreadVector pool(3);
  for (const auto& c : cases) {
    SparseMatrix a(6, 6);
    // Pushed as listed, so that a column may repeat.
    for (const Entry& e : c.entries) a.row(e.row).push(e.column, e.value);
    EXPECT_EQ(a.check_symmetry(c.first, 0, 1e-6), c.symmetric) << c.what;
    EXPECT_EQ(a.check_symmetry(c.first, 0, 1e-6, &pool), c.symmetric) << c.what;
  }
}

TEST(SparseMatrix, VectorProductsAgreeInEveryForm) {
  CapturedLog captured;
  ServiceThreadVector pool(4);
  DVectorPool vectors;
  const SparseMatrix a = grid_laplacian(90, 0.3);
  const DVector x = smooth_field(90), serial = product(a, x);
  DVector y, z, transposed;
  a.mv(y, x, &pool);
  EXPECT_EQ(y, serial);
  a.mtv(transposed, x);
  EXPECT_LT(relative_error(transposed, product(grid_laplacian(90, -0.3), x)), 1e-13);
  a.mtv_auto(y, x, &pool, vectors);
  EXPECT_LT(relative_error(y, transposed), 1e-13);

  PackedOperator packed;
  packed.pack(a);
  packed.mv(y, x, &pool);
  packed.mv(z, x, nullptr);
  EXPECT_EQ(y, z);
  EXPECT_TRUE(a.check_mv(y, x));
  packed.mtv(y, x, &pool);
  EXPECT_TRUE(a.check_mtv(y, x));

  const SparseMatrix wide = sparse_of({{1e16, 1, -1e16}});
  EXPECT_EQ(product(wide, {1, 1, 1}), DVector{1});
  EXPECT_EQ(raised_by([&] { wide.mv(y, DVector(2)); }).message, "VECTOR LENGTH ERROR");
}

TEST(SparseMatrix, ProductsOfSeveralVectorsGiveEachTheBitsOfItsOwn) {
  ServiceThreadVector pool(4);
  // Rows enough that the pool shares them out.
  const SparseMatrix a = grid_laplacian(50, 0.3);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<DVector> xs(9, DVector(a.cols));
  for (DVector& x : xs)
    for (double& v : x) v = uniform(random);
  // Every count of a group of four and every remainder, serial and on a pool.
  for (int count = 1; count <= 9; ++count) {
    for (ServiceThreadVector* threads : {static_cast<ServiceThreadVector*>(nullptr), &pool}) {
      std::vector<DVector> ys(count);
      std::vector<DVector*> images;
      std::vector<const DVector*> operands;
      for (int l = 0; l < count; ++l) {
        images.push_back(&ys[l]);
        operands.push_back(&xs[l]);
      }
      a.mv_each(images, operands, threads);
      for (int l = 0; l < count; ++l) EXPECT_EQ(ys[l], product(a, xs[l])) << count << " " << l;
    }
  }

  // The sums are extended: 1e16 + 1 - 1e16 is 1, not 0.
  const SparseMatrix wide = sparse_of({{1e16, 1, -1e16}});
  const DVector ones{1, 1, 1};
  DVector y1, y2, y3;
  wide.mv_each(std::vector<DVector*>{&y1, &y2, &y3},
               std::vector<const DVector*>{&ones, &ones, &ones});
  EXPECT_EQ(y1, DVector{1});
  EXPECT_EQ(y3, DVector{1});

  const DVector short_x(2);
  EXPECT_EQ(raised_by([&] {
              wide.mv_each(std::vector<DVector*>{&y1}, std::vector<const DVector*>{&short_x});
            }).message,
            "VECTOR LENGTH ERROR");
  EXPECT_NE(raised_by([&] {
              wide.mv_each(std::vector<DVector*>{&y1, &y2}, std::vector<const DVector*>{&ones});
            }).category,
            no_error);
}

TEST(SparseMatrix, PackingOnAPoolPutsEveryRowInItsPlace) {
  CapturedLog captured;
  ServiceThreadVector pool(3);
  const SparseMatrix a = grid_laplacian(160, 0.3);  // 25,600 rows, enough for the pool
  const auto below = [](int i, int j, double) { return j < i; };
  for (int workers : {1, 3}) {
    PackedMatrix packed;
    packed.pack(a, below, workers > 1 ? &pool : nullptr);
    ASSERT_EQ(packed.rows, a.rows);
    int at = 1;
    for (int i = 1; i <= a.rows; ++i) {
      ASSERT_EQ(packed.starts[i], at) << i;
      const LDVector& row = a.row(i);
      for (int k = 1; k <= row.len; ++k) {
        if (row.keys[k] >= i) continue;
        ASSERT_EQ(packed.columns[at], row.keys[k]);
        ASSERT_EQ(packed.values[at++], row.values[k]);
      }
    }
    EXPECT_EQ(packed.starts[a.rows + 1], at);
    EXPECT_EQ(packed.values.size(), at - 1) << workers << " workers";
  }
}

TEST(SparseMatrix, ScalingPackedRowsMultipliesThemAndDropsTheirZeros) {
  const SparseMatrix a = grid_laplacian(5, 0.3);
  DVector factors(a.rows);
  for (int i = 1; i <= a.rows; ++i) factors[i] = 0.5 + 0.37 * i;
  // None; zeros in the first row and a middle one; zeros that empty the first row; and -0.
  const std::vector<std::vector<int>> zeroed{{}, {1, 9}, {1, 2, 3, 13, 40, 60}};
  for (const std::vector<int>& zeros : zeroed) {
    SCOPED_TRACE(testing::Message() << zeros.size() << " zeros");
    PackedMatrix packed;
    packed.pack(a, [](int, int, double) { return true; });
    for (std::size_t n = 0; n < zeros.size(); ++n) packed.values[zeros[n]] = n % 2 ? -0.0 : 0.0;
    std::vector<std::vector<std::pair<int, double>>> expected(a.rows + 1);
    for (int i = 1; i <= a.rows; ++i)
      for (int k = packed.starts[i]; k < packed.starts[i + 1]; ++k)
        if (packed.values[k] != 0)
          expected[i].emplace_back(packed.columns[k], packed.values[k] * factors[i]);

    packed.scale_rows(factors);
    int at = 1;
    for (int i = 1; i <= a.rows; ++i) {
      ASSERT_EQ(packed.starts[i], at) << i;
      for (const auto& [column, value] : expected[i]) {
        ASSERT_EQ(packed.columns[at], column) << i;
        ASSERT_EQ(packed.values[at++], value) << i;
      }
    }
    EXPECT_EQ(packed.starts[a.rows + 1], at);
    EXPECT_EQ(packed.values.size(), at - 1);
    EXPECT_EQ(packed.columns.size(), at - 1);
  }
}

TEST(SparseMatrix, BlocksCompressedRowsAndDropping) {
  SparseMatrix a = sparse_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), b;
  a.split_off_block(b, 2, 2, 2, 2);
  expect_equal(b, {{5, 6}, {8, 9}});
  a.drop_small(4);
  a.set(1, 2, 0);
  DVector values;
  LVector columns, starts;
  a.to_compressed_rows(values, columns, starts);
  EXPECT_EQ(starts, (LVector{1, 1, 1, 2}));
  b.from_compressed_rows(values, columns, starts);
  expect_equal(b, {{0, 0, 0}, {0, 0, 0}, {7, 0, 0}});
}

TEST(SparseMatrix, FillInRenumberingAndDominantEigenvalue) {
  const SparseMatrix grid = grid_laplacian(4), chain = tridiagonal(30, -1, 2, -1);
  SparseMatrix filled;
  filled.fill_pattern(chain);
  EXPECT_EQ(filled.entry_count(), chain.entry_count());
  filled.fill_levels(grid, 0);
  EXPECT_EQ(filled.entry_count(), grid.entry_count());
  double value;
  filled.fill_levels(grid, 1);
  EXPECT_TRUE(filled.get_at(2, 5, value));
  EXPECT_FALSE(filled.get_at(3, 5, value));
  filled.fill_pattern(grid);
  EXPECT_TRUE(filled.get_at(3, 5, value));

  SparseMatrix shuffled(30, 30);
  for (int i = 1; i <= 30; ++i)
    for (int j = std::max(i - 1, 1); j <= std::min(i + 1, 30); ++j)
      shuffled.set(i * 7 % 31, j * 7 % 31, 100 * i + j);
  SparseMatrix reordered = shuffled;
  LVector perm, inverse;
  reordered.reorder_nodes(perm, inverse, false);
  EXPECT_LT(reordered.bandwidths().x, shuffled.bandwidths().x / 2);
  for (int i = 1; i <= 30; ++i)
    for (int j = 1; j <= 30; ++j) ASSERT_EQ(reordered.get(i, inverse[j]), shuffled.get(perm[i], j));

  DVectorPool vectors;
  const SparseMatrix diagonal = sparse_of({{1, 0, 0}, {0, 2, 0}, {0, 0, -3}});
  for (bool normal : {false, true})
    EXPECT_NEAR(diagonal.big_eigen(vectors, normal, nullptr, 0, 1, 1e-10), -3, 1e-8);
}

TEST(SparseMatrix, ListingsAndPictures) {
  SparseMatrix a = sparse_of({{1, 0, 2}, {0, 0, 0}, {0, 3, 4}});
  a.set(1, 2, 0);
  BStringVector names;
  names.append_text("u");
  names.append_text("g");
  CapturedFile file;
  a.print_named(file, {{1, 1, 2}, {7, 8}, names}, "T");
  a.picture_fill(file, "F");
  a.picture_band(file, "B");
  EXPECT_EQ(
      file.text(),
      "\nT\nROW u.7: \n 1.000000(u.7)  2.000000(g) \n.\nROW g: \n 3.000000(u.8)  4.000000(g) \n"
      "\nF\n(Each X represents 1 elements)\nX0X\n   \n XX\n"
      "\nB\n(1 elements per column)\n"
      "    1|    0    OXX  +2\n    2|    0    O    +0\n    3|   -1   XO    +0\n");
  a.set_print_digits(4);
  a.print_block(file, 1, 2, 1, 2, "P");
  EXPECT_TRUE(file.text().ends_with("\n(    2)      0.00 (    3)      2.00 \n"));
}

TEST(NormAccumulator, GivesThePowerMeanAndTheFirstLargest) {
  CapturedLog captured;
  for (int p = 1; p <= 16; ++p) {
    NormAccumulator norm(p);
    for (int i = 1; double x : {3, -4, 4}) norm.add(i++, x);
    EXPECT_NEAR(norm.norm(), std::pow((std::pow(3, p) + 2 * std::pow(4, p)) / 3, 1.0 / p), 1e-12);
    EXPECT_EQ(norm.index, 2);
  }
  NormAccumulator saturating(4);
  saturating.add(1, 1e80);
  EXPECT_EQ(saturating.sum, 1e300);
  EXPECT_EQ(raised_by([] { NormAccumulator(17).add(1, 1); }).message, "Bad Norm Selector");
}

}  // namespace
}  // namespace quorvex
