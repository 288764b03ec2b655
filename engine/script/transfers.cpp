// TRANSFER, TRANSFERMESH, TRANSFERMESHTIME and RESTART, which define names by the values that
// an earlier run wrote, and IMPORT OBJ, which takes the domain from a surface mesh.
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/problem/data_import.h"
#include "engine/script/boundaries.h"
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

/// The line after "No Data For This Name": what the file holds, so that the names can be matched.
std::string held_items(const PDEData& problem, const ParseValue& statement) {
  const int held = statement.integer2;
  if (held <= 0) return "\nThe file holds no values.";
  std::string line = format_text("\nThe file holds %d value%s", held, held == 1 ? "" : "s");
  const auto& transfers = problem.formulas.transfers;
  std::vector<std::string> names;
  if (statement.integer >= 1 && statement.integer <= static_cast<int>(transfers.size()))
    names = transfers[statement.integer - 1]->item_names();
  for (std::size_t i = 0; i < names.size(); ++i)
    line += (i == 0 ? ", " : i + 1 == names.size() ? " and " : ", ") + names[i];
  return line + format_text(": name at most %d, in that order.", held);
}

/// The k-th name stands for the k-th entry of the file's VARIABLES list.
void transfer2(ParsePde& parser, Rhs v) {
  ParseValue& statement = v[1];
  ++statement.code;
  if (!without_data() && statement.code > statement.integer2)
    v[3].span.Parse_Error("No Data For This Name", held_items(parser.problem, statement));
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

bool has_value(const TreeNode* definition) { return definition && definition->op != Op::undef; }

/// Objects take the MATERIALS of their names, groups the BOUNDARY CONDITIONS of theirs.
class ScriptOBJNaming final : public OBJNaming {
 public:
  ScriptOBJNaming(ParsePde& parser, const TextLoc& where) : parser_(parser), where_(where) {}

  bool define_region(int region, const std::string& object) override {
    if (object.empty()) return true;
    const DefinitionState& state = parser_.state<DefinitionState>();
    const auto found = std::ranges::find_if(state.materials, [&](const Material& material) {
      return equal_nocase(material.name, object);
    });
    Parameter& parameters = parser_.parameters();
    if (found != state.materials.end()) {
      for (const auto& [number, tree] : found->definitions)
        parameters.define_param(number, region, 0, trees::copy_tree(tree));
    } else if (!state.default_material_given &&
               !front_end().confirmdlg("Error",
                                       "OBJ mesh contains an object name \"" + object +
                                           "\"\nthat does not correspond to a defined Material "
                                           "Set name.\n\nContinue anyway?",
                                       false)) {
      return false;
    }
    for (const int number : state.material_parameters) {
      if (has_value(parameters.get_compartment_param(number, region, 1))) continue;
      front_end().warningdlg("Error", parameters[number].name + " is undefined in material \"" +
                                          object +
                                          "\"\nProvide a definition in that material or a "
                                          "default material");
      return false;
    }
    return true;
  }

  int face_tag(const std::string& group) override {
    if (group.empty() || group.find("Unnamed_Group_") != std::string::npos) return 0;
    const BoundaryState& state = parser_.state<BoundaryState>();
    const auto found = std::ranges::find_if(
        state.groups, [&](const BcGroup& named) { return equal_nocase(named.name, group); });
    if (found != state.groups.end()) return group_tag(parser_, *found, where_);
    const bool go_on = front_end().confirmdlg("Error",
                                              "OBJ mesh contains a group name \"" + group +
                                                  "\"\nthat does not correspond to a defined BC "
                                                  "Set name.\n\nContinue anyway?",
                                              false);
    return go_on ? 0 : -1;
  }

 private:
  ParsePde& parser_;
  TextLoc where_;
};

void importobj(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  const std::string& name = v[4].text;
  problem.controls.automesh = false;
  ScriptOBJNaming naming{parser, v[4].span};
  const bool read =
      data_import().read_obj(problem, name, v[4].span, naming) ||
      data_import().read_obj(problem, problem.job.files.folder + name, v[4].span, naming);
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
