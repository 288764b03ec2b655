#include "engine/script/table_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/script/coordinates.h"

namespace quorvex::script {
namespace {

constexpr char kRepair[] = "\nPlease EXIT Quorvex to repair the file.";
/// No table of more values can be held.
constexpr double kMaxTableValues = std::numeric_limits<int>::max();

int data_keyword() {
  static const int symbol = [] {
    const GrammarTables& grammar = table_grammar();
    for (int s = 1; s <= grammar.terminals; ++s)
      if (std::string_view(grammar.symbol_names[s]) == "DATA") return s;
    uncle("The table grammar has no DATA");
  }();
  return symbol;
}

// Smoothing solves u - a u'' = F (in two dimensions u - a u_xx - b u_yy = F) by over-relaxed
// Gauss-Seidel sweeps on the table's own non-uniform grid, with the edge values held.

constexpr double kOverRelaxation = 1.8;
constexpr int kMaxSweeps = 1000;
constexpr double kSmoothTolerance = 1e-6;

/// Replaces u by its over-relaxed update towards g; returns the squared change.
double relax_to(double& u, double g) {
  const double next = (1 - kOverRelaxation) * u + kOverRelaxation * g;
  const double change = next - u;
  u = next;
  return change * change;
}

struct Spacing {
  double below, above, product;  ///< h1, h2 and h1 h2 (h1 + h2)
};

Spacing spacing(const DVector& axis, int i) {
  const double h1 = axis[i] - axis[i - 1], h2 = axis[i + 1] - axis[i];
  return {h1, h2, h1 * h2 * (h1 + h2)};
}

/// One sweep along a line of values: `at(i)` is the value at point i of `axis`, `data(i)` the
/// table's.
template <class At, class Data>
double relax_line(const DVector& axis, double a, At at, Data data) {
  double change = 0;
  for (int i = 2; i < axis.size(); ++i) {
    const auto [h1, h2, e] = spacing(axis, i);
    const double g =
        (data(i) * e + 2 * a * (h1 * at(i + 1) + h2 * at(i - 1))) / (2 * a * (h1 + h2) + e);
    change += relax_to(at(i), g);
  }
  return change;
}

double relax1d(std::vector<double>& u, const DVector& x, const GridTable& f, double a) {
  return relax_line(
      x, a, [&](int i) -> double& { return u[i - 1]; }, [&](int i) { return f.at(i); });
}

double relax2d(std::vector<double>& u, const DVector& x, const DVector& y, const GridTable& f,
               double a, double b) {
  const int nx = x.size(), ny = y.size();
  const auto at = [&](int i, int j) -> double& { return u[(j - 1) * nx + (i - 1)]; };
  const auto row = [&](int j) {
    return relax_line(
        x, a, [&](int i) -> double& { return at(i, j); }, [&](int i) { return f.at(i, j); });
  };
  double change = row(1);
  for (int j = 2; j < ny; ++j) {
    const auto [k1, k2, o] = spacing(y, j);
    const auto column_update = [&](int i) {
      const double g = (f.at(i, j) * o + 2 * b * (k1 * at(i, j + 1) + k2 * at(i, j - 1))) /
                       (2 * b * (k1 + k2) + o);
      return relax_to(at(i, j), g);
    };
    change += column_update(1);
    for (int i = 2; i < nx; ++i) {
      const auto [h1, h2, e] = spacing(x, i);
      const double along_x = a * o * (h1 * at(i + 1, j) + h2 * at(i - 1, j));
      const double along_y = b * e * (k1 * at(i, j + 1) + k2 * at(i, j - 1));
      const double g = (f.at(i, j) * e * o + 2 * (along_x + along_y)) /
                       (2 * (a * o * (h1 + h2) + b * e * (k1 + k2)) + e * o);
      change += relax_to(at(i, j), g);
    }
    if (nx > 1) change += column_update(nx);
  }
  if (ny > 1) change += row(ny);
  return change;
}

/// Sweeps until the change is small against the data; returns the smoothed values.
template <class Sweep>
std::vector<double> relax(std::vector<double> u, Sweep sweep) {
  double size = 0;
  for (const double value : u) size += value * value;
  if (size == 0) return u;  // zero data stay zero
  for (int pass = 0; pass < kMaxSweeps; ++pass)
    if (std::sqrt(sweep(u) / size) < kSmoothTolerance) break;
  return u;
}

double trapezoid(const DVector& x, const std::vector<double>& f) {
  double sum = 0;
  for (int i = 1; i < x.size(); ++i) sum += (x[i + 1] - x[i]) * (f[i - 1] + f[i]) / 2;
  return sum;
}

}  // namespace

ParseTable::ParseTable(ParsePde& parser, const TextLoc& statement, bool spline)
    : Parser(table_grammar()), parser_(parser), statement_(statement), spline_(spline) {}

bool ParseTable::open(const std::string& path) {
  if (!file_.open(path)) return false;
  reader_.set_text(file_);
  return true;
}

void ParseTable::preset_code(int code) {
  for (int& slot : codes_)
    if (slot == 0) {
      slot = code;
      return;
    }
}

void ParseTable::read() {
  blocks_read_ = 0;
  parse();
  if (blocks_read_ < block_count())
    statement_.Parse_Error(format_text("Table <%s> Has NO DATA\nPlease EXIT Quorvex and repair it.",
                                       table(blocks_[blocks_read_]).name.c_str()));
}

int ParseTable::readsymbol(int position) {
  Value& value = values_[position];
  value = {};
  switch (reader_.next_checked()) {
    case BToken::Type::end: value.token = TableToken::eof; break;
    case BToken::Type::word:
      if (equal_nocase(reader_.word, "DATA")) return data_keyword();
      value.token = TableToken::identifier;
      value.text = upper_case(reader_.word);
      break;
    case BToken::Type::integer:
      value.token = TableToken::integer;
      value.real = static_cast<double>(reader_.integer);
      break;
    case BToken::Type::real:
      value.token = TableToken::real;
      value.real = reader_.real;
      break;
    case BToken::Type::string:
      value.token = TableToken::string;
      value.text = upper_case(reader_.string);
      break;
    default:
      if (reader_.ch == '+') {
        value.token = TableToken::plus;
      } else if (reader_.ch == '-') {
        value.token = TableToken::minus;
      } else {
        table_error("Illegal Character");
      }
  }
  return static_cast<int>(value.token);
}

int ParseTable::resume_symbol(int to, int from, int symbol) {
  // A reduction ahead of the name that follows a coordinate's values lowers the stack: the name's
  // value goes down with its token.
  if (to != from) values_[to] = std::move(values_[from]);
  return symbol;
}

void ParseTable::rpterror(int, int, std::span<const std::uint16_t>) {
  table_error("Illegal Symbol");
}

void ParseTable::action(int number, int first, int last) {
  using A = TableAction;
  switch (static_cast<A>(number)) {
    case A::coord: coord(values_[first], values_[last].real); break;
    case A::coordreal: coordreal(values_[last].real); break;
    case A::data: data(); break;
    case A::datareal: datareal(values_[last].real); break;
    case A::positive: values_[first].real = values_[last].real; break;
    case A::negate: values_[first].real = -values_[last].real; break;
    default: break;
  }
}

void ParseTable::table_error(const std::string& message) const {
  reader_.span().Parse_Error(message);
}

void ParseTable::check_point_count() const {
  if (coordinates_ > 0 && axes_[coordinates_ - 1].size() != declared_)
    table_error(std::string("Wrong Number of Coordinate Points") + kRepair);
}

int table_dependency_code(const IDRecord& symbol) {
  switch (symbol.kind) {
    case IdKind::coordinate: return symbol.index;
    case IdKind::variable:
    case IdKind::global: {
      // From there on the codes of variables would be those of parameters.
      const int code = kTableVariableBase + symbol.index;
      return code < kTableParameterBase ? code : 0;
    }
    case IdKind::parameter: return kTableParameterBase + symbol.index;
    default: return 0;
  }
}

void ParseTable::coord(const Value& name, double count) {
  check_point_count();
  if (coordinates_ == 3) table_error("Too Many Table Coordinates");
  const int g = coordinates_++;

  PDEData& problem = parser_.problem;
  int code = 0;
  if (const IDRecord* symbol = problem.symbols.find(name.text)) {
    code = table_dependency_code(*symbol);
    if (code == 0) table_error("Unknown Dependency");
  } else if (name.text == problem.metrics.names[kTimeDirection] && codes_[g] == 0) {
    set_timedep(parser_, reader_.span());
    code = kTimeDirection;
  }

  // A count that an int cannot hold could never be met by the values.
  if (!(count <= std::numeric_limits<int>::max())) table_error("Integer Overflow (>9 digits)");
  declared_ = static_cast<int>(count);
  if (declared_ < 2)
    table_error(format_text("Table <%s> Has NO DATA\nPlease EXIT Quorvex and repair it.",
                            file_name().c_str()));
  if (codes_[g] == 0) codes_[g] = code;
  sizes_[g] = declared_;
  if (codes_[g] == 0) table_error("UNDEFINED NAME");
  axes_[g].clear();
}

void ParseTable::coordreal(double x) {
  DVector& axis = axes_[coordinates_ - 1];
  if (axis.size() == declared_) table_error("Too Many Coordinate Points");
  if (axis.size() > 0 && x == axis.back())
    table_error("Duplicate Coordinate Entry\nQuorvex cannot interpolate in a zero-width interval.");
  if (axis.size() > 0 && x < axis.back())
    table_error("Table coordinates must be monotonic increasing.");
  axis.push(x);
}

void ParseTable::data() {
  check_point_count();
  if (blocks_read_ == block_count())
    table_error(
        format_text("Table <%s> has more DATA blocks than names\nEach DATA block takes a "
                    "name of its own, in the file's order: TABLEDEF('%s', a, b) reads "
                    "two of them as a and b.",
                    file_name().c_str(), file_name().c_str()));
  TableRecord& record = table(blocks_[blocks_read_++]);
  record.codes = codes_;
  record.dimension = coordinates_;
  record.is_spline = spline_;
  next_ = {1, 1, 1};

  double count = 1;
  for (int g = 0; g < coordinates_; ++g) count *= sizes_[g];
  if (count > kMaxTableValues)
    table_error(format_text("Table <%s> is too large", file_name().c_str()));
  GridTable& grid = values_of(record);
  grid.dimension = coordinates_;
  try {
    grid.X = axes_[0];
    grid.Y = axes_[1];
    grid.Z = axes_[2];
    grid.resize(sizes_[0], sizes_[1], sizes_[2]);
  } catch (const std::bad_alloc&) {
    table_error(format_text("Table <%s> is too large", file_name().c_str()));
  }
  current_ = &grid;
}

void ParseTable::datareal(double x) {
  auto& [i, j, k] = next_;
  const auto [n1, n2, n3] = sizes_;
  const auto overflow = [&](const std::string& counts) {
    table_error("Too many data points " + counts + kRepair);
  };
  if (i > n1) {
    if (coordinates_ == 1) overflow(format_text("[%d] of [%d]", i, n1));
    i = 1;
    ++j;
    if (j > n2) {
      if (coordinates_ == 2) overflow(format_text("[%d][%d] of [%d][%d]", j, i, n2, n1));
      j = 1;
      ++k;
      if (k > n3) overflow(format_text("[%d][%d][%d] of [%d][%d][%d]", k, j, i, n3, n2, n1));
    }
  }
  current_->at(i, j, k) = x;
  ++i;
}

TableRecord& ParseTable::table(int number) const { return parser_.parameters().table(number); }

GridTable& ParseTable::values_of(TableRecord& record) {
  if (!record.is_spline) {
    if (!record.grid) record.grid = std::make_unique<GridTable>();
    return *record.grid;
  }
  for (auto& [number, grid] : own_)
    if (number == record.number) return *grid;
  return *own_.emplace_back(record.number, std::make_unique<GridTable>()).second;
}

void ParseTable::adopt_grid(TableRecord& record) {
  own_.emplace_back(record.number, std::move(record.grid));
  record.is_spline = true;
}

void ParseTable::smooth(double sx, double sy) {
  for (const int number : blocks_) {
    TableRecord& record = table(number);
    if (record.dimension == 0) continue;  // nothing was read
    const auto fail = [&](const char* message) {
      (file_.line_count() > 0 ? reader_.span() : statement_).Parse_Error(message);
    };
    if (record.is_spline) fail("Spline Table smoothing is not implemented.");
    if (record.dimension == 3) fail("3D Table smoothing is not implemented.");
  }
  for (const int number : blocks_) {
    TableRecord& record = table(number);
    if (record.dimension == 0) continue;
    GridTable& grid = *record.grid;
    const int nx = grid.X.size(), ny = record.dimension == 2 ? grid.Y.size() : 1;
    std::vector<double> data(static_cast<std::size_t>(nx) * ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) data[(j - 1) * nx + (i - 1)] = grid.at(i, j);

    std::vector<double> smoothed;
    if (record.dimension == 2) {
      if (sx == 0 && sy == 0) return;
      smoothed = relax(data, [&](std::vector<double>& u) {
        return relax2d(u, grid.X, grid.Y, grid, sx * sx, sy * sy);
      });
    } else {
      if (sx == 0) return;
      smoothed =
          relax(data, [&](std::vector<double>& u) { return relax1d(u, grid.X, grid, sx * sx); });
      // The first figure is the point count plus one, the form log readers know: not the number.
      parser_.problem.job.log.print("SMOOTHED TABLE %d INTEGRAL=%g DATA INTEGRAL=%g\n", nx + 1,
                                    trapezoid(grid.X, smoothed), trapezoid(grid.X, data));
    }
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) grid.at(i, j) = smoothed[(j - 1) * nx + (i - 1)];
  }
}

