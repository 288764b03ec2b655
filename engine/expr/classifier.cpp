#include "engine/expr/classifier.h"

#include <vector>

#include "baselib/runtime/thread_context.h"
#include "engine/expr/class_rules.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fit_values.h"
#include "engine/expr/table_record.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Classifier {
namespace {

using enum Op;
using enum RhsClass;
using enum ValueClass;

/// What the passes share: the walk, and calls of user functions, whose bodies are classified with
/// the annotations of the actual arguments. `Rules::rule` gives the annotation of one node.
template <class Rules, class Annotation, Annotation TreeNodeFields::*kField>
class Pass {
 public:
  explicit Pass(TreeContext& context, Annotation absent = {}) : context(context), absent_(absent) {}

  Annotation operator()(MutableTreeRef node) {
    if (!node) return absent_;
    if (++depth_ > kMaxDepth) Parse_Error_node(node, "Recursive Evaluation");
    const Annotation result = node->op == function ? call(*node)
                              : node->op == fargop ? argument(node->index)
                              : node->op == subdef ? (*this)(node->leaf(1))
                              : node->op == subref ? (*node->target).*kField
                                                   : static_cast<Rules*>(this)->rule(*node);
    --depth_;
    return (*node).*kField = result;
  }

 protected:
  Annotation leaf(TreeNode& node, int n) { return (*this)(node.leaf(n)); }
  Annotation largest_leaf(TreeNode& node) {
    Annotation largest{};
    for (Tree& operand : node.leaves())
      if (operand) largest = std::max(largest, (*this)(operand));
    return largest;
  }
  TreeNode* definition(int parameter) {
    return context.source.get_param(parameter, context.region);
  }

  TreeContext& context;

 private:
  /// Only definitions that refer to each other nest deeper; the limit spares the stack.
  static constexpr int kMaxDepth = 10000;

  struct Frame {
    int function;
    std::vector<Annotation> arguments;
  };

  Annotation call(TreeNode& node) {
    Frame frame{node.index};
    for (TreeNode* link = node.leaf(1).get(); link && link->op == argchain;
         link = link->leaf(2).get())
      frame.arguments.push_back(leaf(*link, 1));
    // A recursive call adds nothing to what its arguments bring.
    for (const Frame& open : frames_)
      if (open.function == node.index && !frame.arguments.empty())
        return *std::max_element(frame.arguments.begin(), frame.arguments.end());
    frames_.push_back(std::move(frame));
    const Annotation result = (*this)(definition(node.index));
    frames_.pop_back();
    return result;
  }

  Annotation argument(int code) const {
    const std::size_t position = argument_position(code) - 1;
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame)
      if (frame->function == argument_function(code) && position < frame->arguments.size())
        return frame->arguments[position];
    return {};
  }

  Annotation absent_;
  std::vector<Frame> frames_;
  int depth_ = 0;
};

bool is_choice(Op op) { return op == ifthen || op == swageif || op == rampif; }

class RhsPass : public Pass<RhsPass, RhsClass, &TreeNodeFields::RHSClass> {
 public:
  using Pass::Pass;

  RhsClass rule(TreeNode& node) {
    if (node.group == OpGroup::leafop) return leaf_rule(node);
    if (node.group == OpGroup::integrop) return lifted(leaf(node, 1));
    if (is_tensor_component(node.op)) return tensor_component(node);
    // clang-format off
    switch (node.op) {
      case complex0: case nullvector: return Constex;
      case unormop: case movepoint: case nodexyz: case cubicf: case cubicg: return Coordex;
      case arrayix: return array_element(node);
      case matrixix: return merge_rhs(merged_leaves(node), matrix_class(node.index));
      case bxposop: case byposop: case bzposop: return lifted(merged_leaves(node));
      case vycomp: case vzcomp: return component(node);
      case evalop: return leaf(node, 1);
      case pointval: return merged_leaves(node) == Constex ? Constex : Coordex;
      case cylspec: merged_leaves(node); return Coordex;
      default: break;
    }
    // clang-format on
    if (node.group == OpGroup::weirdop && !is_choice(node.op) && node.op != sumop)
      trees::illegal_operator(node);
    return merged_leaves(node);
  }

