#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/worker_pool.h"
#include "engine/domain/domain.h"
#include "engine/exchange/transfer_file.h"
#include "tests/engine/exchange/two_material_square.h"
#include "tests/support/captured_log.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::read_file;
using testing_support::ScratchFolder;

/// The unit square in four triangles, material 1 left of x = 0.5 and 2 right of it, with a dead
/// cell among them, numbered for the quadratic basis.
struct QuadraticSquare {
  CompMesh mesh{nullptr, false, true};
  domain geometry;
  DVector u, v;

  QuadraticSquare() {
    testing_support::make_two_material_square(mesh);
    mesh.resolve_nabors();
    mesh.build_side_lists(false);
    mesh.set_basis(2, 2, 1);
    mesh.build_coefficients();
    u.resize(mesh.coefficients());
    v.resize(mesh.coefficients());
    for (int s = 1; s <= mesh.coefficients(); ++s) {
      u[s] = 1.0 / 3 + s;
      v[s] = std::sqrt(2.0) * s * 1e-5;
    }
  }
};

TransferHeader header() {
  return {.coordinate_names = {"x", "y"},
          .materials = 2,
          .ngrid = 12,
          .flags = {1, 0, 1024, 0},
          .time = 1.0 / 3,
          .deltat = 0.1,
          .zcurvature = 0.01,
          .controls = {{{1, 2, 3, 4}, 0.25}}};
}

// Under DEBUG TIMING the writer and the readers time their sections, in file order; without it
// they write nothing.
TEST(TransferFile, TimingLinesFollowTheSections) {
  QuadraticSquare square;
  ScratchFolder folder;
  for (const bool timing : {true, false}) {
    testing_support::CapturedLog captured;
    timing_flag = timing;
    write_transfer(folder / "t.xfr", "", header(), {{.name = "u", .coefficients = &square.u}},
                   square.mesh, square.geometry);
    write_transfer_v6(folder / "t.dat", "", "t", header(),
                      {{.name = "u", .coefficients = &square.u}}, square.mesh, square.geometry);
    TransferRecord record;
    ASSERT_TRUE(read_transfer(folder / "t.xfr", record));
    ASSERT_TRUE(read_transfer(folder / "t.dat", record));
    timing_flag = false;
    std::vector<std::string> labels;
    std::istringstream lines(captured.out.text());
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find(" Time= ");
      if (line.starts_with("Timing: ") && at != std::string::npos && line.ends_with(" ms"))
        labels.push_back(line.substr(8, at - 8));
    }
    using Labels = std::vector<std::string>;
    if (!timing) {
      EXPECT_EQ(labels, Labels{});
      continue;
    }
    // Version 6 has a block of each material.
    EXPECT_EQ(labels, (Labels{"Domain Data",
                              "Node Data",
                              "Side Data",
                              "Cell Data",
                              "Total Export",
                              "Domain Data",
                              "Node Data",
                              "Cell Data",
                              "Node Data",
                              "Cell Data",
                              "Total Export",
                              "Read Domain",
                              "Node Data",
                              "SIDE Data",
                              "Cell Data",
                              "Total Transfer",
                              "Read Domain",
                              "Node Data",
                              "Cell Data",
                              "Node Data",
                              "Cell Data",
                              "Build Mesh",
                              "Convert to Power Basis",
                              "Total Transfer"}));
  }
}

