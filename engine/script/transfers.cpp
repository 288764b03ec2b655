// TRANSFER, TRANSFERMESH, TRANSFERMESHTIME and RESTART, which define names by the values that
// an earlier run wrote, and IMPORT OBJ, which takes the domain from a surface mesh.
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/problem/data_import.h"
#include "engine/script/definitions.h"

namespace quorvex::script {
namespace {

using Kind = TransferRequest::Kind;

/// -U: transfer files go unread, and RESTART checks nothing.
bool without_data() { return launch_options().parse_without_data; }

/// Stands for a file that goes unread: its names are fields that nobody evaluates.
class UnreadTransfer : public TransferValues {
 public:
  bool is_field(int) const override { return true; }
  double global_value(int) const override { return 0; }
  bool load_cell_at(Element&, const DPoint3&, double) const override { return false; }
  void cell_values(Element&, int) const override {}
};

/// The statement keeps the record's number in `integer`, the file's item count in `integer2` and
/// the names bound so far in `code`.
void read_transfer(ParsePde& parser, ParseValue& statement, const std::string& file, Kind kind,
                   const TextLoc& where) {
  PDEData& problem = parser.problem;
  std::string path;
  if (!problem.job.files.locate_file(file, path))
    where.Parse_Error("Missing Transfer File: " + path + "\n");
  statement.integer = statement.integer2 = statement.code = 0;
  if (without_data()) {
    std::vector<std::shared_ptr<TransferValues>>& transfers = problem.formulas.transfers;
    transfers.push_back(std::make_shared<UnreadTransfer>());
    statement.integer = static_cast<int>(transfers.size());
    return;
  }
  statement.integer = data_import().read_transfer(problem, {path, kind, where}, statement.integer2);
  if (statement.integer == 0) where.Parse_Error("Error Opening Transfer File");
  if (kind != Kind::values) {
    problem.controls.automesh = false;
    problem.mesh_transferred = true;
  }
}

void transfer1(ParsePde& parser, Rhs v) {
  read_transfer(parser, v[1], v[3].text, Kind::values, v[1].span);
}

void transfermesh1(ParsePde& parser, Rhs v) {
  read_transfer(parser, v[1], v[3].text, Kind::mesh, v[1].span);
}

void transfermesht(ParsePde& parser, Rhs v) {
  constexpr char kNotice[] =
      "\"TRANSFERMESHTIME\" is deprecated. \nConsider using the RESTART facility instead.\n"
      "TRANSFERMESHTIME will continue to be accepted for compatibility.\n"
      "(this warning will not be repeated)";
  const LaunchOptions& options = launch_options();
  // Without a settings file the notice could never be recorded as given.
  if (options.no_dialogs || options.no_settings_file)
    parser.problem.job.log.write(std::string(kNotice) + "\n");
  else if (config::first_notice(&Settings::transfermeshtime_notice_shown))
    v[1].fail(kNotice);
  read_transfer(parser, v[1], v[3].text, Kind::mesh_with_time, v[1].span);
}

/// The k-th name stands for the k-th entry of the file's VARIABLES list.
void transfer2(ParsePde& parser, Rhs v) {
  ParseValue& statement = v[1];
  ++statement.code;
  if (!without_data() && statement.code > statement.integer2) v[3].fail("No Data For This Name");
  Tree node = new_located_node(Op::xferval, v[3].span);
  node->index = statement.integer;
  node->index2 = statement.code;
  define(parser, v[3], std::move(node));
}

void restart(ParsePde& parser, ParseValue& statement, const std::string& file) {
  if (without_data()) return;
  read_transfer(parser, statement, file, Kind::restart, statement.span);
}

void transferdefault(ParsePde& parser, Rhs v) {
  const JobFiles& files = parser.problem.job.files;
  restart(parser, v[1], files.output_subfolder + files.name + "_restart.xfr");
}

void restart_named(ParsePde& parser, Rhs v) { restart(parser, v[1], v[3].text); }

void importobj(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  const std::string& name = v[4].text;
  problem.controls.automesh = false;
  const bool read = data_import().read_obj(problem, name, v[4].span) ||
                    data_import().read_obj(problem, problem.job.files.folder + name, v[4].span);
  problem.obj_import = read;
  parser.boundaries_given = parser.boundaries_given || read;
  if (!read) problem.obj_record.reset();
  if (!read) front_end().warningdlg("Read Error", "Error reading OBJ file : " + name);
}

}  // namespace

Bindings transfer_actions() {
  return {{Action::transfer1, transfer1},
          {Action::transfermesh1, transfermesh1},
          {Action::transfermesht, transfermesht},
          {Action::transfer2, transfer2},
          {Action::transferx, keep},
          {Action::transferdefault, transferdefault},
          {Action::restart_named, restart_named},
          {Action::importobj, importobj}};
}

}  // namespace quorvex::script