 private:
  static RhsClass lifted(RhsClass value) { return merge_rhs(value, Coordex, true); }

  RhsClass merged_leaves(TreeNode& node) {
    RhsClass merged = Constex;
    for (Tree& operand : node.leaves())
      if (operand) merged = merge_rhs(merged, (*this)(operand), node.op == mulop);
    return merged;
  }

  /// Classifies a tree that lives elsewhere, unless that has been done.
  RhsClass known(TreeNode* tree) {
    return tree && tree->RHSClass != NoRHSclass ? tree->RHSClass : (*this)(tree);
  }

  RhsClass leaf_rule(TreeNode& node) {
    const ExpressionSource& source = context.source;
    const RhsClass indices = merged_leaves(node);
    // clang-format off
    switch (node.op) {
      case undef: return NoRHSclass;
      case realzero: case realval: case stageval: case treestring: case sumvar: return Constex;
      case tablentry: return std::max(indices, Constex);
      case xcoordop: case ycoordop: case zcoordop: case tcoordop: case mode: case febasis:
      case deltat: case dotwate: case cellsize: case celldx2: case celldy2: case celldz2:
      case unormx: case unormy: case unormz: case timerror:
        return Coordex;
      case varble: case vardot: case oldvarble: case varpower: case globalvar: case globaldot:
      case jump: case varrayref: case garrayref: case spacerror:
        return Varex;
      case lambda: return Lamdex;
      case arrayref: case matrixref: return source.declared_class(node.index);
      case param: case stageparam: return known(definition(node.index));
      case voljac: return source.mesh_moves() ? Varex : Coordex;
      case tableval: return table_class(source.table(node.index));
      case xferval: return source.transfer(node.index).is_field(node.index2) ? Coordex : Constex;
      case fitfun: case SAVE: case LUMP: case globalmin: case globalmax: case gminspot:
      case gmaxspot: case timemin: case timemax: case tminspot: case tmaxspot: case volint:
      case surfint: case bdryint: case timeint: case jelem:
        return lifted((*this)(fit_tree(node, 0)));
      case valop: return lifted(known(fit_tree(node, node.qualifier(4))));
      default: trees::illegal_operator(node);
    }
    // clang-format on
  }

  TreeNode* fit_tree(const TreeNode& node, int variable) {
    const FitValues* fit = context.source.fit(node.index);
    if (!fit) Parse_Error_node(node, format_text("Invalid FIT Reference(%d).", node.index));
    return fit->find_tree(context.region, variable);
  }

  RhsClass table_class(const TableRecord& table) {
    RhsClass result = Constex;
    for (int code : table.codes) {
      if (code > kTableParameterBase) {
        result = std::max(result, known(definition(code - kTableParameterBase)));
      } else if (code != 0) {
        result = std::max(result, code < kTimeDirection ? Coordex : Varex);
      }
    }
    return std::min(result, Varex);
  }

  /// The class of the selected element if the index is known now, else that of any element.
  RhsClass array_element(TreeNode& node) {
    const RhsClass index_class = leaf(node, 1);
    const TreeVector& elements = context.source.array_elements(node.index);
    const auto varies = [](const TreeNode& n) { return n.op == sumvar || n.op == fargop; };
    if (index_class == Constex && !trees::find_node(node.leaf(1), varies)) {
      const double index = EvaluatorLease(context.source)->eval_scalar(node.leaf(1));
      if (index >= 1 && index < elements.size() + 1)
        return (*this)(elements[static_cast<int>(index)]);
    }
    return merge_rhs(index_class,
                     elements.empty() ? known(definition(node.index)) : elements_class(elements));
  }

