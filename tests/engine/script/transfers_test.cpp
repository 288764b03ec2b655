// TRANSFER, TRANSFERMESH and RESTART statements, and IMPORT OBJ, against a reader that records
// what it is asked.
#include "engine/problem/data_import.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

/// Every transfer file holds two items, TEMP and FLUX; an OBJ file is read when its name ends
/// in "good.obj".
class RecordingImport : public DataImport {
 public:
  struct Values : TransferValues {
    bool is_field(int) const override { return true; }
    double global_value(int) const override { return 0; }
    bool load_cell_at(Element&, const DPoint3&, double) const override { return false; }
    void cell_values(Element&, int) const override {}
    std::vector<std::string> item_names() const override { return {"TEMP", "FLUX"}; }
  };

  int read_transfer(PDEData& problem, const TransferRequest& request, int& items) override {
    requests.push_back(request);
    if (!readable) return 0;
    items = 2;
    problem.formulas.transfers.push_back(std::make_shared<Values>());
    return static_cast<int>(problem.formulas.transfers.size());
  }
  bool read_obj(PDEData&, const std::string& path, const TextLoc&, OBJNaming&) override {
    obj_paths.push_back(path);
    return path.ends_with("good.obj");
  }

  bool readable = true;
  std::vector<TransferRequest> requests;
  std::vector<std::string> obj_paths;
};

struct TransferScript {
  TransferScript() { folder.write("a.xfr", "stored"); }
  std::string file(const std::string& name) const { return "'" + folder / name + "'"; }

  ScratchFolder folder;
  RecordingImport import;
  DataImportScope scope{import};
};

TEST(Transfers, NamesStandForTheFilesEntriesInOrder) {
  TransferScript script;
  ParsedScript parsed{"VARIABLES u DEFINITIONS TRANSFER(" + script.file("a.xfr") +
                      ", p, q)  TRANSFERMESH(" + script.file("a.xfr") + ", r)  RESTART(" +
                      script.file("a.xfr") + ")"};
  ASSERT_EQ(parsed.error, "");
  for (const auto& [name, record, item] :
       {std::tuple{"P", 1, 1}, std::tuple{"Q", 1, 2}, std::tuple{"R", 2, 1}}) {
    const TreeNode& value = *parsed.parameter(name).definition;
    EXPECT_EQ(value.op, Op::xferval) << name;
    EXPECT_EQ(value.index, record) << name;
    EXPECT_EQ(value.index2, item) << name;
  }
  using Kind = TransferRequest::Kind;
  ASSERT_EQ(script.import.requests.size(), 3u);
  EXPECT_EQ(script.import.requests[0].path, script.folder / "a.xfr");
  EXPECT_EQ(script.import.requests[0].kind, Kind::values);
  EXPECT_EQ(script.import.requests[1].kind, Kind::mesh);
  EXPECT_EQ(script.import.requests[2].kind, Kind::restart);
  EXPECT_FALSE(parsed.problem.controls.automesh);  // the mesh comes from the file
}

TEST(Transfers, FaultsAreReportedAtTheStatement) {
  TransferScript script;
  const std::string head = "VARIABLES u DEFINITIONS ";
  expect_refusals({
      {head + "TRANSFER(" + script.file("a.xfr") + ", p, q, `r)",
       "No Data For This Name\nThe file holds 2 values, TEMP and FLUX: name at most 2, in that "
       "order."},
      {head + "`TRANSFER(" + script.file("none.xfr") + ", p)",
       "Missing Transfer File: " + script.folder / "none.xfr" + "\n"},
      {head + "TRANSFER(`p)", "Quorvex grammar does not allow"},
  });
  script.import.readable = false;
  expect_refusals(
      {{head + "`TRANSFERMESH(" + script.file("a.xfr") + ", p)", "Error Opening Transfer File"}});
}

TEST(Transfers, AnUnreadableObjFileIsAWarning) {
  RecordingFrontEnd user;
  FrontEndScope scope{user};
  TransferScript script;
  // The surface is the domain: the script needs no other boundaries.
  JobState job;
  PDEData problem{job};
  EXPECT_TRUE(
      parse_script(problem, {.path = "obj.pde", .text = "BOUNDARIES IMPORT OBJ 'good.obj' END"}));
  EXPECT_TRUE(problem.obj_import);
  ParsedScript bad{"BOUNDARIES IMPORT OBJ = 'bad.obj'"};
  EXPECT_FALSE(bad.problem.obj_import);
  EXPECT_EQ(user.count("warning: Error reading OBJ file : bad.obj"), 1);
  EXPECT_EQ(script.import.obj_paths.size(), 3u);  // the second name is tried twice
  PDEData without{job};
  try {
    parse_script(without, {.path = "obj.pde", .text = "BOUNDARIES IMPORT OBJ 'bad.obj' END"});
    ADD_FAILURE() << "a script without a domain was accepted";
  } catch (const RTException& fault) {
    EXPECT_EQ(fault.message, "No BOUNDARIES Specified");
  }
  // An imported surface stands for the boundaries: the end of the script checks on past them.
  EXPECT_EQ(ParsedScript{"BOUNDARIES IMPORT OBJ 'good.obj' DEFINITIONS REPEAT i = 1 TO 2"}.error,
            "Unclosed REPEAT loop");
}

}  // namespace
}  // namespace quorvex