void ParseTable::block(double fraction) {
  for (const int number : blocks_) {
    const TableRecord& record = table(number);
    if (record.dimension == 0) continue;
    if (record.is_spline) statement_.Parse_Error("Cannot BLOCK Spline Tables");
    if (record.dimension > 1) statement_.Parse_Error("Only 1D Tables can be BLOCKed");
  }
  const double half = fraction / 2;
  for (const int number : blocks_) {
    TableRecord& record = table(number);
    if (record.dimension == 0) continue;
    GridTable& grid = *record.grid;
    const DVector x = grid.X;
    const int n = x.size();
    std::vector<double> f(n);
    for (int k = 1; k <= n; ++k) f[k - 1] = grid.at(k);

    DVector steps_x;
    std::vector<double> steps_f;
    const auto add = [&](double at, double value) {
      steps_x.push(at);
      steps_f.push_back(value);
    };
    add(x[1], f[0]);
    for (int k = 2; k <= n; ++k) {
      const double gap = x[k] - x[k - 1];
      const double d = half * (k < n ? std::min(x[k + 1] - x[k], gap) : gap);
      add(x[k] - d, f[k - 2]);
      add(x[k] + d, f[k - 1]);
    }
    grid.X = steps_x;
    grid.resize(steps_x.size());
    for (int k = 1; k <= steps_x.size(); ++k) grid.at(k) = steps_f[k - 1];
  }
}

void ParseTable::generate() {
  for (auto& [number, grid] : own_) {
    TableRecord& record = table(number);
    if (record.dimension == 3) Parse_Error_unlocated("3D Spline Tables are not supported");
    if (record.dimension == 2) {
      DVector2 rows;
      for (int i = 1; i <= grid->X.size(); ++i) {
        DVector row(grid->Y.size());
        for (int j = 1; j <= grid->Y.size(); ++j) row[j] = grid->at(i, j);
        rows.push(std::move(row));
      }
      record.surface = std::make_unique<dnurbsurf>();
      record.surface->surfit(grid->X, grid->Y, rows, 3, false);
    } else if (record.dimension == 1) {
      DVector values(grid->X.size());
      for (int i = 1; i <= grid->X.size(); ++i) values[i] = grid->at(i);
      record.curve = std::make_unique<DNurbCurve>();
      record.curve->fit_values(grid->X, values, 3, false);
    }
  }
}

}  // namespace quorvex::script