  RhsClass elements_class(const TreeVector& elements) {
    RhsClass merged = Constex;
    for (const Tree& element : elements)
      if (element) merged = std::max(merged, known(element.get()));
    return merged;
  }

  RhsClass matrix_class(int parameter) {
    RhsClass merged = Constex;
    for (const TreeVector& row : context.source.matrix_rows(parameter))
      merged = std::max(merged, elements_class(row));
    return merged;
  }

  RhsClass component(TreeNode& node) {
    const Tree& operand = node.leaf(1);
    if (!operand || operand->op != vector) return leaf(node, 1);
    const int n = vector_component(node.op);
    if (n > operand->nleaf || !operand->leaf(n))
      Parse_Error_node(operand, n == 2 ? "Illegal Y-Component" : "Illegal Z-Component");
    return operand->RHSClass = leaf(*operand, n);
  }

  RhsClass tensor_component(TreeNode& node) {
    const RhsClass whole = leaf(node, 1);
    if (!node.leaf(1) || node.leaf(1)->op != tensor) return whole;
    const auto [i, j] = tensor_entry(node.op);
    const Tree& row = node.leaf(1)->leaf(i);
    return row && row->op == vector && row->leaf(j) ? row->leaf(j)->RHSClass : whole;
  }
};

class ValuePass : public Pass<ValuePass, ValueClass, &TreeNodeFields::valueclass> {
 public:
  explicit ValuePass(TreeContext& context) : Pass(context, Undefined) {}

  ValueClass rule(TreeNode& node) {
    switch (node.group) {
      case OpGroup::leafop: return leaf_rule(node);
      case OpGroup::unop: {
        const ValueClass operand = node.leaf(1) ? leaf(node, 1) : Scalar;
        return node.op == arrayix || (node.op == square && operand == Vector) ? Scalar : operand;
      }
      case OpGroup::binop: return binary_rule(node);
      case OpGroup::integrop: leaf(node, 1); return node.valueclass;
      case OpGroup::derivop: return derivative_rule(node);
      case OpGroup::complexop: return complex_rule(node);
      case OpGroup::vectorop: return vector_rule(node);
      default: return special_rule(node);
    }
  }

 private:
  [[noreturn]] static void not_scalar_error(const TreeNode& node) {
    trees::dump_tree(node, thread_context().out, "RESULT IS NOT SCALAR");
    Parse_Error_node(node, "RESULT IS NOT SCALAR");
  }

  [[noreturn]] static void undefined_pair_error(ValueClass left, ValueClass right,
                                                const TreeNode& node) {
    trees::dump_tree(node, thread_context().out, "CLASSIFY VALUE REJECTS TREE");
    Parse_Error_node(node,
                     format_text("The %s Operation is undefined for the pair (%s,%s)\n",
                                 op_info(node.op).TrapName, class_name(left), class_name(right)));
  }

  static bool is_zero(const Tree& tree) { return tree && tree->op == realzero; }

  ValueClass leaf_rule(TreeNode& node) {
    largest_leaf(node);
    switch (node.op) {
      case varrayref:
      case garrayref: return node.nleaf == 0 ? Array : Scalar;
      case arrayref: return Array;
      case matrixref: return ValueClass::Matrix;
      case param:
      case stageparam: {
        const int shift = node.op == stageparam && context.stage > 0 ? context.stage - 1 : 0;
        const TreeNode* tree = definition(node.index + shift);
        return tree ? tree->valueclass : Scalar;
      }
      case treestring: return String;
      default: return Scalar;
    }
  }

  /// The class of a function that ARRAY and MATRIX values apply element by element, or Undefined.
  static ValueClass elementwise_class(Op op, ValueClass left, ValueClass right) {
    const bool with_scalar = op == modop || op == powerop || op == minop || op == maxop;
    if (left == ValueClass::Matrix && right == Scalar && with_scalar) return left;
    if (left == ValueClass::Matrix && right == left && (with_scalar || op == atan2op)) return left;
    const bool arrays = (left == Array && (right == Array || right == Scalar)) ||
                        (left == Scalar && right == Array);
    if (arrays && (with_scalar || op == atan2op || op == urampf || op == gammai)) return Array;
    return Undefined;
  }

