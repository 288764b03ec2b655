#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/load_vector.h"
#include "baselib/vectors/ring_list.h"
#include "baselib/vectors/string_vector.h"
#include "baselib/vectors/vectors.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using namespace testing_support;

template <class V>
std::vector<int> capacities(int pushes) {
  V v;
  std::vector<int> seen;
  for (int i = 1; i <= pushes; ++i) {
    EXPECT_EQ(v.push({}), i);
    if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
  }
  return seen;
}

TEST(Vector, GrowsByTheRuleOfItsFamily) {
  EXPECT_EQ(capacities<LVector>(46), (std::vector{8, 18, 30, 45, 64}));
  EXPECT_EQ(capacities<DVector2>(19), (std::vector{8, 18, 30}));
  EXPECT_EQ(capacities<BStringVector>(23), (std::vector{10, 22, 37}));
  EXPECT_EQ(capacities<LoadVector>(9), (std::vector{8, 17}));
}

TEST(Vector, OnlyNewStorageIsZero) {
  LVector v;
  EXPECT_EQ(v[0], 0);
  v = {1, 2, 3};
  v.resize(1);
  v.resize(5, -1);
  EXPECT_EQ(v, (LVector{1, 2, 3, 0, 0}));
  EXPECT_EQ(v.capacity(), 5);
}

template <class T>
void edit_at_random(T (*make)(int)) {
  std::mt19937 random(1);
  Vector<T> v, other;
  std::vector<T> model;
  for (int step = 0; step < 4000; ++step) {
    const int i = v.len > 0 ? int(random() % v.len) + 1 : 0;
    switch (i == 0 ? 0 : random() % 9) {
      case 0:
      case 1: v.push(make(step)), model.push_back(make(step)); break;
      case 2: v.push(v[i]), model.push_back(model[i - 1]); break;
      case 3: v.insert_at(i, v.back()), model.insert(model.begin() + i - 1, T(model.back())); break;
      case 4: v.remove_at(i), model.erase(model.begin() + i - 1); break;
      case 5: other.assign(v), v.release(), v.move(other); break;
      case 6: v.move(v), v.assign(v); break;
      case 7:
        EXPECT_EQ(v.pop_front(), model.front());
        model.erase(model.begin());
        break;
      case 8:
        *std::find(model.begin(), model.end(), v[i]) = T(model.back());
        model.pop_back();
        v.remove_swap(v[i]);
    }
    ASSERT_TRUE(std::equal(v.begin(), v.end(), model.begin(), model.end())) << step;
  }
}

TEST(Vector, RandomEditsMatchTheStandardVector) {
  edit_at_random(+[](int n) { return n; });
  edit_at_random(+[](int n) { return std::string(n % 40, 'x') + std::to_string(n); });
}

TEST(Vector, HoldsMoveOnlyElements) {
  Vector<std::unique_ptr<int>> v;
  for (int i = 1; i <= 50; ++i) v.push(std::make_unique<int>(i));
  v.remove_at(1);
  EXPECT_EQ(*v[1], 2);
  EXPECT_EQ(*v.pop(), 50);
}

TEST(Vector, ViewsWriteThroughButNeitherGrowNorFree) {
  CapturedLog log;
  DVector owner{1, 2, 3, 4}, view;
  view.attach(&owner[2], 2);
  view = static_cast<const DVector&>(DVector{8, 9});
  EXPECT_EQ(owner, (DVector{1, 8, 9, 4}));
  EXPECT_EQ(raised_by([&] { view.push(1); }).message, "Illegal DVector Reference Resize");
  EXPECT_TRUE(log.out.contains("(3,10) was (2,2,"));
  EXPECT_EQ(raised_by([&] { view.release(); }).message, "Illegal DVector Reference Release");
  DVector2 table(1);
  table[1].move(view);
  table.Resize(100);
  EXPECT_EQ(table[1].data, owner.data + 1);
  EXPECT_EQ(raised_by([&] { table.Release(); }).message, "Illegal DVector Reference Release");
}

