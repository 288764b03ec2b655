// The reading of TABLE data files, and what a table statement does to the tables afterwards:
// smoothing, blocking and spline fitting.
//
// A file declares one to three coordinates, each a name, a point count and that many increasing
// values, and then DATA blocks. Each block fills one table, with the first coordinate's index
// running fastest; a short block leaves zeros. Line ends mean nothing.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "baselib/geometry/data_table.h"
#include "baselib/parsing/parser.h"
#include "baselib/parsing/text_file.h"
#include "baselib/parsing/token_readers.h"
#include "engine/expr/table_record.h"
#include "engine/script/parse_pde.h"
#include "engine/script/table_grammar.h"

namespace quorvex::script {

/// The tables that one statement fills, and the reading of its file.
class ParseTable : private Parser {
 public:
  /// Errors after the reading, and those of a tabulation, are reported at `statement`.
  ParseTable(ParsePde& parser, const TextLoc& statement, bool spline);

  /// False when the file cannot be read.
  bool open(const std::string& path);
  /// The next DATA block of the file fills this table.
  void add_block(int table) { blocks_.push_back(table); }
  int block_count() const { return static_cast<int>(blocks_.size()); }
  /// Binds the next coordinate that has no binding yet, whatever the file calls it.
  void preset_code(int code);
  /// Reads the file into the tables.
  void read();

  /// The statement's modifiers, in the order in which they apply. Smoothing with distance 0 along
  /// every axis changes nothing.
  void smooth(double sx, double sy);
  void block(double fraction);
  /// Fits the splines of spline tables to their values.
  void generate();
  /// For a tabulation that is to be a spline: takes the values of the table's grid as its own.
  void adopt_grid(TableRecord& table);

  bool spline() const { return spline_; }
  const TextLoc& statement() const { return statement_; }

 private:
  struct Value {
    TableToken token{};
    double real = 0;
    std::string text;
  };

  int readsymbol(int position) override;
  int resume_symbol(int to, int from, int symbol) override;
  void rpterror(int state, int symbol, std::span<const std::uint16_t> expected) override;
  void action(int number, int first, int last) override;
  void grow_stack(int capacity) override { values_.resize(capacity + 1); }

  [[noreturn]] void table_error(const std::string& message) const;
  void check_point_count() const;
  void coord(const Value& name, double count);
  void coordreal(double x);
  void data();
  void datareal(double x);

  TableRecord& table(int number) const;
  /// Where the values of a table go: its grid, or for a spline the reader's own.
  GridTable& values_of(TableRecord& table);
  std::string file_name() const { return file_.name(); }

  ParsePde& parser_;
  TextLoc statement_;
  bool spline_;
  TextFile file_;
  PDEToken reader_;
  std::vector<Value> values_;

  std::vector<int> blocks_;  ///< the table of each DATA block, in order
  int blocks_read_ = 0;
  int coordinates_ = 0;
  std::array<int, 3> codes_{};  ///< what each coordinate stands for; presets win
  std::array<int, 3> sizes_{1, 1, 1};
  int declared_ = 0;  ///< points of the coordinate being read
  std::array<DVector, 3> axes_;
  std::array<int, 3> next_{};  ///< where the next value of the block goes
  GridTable* current_ = nullptr;
  /// The values of spline tables, which keep no grid, by table number.
  std::vector<std::pair<int, std::unique_ptr<GridTable>>> own_;
};

/// What a table coordinate stands for, as the evaluator reads it: a coordinate, a variable or a
/// parameter; 0 for another kind of name.
int table_dependency_code(const IDRecord& symbol);

}  // namespace quorvex::script
