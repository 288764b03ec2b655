#include "engine/exchange/transfer_import.h"

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/exchange/mesh_import.h"
#include "engine/exchange/obj_reader.h"
#include "engine/problem/pde_data.h"

namespace quorvex {
namespace {

class ExchangeImport final : public DataImport {
 public:
  int read_transfer(PDEData& problem, const TransferRequest& request, int& items) override {
    TraceScope trace{"transfer::transferer"};
    if (request.kind != TransferRequest::Kind::values && mesh_transfer(problem))
      request.where.Parse_Error("Conflicting Mesh Transfers");
    TransferRecord record;
    if (!quorvex::read_transfer(request.path, record)) return 0;
    items = static_cast<int>(record.names.size());
    auto& transfers = problem.formulas.transfers;
    transfers.push_back(std::make_shared<TransferFileValues>(std::move(record), request));
    return static_cast<int>(transfers.size());
  }

  bool read_obj(PDEData& problem, const std::string& path, const TextLoc& where,
                OBJNaming& naming) override {
    auto record = std::make_shared<OBJData>();
    if (!read_OBJ(*record, path, &problem.job.view)) return false;
    record->where = where;
    // Regions are numbered as their objects first appear, faces as their groups.
    for (std::size_t j = 0; j < record->distinct_objects.size(); ++j)
      if (!naming.define_region(static_cast<int>(j) + 1, record->distinct_objects[j]))
        Fatal_Error("\nFailed to construct regions from OBJ file data\n");
    for (const std::string& group : record->distinct_groups) {
      const int tag = naming.face_tag(group);
      if (tag < 0) Fatal_Error("\nFailed to construct regions from OBJ file data\n");
      record->face_tags.push_back(tag);
    }
    problem.obj_record = std::move(record);
    return true;
  }
};

}  // namespace

bool TransferFileValues::is_field(int item) const {
  return item >= 1 && item <= static_cast<int>(record_.varying.size()) && record_.varying[item - 1];
}

double TransferFileValues::global_value(int item) const {
  return item >= 1 && item <= static_cast<int>(record_.stored.size()) ? record_.stored[item - 1]
                                                                      : 0.0;
}

bool TransferFileValues::load_cell_at(Element& element, const DPoint3& point,
                                      double tolerance) const {
  return record_.mesh->finder.find_cell(element, point, false, tolerance) > 0;
}

void TransferFileValues::cell_values(Element& element, int item) const {
  element.coefs.resize(element.NCOF);
  const int material = record_.mesh->CELLMAT[element.cell];
  for (int k = 1; k <= element.NCOF; ++k) {
    const int slot = element.COF[k];
    element.coefs[k] = slot >= 1 && slot <= record_.slots && is_field(item)
                           ? record_.slot_value(item - 1, slot, material)
                           : 0.0;
  }
  element.coefs_source = nullptr;
}

const TransferFileValues* mesh_transfer(const PDEData& problem) {
  for (const auto& values : problem.formulas.transfers) {
    const auto* file = dynamic_cast<const TransferFileValues*>(values.get());
    if (file && file->supplies_mesh()) return file;
  }
  return nullptr;
}

bool restart_solution(const PDEData& problem, ImportedSolution& solution) {
  const TransferFileValues* file = mesh_transfer(problem);
  if (!file || file->request().kind != TransferRequest::Kind::restart) return false;
  const TransferRecord& record = file->record();
  solution = {};
  for (std::size_t i = 0; i < record.names.size(); ++i) {
    ImportedSolution::Item item{.name = record.names[i]};
    if (record.varying[i]) {
      item.field = &record.slot_values[i];
    } else {
      item.value = record.stored[i];
    }
    solution.items.push_back(std::move(item));
  }
  solution.numbering = record.mesh.get();
  solution.statement = file->request().where;
  return true;
}

bool import_script_mesh(PDEData& problem) {
  const TransferFileValues* file = mesh_transfer(problem);
  if (!file) return false;
  const bool imported = importmesh::importmesh(problem, file->record(), true, file->takes_time(),
                                               file->request().where);
  problem.mesh_imported = imported;
  return imported;
}

std::unique_ptr<DataImport> make_data_import() { return std::make_unique<ExchangeImport>(); }

}  // namespace quorvex