TEST(Containers, RejectImpossibleSizesAndStoresThroughSlotZero) {
  CapturedLog log;
  EXPECT_EQ(raised_by([] { LVector().resize(-1); }).message, "Illegal LVector Length -1");
  EXPECT_EQ(raised_by([] { BVector(1 << 27); }).message, "Illegal BVector Length 134217728");
  EXPECT_EQ(raised_by([] { LMatrix(65536, 65536); }).message, "Illegal LMatrix Length 4294967296");
  LDVector row(2);
  row.values[0] = 1.5;
  EXPECT_EQ(raised_by([&] { row.release(); }).message, "LDVector[0] corrupt!");
  row.release();
  PVector pointers(1);
  pointers[0] = &row;
  EXPECT_EQ(raised_by([&] { pointers.Release(); }).message, "PVector zero store!");
}

TEST(Containers, ReturnEveryCountedByteAlsoAfterAnException) {
  CapturedLog log;
  AllocCounter bytes = 0;
  AllocCounter* previous = std::exchange(thread_context().alloc_counter, &bytes);
  raised_by([&] {
    LVector v(8);
    EXPECT_EQ(bytes, 9 * 4);
    LDVector2 rows;
    DVector3 cube;
    LMatrix matrix;
    BitVector bits;
    DVectorPool pool;
    for (int i = 1; i <= 70; ++i) {
      rows.resize(i);
      rows[1].push(i, i);
      cube.resize_all(i, 2);
      cube[i][2].resize(i);
      matrix.Resize(i, 1 + i / 30);
      bits.set(9 * i);
      pool.lease(i)->fill(1);
    }
    const DVector3 copy = cube;
    const auto lease = pool.lease(3);
    v.resize(-1);
  });
  thread_context().alloc_counter = previous;
  EXPECT_EQ(bytes, 0);
}

TEST(Nested, KeepsRowsBeyondItsLengthAndCopiesShapes) {
  LVector2 table{{1, 2}, {3, 4, 5}};
  EXPECT_EQ(table.push(table[2]), 3);
  table.drop_last();
  EXPECT_EQ(table[table.push_empty()], (LVector{3, 4, 5}));
  LVector2 blank;
  blank.create_like(table);
  EXPECT_EQ(blank, (LVector2{{0, 0}, {0, 0, 0}, {0, 0, 0}}));
  table.resize_all(2, 3);
  EXPECT_EQ(table, (LVector2{{1, 2, 0}, {3, 4, 5}}));
  table.clear();
  EXPECT_EQ(table, LVector2(2));
}