// Histories travel exactly, with labels that need either quote, an abscissa of their own, a
// series per point, and twelve samples over two records.
TEST(TransferFile, HistoriesComeBackExactly) {
  QuadraticSquare square;
  ScratchFolder folder;
  TransferHistories histories;
  for (int t = 0; t < 12; ++t) histories.times.push_back(t / 3.0);
  TransferHistory at_points{.expressions = {"u", "u'"}, .points = {"(1, 2)", "a\"b"}};
  at_points.reals = {-1e37, 0.5, 1.0 / 3, 2};
  at_points.state = 1;
  at_points.values.resize(2, std::vector<std::vector<double>>(2));
  for (int e = 0; e < 2; ++e)
    for (int p = 0; p < 2; ++p)
      for (double t : histories.times) at_points.values[e][p].push_back(std::exp(t) * (e + 2 * p));
  TransferHistory versus{.expressions = {"energy"}, .abscissa_name = "x^2"};
  versus.values = {{histories.times}};
  for (double t : histories.times) versus.abscissas.push_back(t * t);
  histories.histories = {at_points, versus};
  const std::string path = folder / "histories.xfr";
  write_transfer(path, "", header(), {{.name = "u", .coefficients = &square.u}}, square.mesh,
                 square.geometry, histories);

  TransferRecord record;
  ASSERT_TRUE(read_transfer(path, record));
  const TransferHistories& read = record.histories;
  EXPECT_EQ(read.times, histories.times);
  ASSERT_EQ(read.histories.size(), 2u);
  for (std::size_t h = 0; h < 2; ++h) {
    const TransferHistory &got = read.histories[h], &wanted = histories.histories[h];
    EXPECT_EQ(got.expressions, wanted.expressions);
    EXPECT_EQ(got.points, wanted.points);
    EXPECT_EQ(got.reals, wanted.reals);
    EXPECT_EQ(got.state, wanted.state);
    EXPECT_EQ(got.abscissa_name, wanted.abscissa_name);
    EXPECT_EQ(got.abscissas, wanted.abscissas);
    EXPECT_EQ(got.values, wanted.values);
  }
  EXPECT_NEAR(record.slot_value(0, 3, 1), square.u[3], 1e-9 * square.u[3]);

  // Without samples there is no section.
  write_transfer(path, "", header(), {}, square.mesh, square.geometry,
                 {.histories = histories.histories});
  EXPECT_EQ(read_file(path).find("HISTORIES"), std::string::npos);
}

/// Writes of this process past `bytes` fail with EFBIG, as on a disk that is full, for a scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  void (*signal_)(int);
  rlimit before_{};
};