  ValueClass binary_rule(TreeNode& node) {
    constexpr ValueClass kMatrix = ValueClass::Matrix;
    const ValueClass left = leaf(node, 1);
    const ValueClass right = leaf(node, 2);
    const bool scalars = left == Scalar && right == Scalar;
    ValueClass result = Undefined;
    switch (node.op) {
      case addop:
      case subop:
      case mulop:
      case divop: result = arithmetic_class(node.op, left, right); break;
      case mulmulop:
        if (scalars)
          Parse_Error_node(node,
                           "Version 6 and later allow only ^ as the exponentiation operator.");
        if (left == kMatrix && (right == kMatrix || right == Array)) result = right;
        if (left == Array && right == Array) result = Scalar;
        if (left == Tensor && right == Tensor) result = Tensor;
        break;
      case divdivop:
        if (right == kMatrix && (left == Array || left == kMatrix)) result = left;
        break;
      case muladdop: trees::illegal_operator(node);
      default:
        if (scalars) return Scalar;
        result = elementwise_class(node.op, left, right);
        if (result != Undefined) return result;
        if (node.op != powerop) not_scalar_error(node);
        return left == Complex ? Complex : node.valueclass;
    }
    if (result == Undefined) undefined_pair_error(left, right, node);
    return result;
  }

  ValueClass derivative_rule(TreeNode& node) {
    const ValueClass operand = leaf(node, 1);
    if (node.op == vcurl) return Vector;
    if (node.op == grad && operand == Scalar) return Vector;
    if (node.op == grad && operand == Vector) return Tensor;
    if (node.op == vdiv && (operand == Vector || context.source.dimension() == 1)) return Scalar;
    if (node.op == vdiv && operand == Tensor) return Vector;
    return operand;
  }

  ValueClass complex_rule(TreeNode& node) {
    if (node.op == complex0) return Complex;
    const ValueClass first = leaf(node, 1);
    const bool is_real = node.op == realpart || node.op == imagpart || node.op == cargop ||
                         node.op == cabsop || node.op == cargop2 || node.op == cabs2;
    if (node.nleaf == 1) {
      if (first != Complex) trees::illegal_operator(node);
    } else if (const ValueClass second = leaf(node, 2); is_real) {
      if (first != Scalar || second != Scalar) trees::illegal_operator(node);
    }
    return is_real ? Scalar : Complex;
  }

  ValueClass vector_rule(TreeNode& node) {
    if (node.op != vmul && node.op != vcross && node.op != vdot) {
      largest_leaf(node);
      if (node.op == tensor) return Tensor;
      return node.op == vector || node.op == nullvector || node.op == unormop ? Vector : Scalar;
    }
    const ValueClass left = leaf(node, 1);
    const ValueClass right = leaf(node, 2);
    const bool vectors = left == Vector && right == Vector;
    if (node.op == vmul) {
      if (!vectors) undefined_pair_error(left, right, node);
      return Vector;
    }
    const bool has_zero = is_zero(node.leaf(1)) || is_zero(node.leaf(2));
    if (node.op == vcross) {
      if (vectors || has_zero) return context.source.dimension() == 3 ? Vector : Scalar;
    } else if (left == Tensor) {
      if (right == Tensor) return Tensor;
      if (right == Vector || has_zero) return Vector;
    } else {
      if (left == Vector && right == Tensor) return Vector;
      if (vectors || has_zero) return Scalar;
    }
    trees::illegal_operator(node);
  }