TEST(Matrix, KeepsItsElementsThroughGrowthAndReshaping) {
  CapturedLog log;
  LMatrix m(2, 3);
  m.set_column(LVector{7, 8}, 3);
  m.Resize(40, 3);
  m.Resize(3, 4);
  LVector column;
  m.get_column(column, 3, 1);
  EXPECT_EQ(column, (LVector{0, 7, 8, 0}));
  m.set_column(LVector{5}, 3);
  EXPECT_EQ(m[1][3] + m(2, 3), 5);
  LMatrix view;
  view.attach(m.row(2), 2, 4);
  EXPECT_EQ(raised_by([&] { view.assign(m); }).message, "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_by([&] { view.Resize(1, 4); }).message, "Illegal LMatrix Reference Resize");
  EXPECT_EQ(raised_by([&] { m.move(view); }).message, "Move(reference) is illegal.");
}

TEST(SparseRow, RandomEditsMatchAMap) {
  std::mt19937 random(2);
  for (int columns : {8, 200}) {
    LDVector row;
    std::map<int, double> model;
    for (int step = 1; step <= 3000; ++step) {
      const int key = int(random() % columns) + 1;
      int cursor = 0;
      row.seek(key / 2, &cursor);
      const bool found = row.seek(key, &cursor);
      ASSERT_EQ(found, model.contains(key));
      if (step % 3 == 0) {
        row.set(key, model[key] = step);
      } else if (found) {
        row.remove_at(cursor);
        model.erase(key);
      } else {
        row.insert_at(cursor + 1, key, model[key] = step);
      }
      ASSERT_EQ(row.len, int(model.size()));
      int i = 0;
      for (const auto& [column, value] : model) {
        ASSERT_EQ(row.keys[++i], column);
        ASSERT_EQ(row.values[i], value);
      }
    }
  }
}

TEST(BitVector, MatchesASetAcrossWordBoundaries) {
  const int edges[] = {1, 30, 31, 32, 33, 63, 64, 65, 97};
  const auto members = [](const BitVector& bits) {
    std::set<int> found;
    for (int p = bits.next_set(0); p; p = bits.next_set(p)) found.insert(p);
    EXPECT_EQ(bits.count(), int(found.size()));
    return found;
  };
  for (int a : edges) {
    for (int b : edges) {
      BitVector bits(96), shorter;
      bits.set_range(a, b);
      std::set<int> model;
      for (int p = std::min(a, 96); a <= b && p <= std::min(b, 96); ++p) model.insert(p);
      EXPECT_EQ(members(bits), model);
      shorter.set(32);
      EXPECT_EQ(bits.and_assign_any(shorter) != 0, model.contains(32));
      EXPECT_EQ(members(bits), model.contains(32) ? std::set{32} : std::set<int>{});
    }
  }
  BitVector full(40);
  full.fill(~0u);
  EXPECT_EQ(full.count(), 40);
  EXPECT_FALSE(full.get(41) || BitVector().get(0) || BitVector().any());
}

TEST(WorkPool, NeverLendsOneVectorTwice) {
  LVectorPool pool;
  const LVector* first = pool.lease(5).get();
  {
    const auto empty = pool.lease(0);
    EXPECT_EQ(empty.get(), first);
    EXPECT_NE(pool.lease(0).get(), first);
  }
  std::atomic<int> clashes = 0;
  ServiceThreadVector(8).service(8, "borrow", [&](int, int, int worker) {
    for (int round = 0; round < 2000; ++round) {
      const auto work = pool.lease(64);
      work->fill(worker);
      clashes += std::count(work->begin(), work->end(), worker) != 64;
    }
  });
  EXPECT_EQ(clashes, 0);
}

TEST(StringVector, OrdersByLengthAndReusesBlankEntries) {
  BStringVector names;
  for (const char* name : {"b", "aa", "a", "b"}) names.insert_sorted(name);
  EXPECT_EQ(names, (BStringVector{"a", "b", "aa"}));
  names.blank_matching("b");
  EXPECT_EQ(names.add_unique("New"), 2);
  EXPECT_EQ(names.add_unique("aa"), 3);
  EXPECT_EQ(names.find("new"), 0);
  EXPECT_EQ(names.find_nocase("new"), 2);
}

TEST(LoadVector, StoresInOrderAtTheRecordedWidth) {
  std::uint16_t narrow[2] = {0, 5};
  int whole = 0;
  double real = 0;
  LoadVector stores;
  stores.push_int(&whole, 7);
  stores.push_int(&whole, -9);
  stores.push_short(narrow, 70000);
  stores.push_double(&real, 0.1);
  stores.apply();
  EXPECT_EQ(std::tuple(whole, narrow[0], narrow[1], real), std::tuple(-9, 4464, 5, 0.1));
}

TEST(RingList, DropsItsOldestItem) {
  CapturedLog log;
  LClist ring(3), other(2);
  ring.push2(1, 2);
  other.push3(0, 3, 4);
  ring.append_from(other);
  EXPECT_EQ(ring.find(4), 3);
  EXPECT_EQ((LVector{ring.pop_front(), ring.pop_back(), ring.pop_back(), ring.pop_front(),
                     other.count()}),
            (LVector{2, 4, 3, 0, 0}));
  EXPECT_EQ(raised_by([] { LClist().push(1); }).message, "Illegal LClist Not Allocated");
}

}  // namespace
}  // namespace quorvex
