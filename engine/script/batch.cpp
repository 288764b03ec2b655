// A BATCH list, which names other scripts for the job to run one after another, and the
// BOUNDARIES that come from a file instead of the script.
#include <algorithm>
#include <fstream>

#include "baselib/runtime/identity.h"
#include "baselib/runtime/platform.h"
#include "engine/host/front_end.h"
#include "engine/script/constants.h"

namespace quorvex::script {
namespace {

/// The status lines that show the entry being checked; 0 where the job shows none.
struct BatchListState {
  int first_line = 0;
  int check_line = 0;
};

void batchlist1(ParsePde& parser, Rhs v) {
  JobState& job = parser.problem.job;
  if (job.batch.is_slave) v[1].fail("A BATCH list may not reference another Batch file");
  job.batch.entries.clear();
  job.batch.delay = 1;
  BatchListState& lines = parser.state<BatchListState>();
  lines.first_line = job.view.report(0, "Check File:", "", false);
  lines.check_line = job.view.report(0, "", "", false);
}

void batchname(ParsePde& parser, Rhs v) {
  // A name is upper-cased when it is read; the file system wants it as written.
  std::string entry = v[1].token == ScriptToken::identifier ? v[1].span.text() : v[1].text;
  if (entry.empty()) entry = v[1].text;
  std::replace(entry.begin(), entry.end(), '\\', '/');
  parser.problem.job.batch.entries.push_back(std::move(entry));
}

/// Only a plain file is a script: opening a pipe that no program writes would wait forever.
bool readable(const std::string& path) {
  return platform::is_plain_file(path) && std::ifstream(path).good();
}

/// Any extension written is replaced by the script extension. The entry is looked for beside the
/// batch script, then in the working folder.
void batcheck(ParsePde& parser, Rhs) {
  JobState& job = parser.problem.job;
  std::string& entry = job.batch.entries.back();
  BString folder, name, extension;
  BString(entry).split_path(folder, name, extension);
  const std::string candidate = folder.str() + name.str() + script_extension;
  job.view.report_value(parser.state<BatchListState>().check_line, candidate, false);
  if (readable(job.files.folder + candidate)) {
    entry = job.files.folder + candidate;
  } else if (readable(candidate)) {
    entry = candidate;
  } else {
    // Going on drops the entry; abandoning the run throws.
    front_end().continuedlg("", "Missing File:\n" + candidate);
    job.batch.entries.pop_back();
    job.mark_failed();
    job.log.write("Missing File: " + candidate + "\n");
  }
}

void batchdelay(ParsePde& parser, Rhs v) {
  const int delay = to_int(constize(parser, v[3]), v[3].span);
  parser.problem.job.batch.delay = parser.problem.controls.delay = delay;
}

void batch(ParsePde& parser, Rhs) {
  JobState& job = parser.problem.job;
  job.batch.is_master = true;
  const int line = parser.state<BatchListState>().first_line;
  if (line > 0) job.view.clear_report(line, false);
}

void importfile(ParsePde&, Rhs) { front_end().okdlg("", "ImportFile not implemented"); }

}  // namespace

Bindings batch_actions() {
  return {{Action::batchlist1, batchlist1}, {Action::batchname, batchname},
          {Action::batcheck1, batcheck},    {Action::batcheck2, batcheck},
          {Action::batchdelay, batchdelay}, {Action::batch, batch},
          {Action::importfile, importfile}};
}

}  // namespace quorvex::script