  ValueClass special_rule(TreeNode& node) {
    if (is_choice(node.op)) {
      if (leaf(node, 3) != Scalar) not_scalar_error(node);
      const ValueClass first = leaf(node, 1);
      const ValueClass second = leaf(node, 2);
      if (first != second) undefined_pair_error(first, second, node);
      return first;
    }
    switch (node.op) {
      case pointval:
        if (largest_leaf(node) != Scalar) Parse_Error_node(node, "Scalar Argument Required");
        return Vector;
      case movepoint:
      case cubicg: return Vector;
      case nodexyz:
      case cubicf: return Scalar;
      case sumop:
      case evalop:
        if (leaf(node, node.op == sumop ? 3 : 1) != Scalar) not_scalar_error(node);
        return Scalar;
      case cylspec:
        for (const Tree& operand : node.leaves())
          if (!operand || operand->op != pointval)
            Parse_Error_node(node, "Cylinder arguments must be points or coordinates");
        return Scalar;
      default: trees::illegal_operator(node);
    }
  }
};

std::uint8_t count_directions(const TreeNode& node, int first, int last) {
  return static_cast<std::uint8_t>(std::count_if(node.qualifiers.begin(), node.qualifiers.end() - 1,
                                                 [&](int d) { return d >= first && d <= last; }));
}

/// Whether derivatives below the node count towards its orders; raises where orders mean nothing.
bool passes_orders(const TreeNode& node) {
  if (node.op == pointval || node.op == nodexyz || node.op == evalop || node.op == cylspec)
    return false;
  const bool special = node.group == OpGroup::weirdop && !is_choice(node.op) && node.op != sumop;
  if (special || node.group == OpGroup::integrop) trees::illegal_operator(node);
  return node.group != OpGroup::leafop;
}

class TimeOrderPass : public Pass<TimeOrderPass, std::uint8_t, &TreeNodeFields::Torder> {
 public:
  using Pass::Pass;

  std::uint8_t rule(TreeNode& node) {
    const std::uint8_t own = count_directions(node, kTimeDirection, kTimeDirection);
    if (node.op == varble || node.op == globalvar) return own;
    if (node.op == vardot || node.op == globaldot || node.op == lambda) return 1;
    if (node.group == OpGroup::derivop) return leaf(node, 1) + own;
    return passes_orders(node) ? largest_leaf(node) : 0;
  }
};

class SpaceOrderPass : public Pass<SpaceOrderPass, std::uint8_t, &TreeNodeFields::Xorder> {
 public:
  using Pass::Pass;

  std::uint8_t rule(TreeNode& node) {
    const std::uint8_t own = count_directions(node, 1, 3);
    // clang-format off
    switch (node.op) {
      case varble: case vardot: case globalvar: case globaldot: case varrayref: case garrayref:
      case param: case stageparam:
        return own;
      case jump: return 1;
      default: break;
    }
    // clang-format on
    if (node.group != OpGroup::derivop) return passes_orders(node) ? largest_leaf(node) : 0;
    const std::uint8_t order = leaf(node, 1);
    const RhsClass operand = node.leaf(1) ? node.leaf(1)->RHSClass : NoRHSclass;
    if (operand == NoRHSclass) Parse_Error_node(node, "UNCLASSIFIABLE EXPRESSION");
    return operand == Varex ? order + own : order;
  }
};

}  // namespace

RhsClass classify_rhs(TreeContext& context, MutableTreeRef tree) { return RhsPass(context)(tree); }

ValueClass classify_value(TreeContext& context, MutableTreeRef tree) {
  return ValuePass(context)(tree);
}

int classify_torder(TreeContext& context, MutableTreeRef tree) {
  return TimeOrderPass(context)(tree);
}

int classify_xorder(TreeContext& context, MutableTreeRef tree) {
  return SpaceOrderPass(context)(tree);
}

bool is_field_value(TreeContext& context, TreeRef tree) {
  if (!tree || tree->op == valop || tree->op == evalop || tree->RHSClass == Lamdex) return false;
  if (tree->RHSClass == Constex) return context.source.find_regional_param(context, *tree);
  return tree->op != globalvar && tree->op != globaldot;
}

}  // namespace quorvex::Classifier