// A file that cannot be written whole is told apart from one that cannot be opened, and neither
// costs the file that an earlier write left.
TEST(TransferFile, AFailedWriteSaysSoAndKeepsTheEarlierFile) {
  QuadraticSquare square;
  ScratchFolder folder;
  const std::string path = folder / "kept.xfr";
  const auto write = [&](const std::string& to) {
    return write_transfer(to, "", header(), {{.name = "u", .coefficients = &square.u}}, square.mesh,
                          square.geometry);
  };
  ASSERT_EQ(write(path), TransferWrite::written);
  const std::string before = read_file(path);
  ASSERT_GT(before.size(), 600u);
  {
    const FileSizeLimit full(500);
    errno = 0;
    EXPECT_EQ(write(path), TransferWrite::failed);
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(read_file(path), before);
  EXPECT_FALSE(std::filesystem::exists(draft_path(path)));
  TransferRecord record;
  EXPECT_TRUE(read_transfer(path, record));

  // A device is written where it is; this one is always full.
  if (std::filesystem::exists("/dev/full")) {
    errno = 0;
    EXPECT_EQ(write("/dev/full"), TransferWrite::failed);
    EXPECT_EQ(errno, ENOSPC);
  }
  EXPECT_EQ(write(folder.path()), TransferWrite::not_opened) << "a folder";
  EXPECT_EQ(write(folder / "missing/t.xfr"), TransferWrite::not_opened);
  EXPECT_EQ(read_file(path), before);
}

TEST(TransferFile, MeshAndValuesComeBackFromTheFile) {
  QuadraticSquare square;
  ScratchFolder folder;
  const std::string path = folder / "square.xfr";
  write_transfer(path, "{\nTitle: square\n}\n", header(),
                 {{.name = "u^2", .coefficients = &square.u},
                  {.name = "k", .constant = 0.1},
                  {.name = "a'b", .coefficients = &square.v}},
                 square.mesh, square.geometry);
  const std::string text = read_file(path);
  EXPECT_NE(text.find(" 3 VARIABLES\n \"u^2\"\n k = 0.10000000000000001 \n \"a'b\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" TIME = 0.33333333333333331\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("0 ENDFILE\n"));

  TransferRecord record;
  ASSERT_TRUE(read_transfer(path, record));
  const CompMesh& mesh = *record.mesh;
  EXPECT_EQ(record.version, 7);
  EXPECT_EQ(record.header.time, 1.0 / 3) << "a restart resumes at the very time";
  EXPECT_EQ(record.header.flags, (std::vector<int>{1, 0, 1024, 0}));
  ASSERT_EQ(record.header.controls.size(), 1u);
  EXPECT_EQ(record.header.controls[0].location[3], 4);
  EXPECT_EQ(record.names, (std::vector<std::string>{"u^2", "k", "a'b"}));
  EXPECT_EQ(record.stored[1], 0.1);
  ASSERT_EQ(mesh.cells(), 4) << "the dead cell is not written";
  ASSERT_EQ(mesh.nodes(), square.mesh.nodes());
  EXPECT_EQ(mesh.sides(), square.mesh.sides());
  EXPECT_EQ(mesh.coefficients(), square.mesh.coefficients());
  for (int n = 1; n <= mesh.nodes(); ++n) {
    EXPECT_EQ(mesh.POS[n], square.mesh.POS[n]);
    EXPECT_EQ(mesh.NODECOF[n], square.mesh.NODECOF[n]);
  }
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(mesh.NODIX[c], square.mesh.NODIX[c + 1]);
    EXPECT_EQ(mesh.CELLMAT[c], square.mesh.CELLMAT[c + 1]);
    for (int k = 1; k <= 3; ++k) {
      const int old = square.mesh.NABOR[c + 1][k];
      EXPECT_EQ(mesh.NABOR[c][k], old ? old - 1 : 0);
    }
    for (int j = 1; j <= 6; ++j)
      EXPECT_EQ(mesh.cell_coefficient(c, j), square.mesh.cell_coefficient(c + 1, j));
  }
  for (int s = 1; s <= mesh.coefficients(); ++s) {
    EXPECT_NEAR(record.slot_value(0, s, 1), square.u[s], 1e-9 * square.u[s]);
    EXPECT_NEAR(record.slot_value(2, s, 2), square.v[s], 1e-9 * square.v[s]);
  }
  // The slots on the interface come with both materials and keep a row for each.
  EXPECT_EQ(record.jump_slots.size(), 3u) << "two nodes and a side";
  for (int s : record.jump_slots)
    for (int m : {1, 2}) EXPECT_NEAR(record.slot_value(0, s, m), square.u[s], 1e-9 * square.u[s]);
  EXPECT_FALSE(std::filesystem::exists(draft_path(path))) << "no temporary file is left";

  // Histories of another writer are read through.
  std::string with_history = text;
  with_history.replace(with_history.rfind("0 ENDFILE"), 9,
                       " 1 HISTORIES 2\n 0 1\n 1 HISTORY 0 0 0 0 0 0 0\n'u'\n 5 6\n0 ENDFILE");
  TransferRecord again;
  ASSERT_TRUE(read_transfer(folder.write("history.xfr", with_history), again));
  EXPECT_EQ(again.mesh->cells(), 4);
}

TEST(TransferFile, APoolWritesTheSameText) {
  // Enough nodes, sides and cells for several blocks of lines, with dead cells among them.
  CompMesh mesh{nullptr, false, true};
  mesh.set_basis(2, 1, 1);
  constexpr int kAcross = 130, kUp = 80;
  for (int j = 0; j < kUp; ++j)
    for (int i = 0; i < kAcross; ++i) mesh.new_node({i * 0.1, j * 0.1 + i * 1e-7, 0});
  std::vector<int> dead;
  for (int j = 0; j + 1 < kUp; ++j) {
    for (int i = 0; i + 1 < kAcross; ++i) {
      const int a = j * kAcross + i + 1, b = a + 1, c = a + kAcross, d = c + 1;
      mesh.new_cell2(a, b, d, 1);
      const int upper = mesh.new_cell2(a, d, c, 1);
      if ((i + j) % 7 == 0) dead.push_back(upper);
    }
  }
  for (int cell : dead) mesh.clear_cell(cell);
  mesh.resolve_nabors();
  mesh.build_side_lists(false);
  mesh.set_basis(2, 2, 1);
  mesh.build_coefficients();
  DVector u(mesh.coefficients());
  for (int s = 1; s <= mesh.coefficients(); ++s) u[s] = std::sin(s * 0.37) / 3;
  ASSERT_GT(mesh.nodes(), 2 * 4096);

  ScratchFolder folder;
  domain geometry;
  const auto write = [&](const std::string& path, ServiceThreadVector* pool) {
    return write_transfer(path, "", header(), {{.name = "u", .coefficients = &u}}, mesh, geometry,
                          {}, pool);
  };
  const auto written = [&](const char* name, ServiceThreadVector* pool) {
    const std::string path = folder / name;
    EXPECT_EQ(write(path, pool), TransferWrite::written);
    return read_file(path);
  };
  const std::string alone = written("alone.xfr", nullptr);
  for (int workers : {2, 5}) {
    ServiceThreadVector pool{workers};
    EXPECT_EQ(written("shared.xfr", &pool), alone) << workers << " workers";
  }

  // A write that fails with blocks still to come says so and leaves the earlier file whole.
  ServiceThreadVector pool{4};
  const std::string path = folder / "shared.xfr";
  {
    const FileSizeLimit full(alone.size() / 2);
    errno = 0;
    EXPECT_EQ(write(path, &pool), TransferWrite::failed);
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(read_file(path), alone);
  EXPECT_FALSE(std::filesystem::exists(draft_path(path)));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(write("/dev/full", &pool), TransferWrite::failed);
  }
  TransferRecord record;
  ASSERT_TRUE(read_transfer(folder / "alone.xfr", record));
  EXPECT_EQ(record.mesh->cells(), mesh.live_cells());
  EXPECT_EQ(record.mesh->POS[record.mesh->nodes()], mesh.POS[mesh.nodes()]);
}

/// The second number of each of the `count` lines below the line in `text` that holds `heading`.
std::vector<int> second_numbers(const std::string& text, const char* heading, int count) {
  std::istringstream in(text.substr(text.find('\n', text.find(heading)) + 1));
  std::vector<int> numbers;
  std::string line;
  for (int k = 1; k <= count && std::getline(in, line); ++k) {
    std::istringstream words(line);
    int number = 0, second = -1;
    words >> number >> second;
    numbers.push_back(second);
  }
  return numbers;
}

// Stored files hold these numbers: a side's curved 1, periodic 2 and jump 4 with its kind from
// bit 4 up, a cell's boundary 1 and curved 2. Reader and writer agreeing is not enough.
TEST(TransferFile, FlagWordsOfSidesAndCellsKeepTheirNumbers) {
  QuadraticSquare square;
  CompMesh& mesh = square.mesh;
  struct Mark {
    MeshFlags flags;
    int kind, word;
  };
  constexpr MeshFlags kSideBits = SideFlag::curved | SideFlag::periodic | SideFlag::jump;
  const Mark sides[] = {{SideFlag::periodic, 5, 2 + 5 * 16},
                        {SideFlag::curved | SideFlag::jump, 1, 1 + 4 + 16},
                        {0, 0, 0},
                        {kSideBits, 15, 7 + 15 * 16}};
  std::vector<int> side_words, side_kinds;
  std::vector<MeshFlags> side_flags;
  for (int s = 1, k = 0; s <= mesh.sides(); ++s) {
    if (!mesh.side_live(s)) continue;
    const Mark& mark = sides[k++ % 4];
    mesh.SIDEFLAGS[s] = (mesh.SIDEFLAGS[s] & ~kSideBits) | mark.flags;
    mesh.SIDEKIND[s] = static_cast<std::uint8_t>(mark.kind);
    side_words.push_back(mark.word);
    side_kinds.push_back(mark.kind);
    side_flags.push_back(mark.flags);
  }
  constexpr MeshFlags kCellBits = CellFlag::boundary | CellFlag::curved;
  const Mark cells[] = {
      {CellFlag::boundary, 0, 1}, {CellFlag::curved, 0, 2}, {kCellBits, 0, 3}, {0, 0, 0}};
  std::vector<int> cell_words;
  for (int c = 1, k = 0; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    mesh.CELLFLAGS[c] = (mesh.CELLFLAGS[c] & ~kCellBits) | cells[k].flags;
    cell_words.push_back(cells[k++].word);
  }
  ScratchFolder folder;
  const std::string path = folder / "flags.xfr";
  write_transfer(path, "{ flags }\n", header(), {{.name = "u", .coefficients = &square.u}}, mesh,
                 square.geometry);
  const std::string text = read_file(path);
  const int count = static_cast<int>(side_words.size());
  ASSERT_NE(text.find(" SIDES "), std::string::npos) << text;
  EXPECT_EQ(second_numbers(text, " SIDES ", count), side_words) << text;
  EXPECT_EQ(second_numbers(text, " 4 CELLS", 4), cell_words) << text;

  TransferRecord record;
  ASSERT_TRUE(read_transfer(path, record));
  const CompMesh& back = *record.mesh;
  ASSERT_EQ(back.sides(), count);
  for (int s = 1; s <= count; ++s) {
    EXPECT_EQ(back.SIDEFLAGS[s] & kSideBits, side_flags[s - 1]) << "side " << s;
    EXPECT_EQ(back.SIDEKIND[s], side_kinds[s - 1]) << "side " << s;
  }
  for (int c = 1; c <= 4; ++c)
    EXPECT_EQ(back.CELLFLAGS[c] & kCellBits, cells[c - 1].flags) << "cell " << c;
}

// Version 6: per material a block of positions with values at them, read back into one mesh
// whose materials meet across image sides and keep their own values.
TEST(TransferFile, QuadraticTwoMaterialVersion6FileJoinsItsBlocks) {
  QuadraticSquare square;
  ScratchFolder folder;
  const CompMesh& mesh = square.mesh;
  // u = x + 2y + 10 m at the coefficient positions of each material's cells.
  std::vector<DVector> tables(3);
  for (DVector& table : tables) table.resize(mesh.coefficients());
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    const int m = mesh.CELLMAT[c];
    for (int j = 1; j <= mesh.basis->Ndof; ++j) {
      const DPoint3 p = mesh.cell_point(c, mesh.dof_coords(j, c));
      tables[m][mesh.cell_coefficient(c, j)] = p.x + 2 * p.y + 10 * m;
    }
  }
  const std::string path = folder / "square.dat";
  write_transfer_v6(path, "", "square", header(),
                    {{.name = "u", .by_material = &tables}, {.name = "k", .constant = 2}}, mesh,
                    square.geometry);
  const std::string text = read_file(path);
  EXPECT_NE(text.find(" Quorvex v600 Transfer File\nsquare\n 2 DIMENSIONS\n x\n y\n 5 BASIS\n"
                      " 6 DOF\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(" 0 NODES\n"));

  TransferRecord record;
  ASSERT_TRUE(read_transfer(path, record));
  const CompMesh& back = *record.mesh;
  EXPECT_EQ(record.version, 6);
  EXPECT_EQ(record.header.materials, 2);
  ASSERT_EQ(back.cells(), 4);
  EXPECT_EQ(back.nodes(), 8) << "the two nodes of the interface once per material";
  int across = 0;
  for (int c = 1; c <= 4; ++c)
    for (int k = 1; k <= 3; ++k)
      if (back.NABOR[c][k] < 0) {
        ++across;
        EXPECT_NE(back.CELLMAT[-back.NABOR[c][k]], back.CELLMAT[c]);
      }
  EXPECT_EQ(across, 2) << "one pair of neighbours across the interface";
  // The vertex coefficients are the values there: both sides keep theirs.
  for (int n = 1; n <= back.nodes(); ++n) {
    const DPoint3& p = back.POS[n];
    const int m = back.CELLMAT[back.NODECELLS[n][1]];
    EXPECT_NEAR(record.slot_value(0, back.NODECOF[n], m), p.x + 2 * p.y + 10 * m, 1e-9) << n;
  }
  EXPECT_EQ(record.stored[1], 2);
}

// Damaged files end in the reader's errors, located in the file.
TEST(TransferFile, DamagedFilesFailWithTheirMessages) {
  QuadraticSquare square;
  ScratchFolder folder;
  const std::string good = folder / "good.xfr";
  write_transfer(good, "", header(), {{.name = "u", .coefficients = &square.u}}, square.mesh,
                 square.geometry);
  const std::string text = read_file(good);
  const auto cells = text.find(" 4 CELLS\n");
  ASSERT_NE(cells, std::string::npos);
  const auto replaced = [&](const std::string& from, const std::string& to, std::size_t after = 0) {
    std::string changed = text;
    const auto at = changed.find(from, after);
    return at == std::string::npos ? std::string() : changed.replace(at, from.size(), to);
  };
  // Every number in range, but the first cell's second and third corners swapped: the cell is
  // turned over and no longer links with its neighbours as the file says.
  const auto turned_over = [&] {
    const auto row = text.find('\n', cells) + 1;
    std::istringstream fields(text.substr(row, text.find('\n', row) - row));
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    std::swap(words[3], words[4]);
    std::string line;
    for (const std::string& word : words) line += " " + word;
    return text.substr(0, row) + line + text.substr(text.find('\n', row));
  };
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"cut", text.substr(0, cells + 40), "Bad Transfer Item"},
      {"node beyond the list", replaced(" 1 0 1 ", " 1 0 99 ", cells), "Bad Transfer Item"},
      {"zero node", replaced(" 1 0 1 ", " 1 0 0 ", cells), "Illegal Zero node link"},
      {"huge count", replaced(" 6 NODES", " 600000000 NODES"), "Bad Transfer Item"},
      {"misnumbered", replaced("\n 2 ", "\n 3 ", text.find(" NODES")), "Node Misnumbered"},
      {"old", replaced("v700", "v400"), "Old file format no longer supported"},
      {"not a transfer file", "hello", "Invalid Transfer File"},
      {"basis", replaced("BASIS tri6", "BASIS tri3"), "BASIS Tag mismatch"},
      {"slot", replaced("COEFFICIENTS 1\n 1 ", "COEFFICIENTS 1\n 9999 "), "Bad Transfer Item"},
      {"cell turned over", turned_over(), "Bad Mesh (cell 1)"},
      {"slot repeated", replaced("\n 1 ", "\n 2 ", text.find("COEFFICIENTS")),
       "Coefficient Misnumbered"},
      // A section counted nought has lost its records: the field would read as zero everywhere.
      {"no coefficients",
       std::regex_replace(text, std::regex(" \\d+ COEFFICIENTS"), " 0 COEFFICIENTS"),
       "Bad Transfer Item"},
      {"no nodes", replaced(" 6 NODES", " 0 NODES"), "Bad Transfer Item"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.name;
    const std::string path = folder.write("bad.xfr", c.text);
    TransferRecord record;
    try {
      read_transfer(path, record);
      ADD_FAILURE() << c.name << " was read";
    } catch (const RTException& e) {
      EXPECT_EQ(e.category, stop_parse) << c.name;
      EXPECT_NE(e.message.find(c.message), std::string::npos) << c.name << ": " << e.message;
      ASSERT_TRUE(e.location) << c.name;
      EXPECT_GT(e.location->start_line, 0) << c.name;
    }
  }
  TransferRecord record;
  EXPECT_FALSE(read_transfer(folder / "missing.xfr", record));

  // A cubic side's two slots made one: the value of the other would be lost.
  QuadraticSquare cubic;
  cubic.mesh.set_basis(2, 3, 1);
  cubic.mesh.build_coefficients();
  cubic.u.resize(cubic.mesh.coefficients());
  write_transfer(good, "", header(), {{.name = "u", .coefficients = &cubic.u}}, cubic.mesh,
                 cubic.geometry);
  std::string side_slots = read_file(good);
  const auto row = side_slots.find('\n', side_slots.find(" SIDES")) + 1;
  const auto end = side_slots.find('\n', row);
  std::istringstream fields(side_slots.substr(row, end - row));
  std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
  words.back() = words[words.size() - 2];
  std::string line;
  for (const std::string& word : words) line += " " + word;
  ASSERT_TRUE(read_transfer(good, record));
  try {
    read_transfer(folder.write("bad.xfr", side_slots.replace(row, end - row, line)), record);
    ADD_FAILURE() << "a side slot named twice was read";
  } catch (const RTException& e) {
    EXPECT_NE(e.message.find("Coefficient Misnumbered"), std::string::npos) << e.message;
  }

  // The histories: a wrong tag, a count beyond the file, a cut series.
  TransferHistories histories{.times = {0, 0.5, 1}};
  histories.histories.push_back({.expressions = {"u"}, .values = {{{1, 2, 3}}}});
  write_transfer(good, "", header(), {}, square.mesh, square.geometry, histories);
  const std::string with_histories = read_file(good);
  const auto series = with_histories.find("'u'\n");
  ASSERT_NE(series, std::string::npos);
  const std::pair<std::string, const char*> history_cases[] = {
      {std::regex_replace(with_histories, std::regex(" HISTORY "), " HISTORX "),
       "Expected HISTORY"},
      {std::regex_replace(with_histories, std::regex("HISTORIES 3"), "HISTORIES 300000000"),
       "Bad Transfer Item"},
      {with_histories.substr(0, series + 8), "Number expected"},
  };
  for (const auto& [damaged, message] : history_cases) {
    const std::string path = folder.write("bad.xfr", damaged);
    try {
      read_transfer(path, record);
      ADD_FAILURE() << message << " was not reported";
    } catch (const RTException& e) {
      EXPECT_NE(e.message.find(message), std::string::npos) << e.message;
    }
  }

  // Cut anywhere, the file fails as a script error, or (cut in a tag of no entries) reads as
  // one without a mesh.
  for (std::size_t cut = 0; cut + 12 < text.size(); cut += 37) {
    const std::string path = folder.write("cut.xfr", text.substr(0, cut));
    try {
      read_transfer(path, record);
      EXPECT_EQ(record.mesh->nodes(), 0) << "a file cut at " << cut << " was read";
    } catch (const RTException& e) {
      EXPECT_EQ(e.category, stop_parse) << cut;
    }
  }
}

}  // namespace
}  // namespace quorvex
