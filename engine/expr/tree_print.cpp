#include "engine/expr/tree_print.h"

#include <utility>

#include "baselib/runtime/bstring.h"
#include "engine/expr/expression_source.h"

namespace quorvex {
namespace {

thread_local const ExpressionSource* listing_source = nullptr;

struct OpText {
  Op op;
  const char* text;
};

using enum Op;

// clang-format off
/// Operators shown by a fixed text.
constexpr OpText kPlainLabels[] = {
    {undef, "UNDEFINED"}, {realzero, "ZERO "}, {negateop, "Neg "}, {square, "SQR "},
    {lognot, "Not "}, {passive, "Passive "}, {addop, "+ "}, {subop, "- "}, {mulop, "* "},
    {divop, "/ "}, {powerop, "^"}, {ltnop, "< "}, {leqop, "<="}, {equop, "= "}, {neqop, "<>"},
    {geqop, ">="}, {gtrop, "> "}, {logor, "OR "}, {logand, "AND "}, {complex0, "CPX(0,0) "},
    {nullvector, "NULL VEC "}, {vdot, "<.> "}, {vcross, "<x> "}, {vecleng, "LENGTH "},
    {vecleng2, "VSQR "}, {unormop, "UNORMAL  "}};

/// Operators shown by a name and their index; a null name stands for the table's.
constexpr OpText kNumberedLabels[] = {
    {febasis, "BETA"}, {tableval, "TABLE"}, {xferval, "XFER"}, {valop, "VAL"}, {sumvar, "SUMvar"},
    {intpower, "POW"}, {upfactor, "UPWIND"}, {bintegral, "<S>"}, {complexval, "COMPLEX"},
    {sumop, "SUM"}, {subdef, "DEF"}, {subref, "REF"}, {cylspec, "CYL"}, {fitfun}, {SAVE}, {LUMP},
    {partfun}, {globalmin}, {globalmax}, {timemin}, {timemax}, {tminspot}, {tmaxspot}, {areaint},
    {volint}, {surfint}, {bdryint}, {timeint}, {spacerror}, {besjop}, {besyop}, {besiop}, {beskop},
    {expint}, {randomf}, {arrayix}, {fuzzop}, {bxposop}, {byposop}, {bzposop}, {gammai},
    {matrixix}, {function}, {argchain}};
// clang-format on

void label_node(const TreeNode& node, int width, int number, std::string name, std::FILE* file) {
  if (node.op == vardot || node.op == globaldot) name += "DOT";
  if (node.op == jump) name += ".JUMP";
  if (node.op == timerror) name += ".TERR";
  if (node.qualifiers != decltype(node.qualifiers){}) name += trees::qualifier_suffix(".", node);
  if (number == 0) {
    std::fprintf(file, "%*s  ", width, name.c_str());
  } else {
    std::fprintf(file, "%*s#%d ", width - (number < 10 ? 1 : 2), name.c_str(), number);
  }
}

std::string variable_label(const TreeNode& node) {
  if (node.payload.empty()) return format_text("Var%d", node.index);
  return node.index2 ? format_text("%s#%d", node.payload.c_str(), node.index2) : node.payload;
}

std::string argument_label(int index) {
  if (argument_function(index) == kTableFunction)
    return format_text("TabArg,%d", argument_position(index));
  return format_text("Arg#%d,%d", argument_function(index), argument_position(index));
}

void print_label(const TreeNode& node, int width, std::FILE* file) {
  const auto plain = [&](const std::string& text) {
    std::fprintf(file, "%*s", width - 1, text.c_str());
  };
  const auto named = [&](std::string name, int number = 0) {
    label_node(node, width - 3, number, std::move(name), file);
  };
  if (node.op == subref && node.index == 0) return plain("REF");
  for (const auto& [op, text] : kPlainLabels)
    if (op == node.op) return plain(text);
  for (const auto& [op, text] : kNumberedLabels) {
    if (op != node.op) continue;
    named(text ? text : trees::op_name(op), node.index);
    if (op == xferval) std::fprintf(file, ",%d", node.index2);
    return;
  }
  // clang-format off
  switch (node.op) {
    case realval: return print_real(file, width - 3, width - 1, node.value);
    case xcoordop: case ycoordop: case zcoordop: case tcoordop: case param: case stageparam:
      return named(node.payload);
    case varble: case vardot: case oldvarble: case globalvar: case globaldot: case varrayref:
    case timerror:
      return named(variable_label(node));
    case jump: case arrayref: case matrixref:
      return named(node.payload.empty() ? "(null)" : node.payload);
    case stageval: return named("STAGE");
    case fargop: return named(argument_label(node.index));
    case urampf: case upulsef: return named(trees::op_name(node.op));
    case integral: return named("<V>");
    case jelem: return plain(trees::qualifier_suffix("JELEM_", node));
    case deriv: return plain(trees::qualifier_suffix("D", node));
    case treestring: std::fprintf(file, "'%s'", node.payload.c_str()); return;
    case gminspot: case gmaxspot:
      plain(trees::qualifier_suffix(node.op == gminspot ? "GMIN_" : "GMAX_", node));
      std::fprintf(file, "#%d", node.index);
      return;
    case deltat:
      plain("deltat");
      if (node.index != 0) std::fprintf(file, "#%d", node.index);
      return;
    default: std::fprintf(file, "%*s ", width - 2, trees::op_name(node.op));
  }
  // clang-format on
}

}  // namespace

ListingNames::ListingNames(const ExpressionSource& source)
    : previous_(std::exchange(listing_source, &source)) {}
ListingNames::~ListingNames() { listing_source = previous_; }

namespace trees {

std::string qualifier_suffix(std::string_view prefix, const TreeNode& node) {
  static const ExpressionSource unnamed;
  const ExpressionSource& names = listing_source ? *listing_source : unnamed;
  std::string text(prefix);
  for (int n = 1; n <= 3; ++n)
    if (node.qualifier(n) != 0) text += names.coordinate_name(node.qualifier(n));
  if (node.qualifier(4) != 0) text += names.variable_name(node.qualifier(4));
  return text;
}

void print_node(TreeRef tree, int column, int width, std::FILE* file) {
  std::fputc('|', file);
  if (!tree) {
    std::fprintf(file, "%*s", width - 1, "NULL");
    return;
  }
  if (tree->op >= lastop) {
    std::fprintf(file, "ILLEGAL OP %d", static_cast<int>(tree->op));
    return;
  }
  print_label(*tree, width, file);
  if (tree->op == integral && tree->index >= BaseWate && tree->index <= SumWate) {
    constexpr const char* kWeightings[] = {"Unwated", "BaseWate", "UpWate", "SumWate"};
    std::fprintf(file, "|%s\n%*s", kWeightings[tree->index], column, " ");
  }
  for (int n = tree->nleaf; n >= 1; --n) {
    print_node(tree->leaf(n), column + width, width, file);
    if (n > 1) std::fprintf(file, "\n%*s", column, " ");
  }
}

void dump_tree(TreeRef tree, std::FILE* file, std::string_view caption) {
  constexpr int kCellWidth = 10;
  if (!file) return;
  if (!caption.empty()) std::fprintf(file, "%s\n", std::string(caption).c_str());
  print_node(tree, kCellWidth, kCellWidth, file);
  std::fprintf(file, "\n%s\n", std::string(40, '-').c_str());
}

}  // namespace trees
}  // namespace quorvex
