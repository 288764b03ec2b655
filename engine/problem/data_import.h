// What a script reads from files that other runs or programs wrote: transfer files and OBJ
// surfaces. The reading belongs to the data exchange, which installs an implementation; the
// default reads nothing, so every such file counts as unreadable.
#pragma once

#include <string>

#include "baselib/runtime/text_loc.h"

namespace quorvex {

struct PDEData;

/// A transfer file that a statement names, found already.
struct TransferRequest {
  enum class Kind {
    values,          ///< TRANSFER: values on their own mesh
    mesh,            ///< TRANSFERMESH: the mesh becomes the run's
    mesh_with_time,  ///< TRANSFERMESHTIME: and so does the stored time
    restart,         ///< RESTART: mesh, time and the run's initial solution
  };
  std::string path;
  Kind kind = Kind::values;
  TextLoc where;  ///< the statement, for errors
};

/// How the names of an OBJ surface meet the script's named sets. The script reader answers while
/// it still holds those sets.
class OBJNaming {
 public:
  virtual ~OBJNaming() = default;
  /// Gives the region of an object the definitions of the material set of its name. False when
  /// the import must stop.
  virtual bool define_region(int region, const std::string& object) = 0;
  /// The condition tag of the BC set of a group's name: 0 for none, -1 when the import must stop.
  virtual int face_tag(const std::string& group) = 0;
};

class DataImport {
 public:
  virtual ~DataImport() = default;

  /// Appends the file's values to `problem.formulas.transfers` and returns their number there
  /// (from 1), with the count of the file's VARIABLES entries in `items`; 0 when the file cannot
  /// be read. A conflict with an earlier mesh transfer is a script error at `request.where`.
  virtual int read_transfer(PDEData& /*problem*/, const TransferRequest& /*request*/,
                            int& /*items*/) {
    return 0;
  }
  /// Reads the OBJ surface into a new `problem.obj_record`, which becomes the problem's domain,
  /// and names its regions and faces; false when the file cannot be read. A refusal of the
  /// naming is a fatal error.
  virtual bool read_obj(PDEData& /*problem*/, const std::string& /*path*/, const TextLoc& /*where*/,
                        OBJNaming& /*naming*/) {
    return false;
  }
};

DataImport& data_import();

/// Installs an implementation for its own lifetime. No job may outlive it.
class DataImportScope {
 public:
  explicit DataImportScope(DataImport& import);
  ~DataImportScope();
  DataImportScope(const DataImportScope&) = delete;
  DataImportScope& operator=(const DataImportScope&) = delete;

 private:
  DataImport* previous_;
};

}  // namespace quorvex
