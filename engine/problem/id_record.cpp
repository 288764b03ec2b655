#include "engine/problem/id_record.h"

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"

namespace quorvex {

const char* kind_name(IdKind kind) {
  static constexpr const char* kNames[] = {"Nullid",
                                           "Literal",
                                           "Coordinate",
                                           "Variable",
                                           "Global",
                                           "Parameter",
                                           "StagedParameter",
                                           "FunctionParameter",
                                           "Function Argument",
                                           "String",
                                           "Function",
                                           "DifferentialOp",
                                           "DifferentialFunc",
                                           "ArrayName",
                                           "RepeatVariable",
                                           "SumVariable",
                                           "PointParameter",
                                           "ComplexParameter",
                                           "StringParameter",
                                           "MatrixName",
                                           "VariableArray",
                                           "GlobalArray",
                                           "ComplexVariable",
                                           "VectorVariable"};
  const auto number = static_cast<std::size_t>(kind);
  return number < std::size(kNames) ? kNames[number] : "no kind";
}

void IDRecord::report(std::FILE* file) const {
  print_to(file, "REPORT ID (%s) Kind=%d (%s)%d Size=%d\n", name.c_str(), static_cast<int>(kind),
           kind_name(kind), index, size);
}

IDRecord& add_operator(IDTable& table, std::string_view name, Op op, int qualifier1, int qualifier2,
                       unsigned argument_mask, IdKind kind) {
  if (table.find(name)) Exec_Error("DUPLICATE OPERATOR NAME");
  IDRecord& record = table.insert(name);
  record.kind = kind;
  record.index = static_cast<int>(op);
  record.qualifier1 = qualifier1;
  record.qualifier2 = qualifier2;
  record.argument_mask = argument_mask;
  return record;
}

IDRecord& add_coordinate(IDTable& table, std::string_view name, int number) {
  IDRecord& record = table.insert(name);
  if (record.kind != IdKind::nullid)
    Parse_Error_unlocated(format_text("Coordinate name '%s' Conflicts with use of the name as a %s",
                                      record.name.c_str(), kind_name(record.kind)));
  record.kind = IdKind::coordinate;
  record.index = number;
  return record;
}

}  // namespace quorvex
