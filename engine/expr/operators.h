// The operators of expression trees, and the classes that the classifier gives their values.
#pragma once

#include <array>
#include <cstdint>

namespace quorvex {

// clang-format off
/// Operator codes, group by group. The order is that of `OpTable`.
enum class Op : std::uint8_t {
  // leafop
  undef = 0, realzero, realval, xcoordop, ycoordop, zcoordop, tcoordop, varble, vardot, oldvarble,
  varpower, globalvar, globaldot, jump, varrayref, garrayref, arrayref, matrixref, param,
  stageparam, stageval, fargop, voljac, lambda, lambdar, lambdai, mode, febasis, treestring,
  tableval, tablentry, xferval, fitfun, resolfun, SAVE, LUMP, partfun, globalmin, globalmax,
  gminspot, gmaxspot, timemin, timemax, tminspot, tmaxspot, areaint, volint, surfint, bdryint,
  timeint, jelem, deltat, dotwate, valop, sumvar, cellsize, celldx2, celldy2, celldz2, spacerror,
  unormx, unormy, unormz, timerror,
  // unop
  negateop = 64, intpower, square, sqrt, round, abs, acosop, asinop, atanop, besjop, besyop,
  besiop, beskop, cosop, coshop, erfcop, erfop, expop, log10op, logop, recipop, signop, sinop,
  sinhop, tanop, tanhop, ustepf, upfactor, lognot, passive, gamma, eifun, expint, randomf,
  arrayix, fuzzop, bxposop, byposop, bzposop, transposop, invertop,
  // binop
  addop = 105, subop, mulop, divop, modop, powerop, muladdop, mulmulop, divdivop, atan2op,
  atan2v6op, minop, maxop, urampf, upulsef, ltnop, leqop, equop, neqop, geqop, gtrop, logor,
  logand, gammai, matrixix,
  // integrop
  integral = 130, bintegral,
  // derivop
  deriv = 132, vdiv, grad, vcurl, del2,
  // complexop
  complex0 = 137, complexval, realpart, imagpart, cexpop, cexpop2, cargop, cargop2, conjg, clogop,
  clog2, cabsop, cabs2, csqrtop, csqrtop2,
  // vectorop
  nullvector = 152, vector, vdot, vcross, vmul, vecleng, vecleng2, vxcomp, vycomp, vzcomp, vncomp,
  vtcomp, unormop, tensor, txxcomp, txycomp, txzcomp, tyxcomp, tyycomp, tyzcomp, tzxcomp, tzycomp,
  tzzcomp,
  // weirdop
  ifthen = 175, swageif, rampif, pointvec, pointval, movepoint, nodexyz, function, argchain,
  sumop, evalop, subdef, subref, kkkrhs, kkktime, kkkord, kkkxyz, cubicf, cubicg, cylspec, lastop,
};
// clang-format on

enum class OpGroup : std::uint8_t {
  leafop,
  unop,
  binop,
  integrop,
  derivop,
  complexop,
  vectorop,
  weirdop
};

/// What a value depends on, in rising order.
enum class RhsClass : std::uint8_t {
  NoRHSclass,  ///< not classified, or undefined
  Constex,     ///< constant during the run
  Coordex,     ///< varies with position, time, mesh or run state
  Varex,       ///< depends on the solution variables
  Lamdex,      ///< depends on the eigenvalue
};

/// What kind of value a tree has. `Undefined` marks an operand pair without meaning.
enum class ValueClass : std::uint8_t {
  Scalar,
  Vector,
  Complex,
  Array,
  Matrix,
  Tensor,
  Deleted,
  String,
  Undefined
};

/// The `index` of an `integral` node: which test functions weight the integrand.
enum Weighting : int { Unwated, BaseWate, UpWate, SumWate };

/// Direction codes of derivatives: 1, 2, 3 are x, y, z; -k is solution variable k.
inline constexpr int kTimeDirection = 4;

struct OpInfo {
  std::uint8_t Leaves;
  OpGroup Group;
  bool Commute;          ///< the two operands may be swapped
  const char* OpName;    ///< for listings
  const char* TrapName;  ///< for messages
};

inline constexpr int kOpCount = static_cast<int>(Op::lastop) + 1;
extern const std::array<OpInfo, kOpCount> OpTable;

/// The operator of a numeric code; codes out of range give `lastop`.
constexpr Op op_from_code(int code) {
  return code >= 0 && code < kOpCount ? static_cast<Op>(code) : Op::lastop;
}
inline const OpInfo& op_info(Op op) {
  return OpTable[static_cast<int>(op_from_code(static_cast<int>(op)))];
}

const char* class_name(RhsClass value);
const char* class_name(ValueClass value);

}  // namespace quorvex
