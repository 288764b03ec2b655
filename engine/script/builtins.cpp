#include "engine/script/builtins.h"

#include <numbers>

namespace quorvex::script {
namespace {

enum Trait : unsigned { kPure = 1, kVector = 2, kDifferential = 4 };

struct Builtin {
  const char* name;
  Op op;
  unsigned arguments;
  unsigned traits = 0;
  int qualifier1 = 0;
  int qualifier2 = 0;
};

using namespace arity;
constexpr unsigned kUpToThree = one | two | three;

constexpr Builtin kBuiltins[] = {
    {"DEL2", Op::del2, one, kDifferential, 1, 1},
    {"DIV", Op::vdiv, kUpToThree, kDifferential | kVector, 1},
    {"GRAD", Op::grad, one, kDifferential, 1},
    {"CURL", Op::vcurl, kUpToThree, kDifferential | kVector, 1},
    {"ABS", Op::abs, one, kPure},
    {"ARCCOS", Op::acosop, one, kPure},
    {"ARCSIN", Op::asinop, one, kPure},
    {"ARCTAN", Op::atanop, one, kPure},
    {"COS", Op::cosop, one, kPure},
    {"EXP", Op::expop, one, kPure},
    {"FIT", Op::fitfun, one | two},
    {"LN", Op::logop, one, kPure},
    {"SIN", Op::sinop, one, kPure},
    {"SQRT", Op::sqrt, one, kPure},
    {"ROUND", Op::round, one, kPure},
    {"TAN", Op::tanop, one, kPure},
    {"GLOBALMIN", Op::globalmin, kUpToThree},
    {"GLOBALMAX", Op::globalmax, kUpToThree},
    {"TIMEMIN", Op::timemin, one},
    {"TIMEMAX", Op::timemax, one},
    {"TIMEMIN_T", Op::tminspot, one, 0, 4},
    {"TIMEMAX_T", Op::tmaxspot, one, 0, 4},
    {"GLOBALMIN_X", Op::gminspot, kUpToThree, 0, 1},
    {"GLOBALMIN_Y", Op::gminspot, kUpToThree, 0, 2},
    {"GLOBALMIN_Z", Op::gminspot, kUpToThree, 0, 3},
    {"GLOBALMAX_X", Op::gmaxspot, kUpToThree, 0, 1},
    {"GLOBALMAX_Y", Op::gmaxspot, kUpToThree, 0, 2},
    {"GLOBALMAX_Z", Op::gmaxspot, kUpToThree, 0, 3},
    {"NORMAL", Op::vncomp, kUpToThree, kVector},
    {"TANGENTIAL", Op::vtcomp, kUpToThree, kVector},
    {"INTEGRAL", Op::volint, kUpToThree},
    {"VINTEGRAL", Op::volint, kUpToThree},
    {"VOL_INTEGRAL", Op::volint, kUpToThree},
    {"SINTEGRAL", Op::surfint, kUpToThree | four},
    {"SURF_INTEGRAL", Op::surfint, kUpToThree | four},
    {"BINTEGRAL", Op::bdryint, kUpToThree},
    {"LINE_INTEGRAL", Op::bdryint, kUpToThree},
    {"AINTEGRAL", Op::areaint, kUpToThree},
    {"AREA_INTEGRAL", Op::areaint, kUpToThree},
    {"TINTEGRAL", Op::timeint, one},
    {"TIME_INTEGRAL", Op::timeint, one},
    {"MAGNITUDE", Op::vecleng, kUpToThree, kVector},
    {"BESSJ", Op::besjop, two, kPure},
    {"BESSY", Op::besyop, two, kPure},
    {"BESSI", Op::besiop, two, kPure},
    {"BESSK", Op::beskop, two, kPure},
    {"COSH", Op::coshop, one, kPure},
    {"ERF", Op::erfop, one, kPure},
    {"ERFC", Op::erfcop, one, kPure},
    {"LOG10", Op::log10op, one, kPure},
    {"MAX", Op::maxop, two | three | four, kPure},
    {"MIN", Op::minop, two | three | four, kPure},
    {"MOD", Op::modop, two, kPure},
    {"SIGN", Op::signop, one, kPure},
    {"SINH", Op::sinhop, one, kPure},
    {"TANH", Op::tanhop, one, kPure},
    {"UPULSE", Op::upulsef, two, kPure},
    {"URAMP", Op::urampf, two, kPure},
    {"USTEP", Op::ustepf, one, kPure},
    {"DOT", Op::vdot, two, kPure},
    {"CROSS", Op::vcross, two, kPure},
    {"ATAN2", Op::atan2op, two, kPure},
    {"ATAN2V6", Op::atan2v6op, two, kPure},
    {"DIFF", Op::deriv, two},
    {"JACOBIAN", Op::jelem, two},
    {"SAVE", Op::SAVE, one},
    {"LUMP", Op::LUMP, one},
    {"PARTS", Op::partfun, one},
    {"GAMMAF", Op::gamma, one | two, kPure},
    {"EXPINT", Op::expint, one | two, kPure},
    {"PASSIVE", Op::passive, one},
    {"RANDOM", Op::randomf, one},
    {"SWAGE", Op::swageif, four},
    {"RAMP", Op::rampif, four},
    {"XBOUNDARY", Op::bxposop, kUpToThree},
    {"YBOUNDARY", Op::byposop, kUpToThree},
    {"ZBOUNDARY", Op::bzposop, one | three},
    {"REAL", Op::realpart, one},
    {"IMAG", Op::imagpart, one},
    {"CARG", Op::cargop, one | two},
    {"CONJ", Op::conjg, one},
    {"CEXP", Op::cexpop, one | two},
    {"CLOG", Op::clogop, one | two},
    {"CABS", Op::cabsop, one | two},
    {"CSQRT", Op::csqrtop, one | two},
    {"TRANSPOSE", Op::transposop, one},
    {"INVERSE", Op::invertop, one},
    {"TIME_ERROR", Op::timerror, none | one},
    {"SPACE_ERROR", Op::spacerror, none | one},
};

}  // namespace

IDTable builtin_names() {
  IDTable table;
  for (const Builtin& builtin : kBuiltins) {
    const IdKind kind = builtin.traits & kDifferential ? IdKind::differential_op : IdKind::function;
    IDRecord& record = add_operator(table, builtin.name, builtin.op, builtin.qualifier1,
                                    builtin.qualifier2, builtin.arguments, kind);
    record.vector_argument = builtin.traits & kVector;
    record.pure = builtin.traits & kPure;
  }
  IDRecord& pi = table.insert("PI");
  pi.kind = IdKind::literal;
  pi.value = std::numbers::pi;
  return table;
}

}  // namespace quorvex::script
