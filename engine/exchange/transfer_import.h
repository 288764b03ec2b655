// The transfer files and OBJ surfaces that scripts read, as the script actions ask for them.
#pragma once

#include <memory>

#include "engine/exchange/transfer_file.h"
#include "engine/expr/expression_source.h"
#include "engine/problem/data_import.h"
#include "engine/solve/initial_values.h"

namespace quorvex {

/// A transfer file's values, evaluated in the cells of its own mesh.
class TransferFileValues : public TransferValues {
 public:
  TransferFileValues(TransferRecord record, TransferRequest request)
      : record_(std::move(record)), request_(std::move(request)) {
    record_.mesh->finder.build_finder();
  }

  bool is_field(int item) const override;
  double global_value(int item) const override;
  bool load_cell_at(Element& element, const DPoint3& point, double tolerance) const override;
  void cell_values(Element& element, int item) const override;
  std::vector<std::string> item_names() const override { return record_.names; }

  const TransferRecord& record() const { return record_; }
  const TransferRequest& request() const { return request_; }
  bool supplies_mesh() const { return request_.kind != TransferRequest::Kind::values; }
  bool takes_time() const {
    return request_.kind == TransferRequest::Kind::mesh_with_time ||
           request_.kind == TransferRequest::Kind::restart;
  }

 private:
  TransferRecord record_;
  TransferRequest request_;
};

/// The transfer of the problem that supplies its mesh; null when none does.
const TransferFileValues* mesh_transfer(const PDEData& problem);

/// The stored solution of a RESTART, for the initial values; false without one.
bool restart_solution(const PDEData& problem, ImportedSolution& solution);

/// Takes the mesh of the script's mesh transfer, strictly: a difference is a script error.
bool import_script_mesh(PDEData& problem);

/// What the data exchange reads for the script actions.
std::unique_ptr<DataImport> make_data_import();

}  // namespace quorvex
