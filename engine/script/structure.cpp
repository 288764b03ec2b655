// The title, the ends of sections and the end of the script.
#include "engine/script/boundaries.h"
#include "engine/script/coordinates.h"
#include "engine/script/definitions.h"
#include "engine/script/loops.h"

namespace quorvex::script {
namespace {

void titlestring(ParsePde& parser, Rhs v) {
  parser.problem.title = v[2].text;
  parser.region = 0;
  parser.section = Section::other;
}

void end_paragraph(ParsePde& parser, Rhs) {
  parser.state<DefinitionState>().open_material = nullptr;
  close_bc_group(parser);
}

void end_key(ParsePde& parser, Rhs v) {
  tcheck(parser, v[2].span);
  if (!parser.boundaries_given) v[2].fail("No BOUNDARIES Specified");
  check_loops_closed(parser);
}

void eof_end(ParsePde&, Rhs v) { v[2].fail("Unexpected End of File"); }

}  // namespace

Bindings structure_actions() {
  return {{Action::titlestring, titlestring},      {Action::first_paragraph, end_paragraph},
          {Action::next_paragraph, end_paragraph}, {Action::end_key, end_key},
          {Action::end_key_junk, end_key},         {Action::eof_end, eof_end}};
}

}  // namespace quorvex::script
