#include "engine/script/loops.h"

#include "engine/script/constants.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

/// StepAt and EndAt are positions in the header; a step that is not written is 1.
template <int StepAt, int EndAt>
void repeater(ParsePde& parser, Rhs v) {
  IDRecord& variable =
      parser.declare(v[2], IdKind::repeat_variable, &parser.problem.symbols.nest());
  ForLoopRecord loop{constize(parser, v[4]), StepAt ? constize(parser, v[StepAt]) : 1,
                     constize(parser, v[EndAt]), v[1].span};
  const ParseValue& step = v[StepAt ? StepAt : EndAt];
  if (loop.step == 0) step.fail("Loop Increment is ZERO");
  check_step(loop.current, loop.step, loop.end, step.span);
  if (v.last().span.file != loop.header.file) v[1].fail("A REPEAT loop must lie within one file");
  loop.header.set_end(v.last().span);

  std::vector<ForLoopRecord>& loops = parser.state<LoopState>().loops;
  loops.push_back(loop);
  variable.index = static_cast<int>(loops.size());
}

/// Nothing has been read past ENDREPEAT, so the text can be moved under the lexer.
void endrepeat(ParsePde& parser, Rhs v) {
  std::vector<ForLoopRecord>& loops = parser.state<LoopState>().loops;
  if (loops.empty()) v[1].fail("ENDREPEAT has no matching REPEAT");
  parser.problem.job.tick();
  ForLoopRecord& loop = loops.back();
  loop.current += loop.step;
  if (loop.step > 0 ? loop.current > loop.end : loop.current < loop.end) {
    loops.pop_back();
    parser.problem.symbols.unnest();
  } else if (!parser.lexer.resume_after(loop.header)) {
    v[1].fail("A REPEAT loop must lie within one file");
  }
}

void sumheader(ParsePde& parser, Rhs v) {
  LoopState& state = parser.state<LoopState>();
  IDRecord& variable = parser.declare(v[3], IdKind::sum_variable, &parser.problem.symbols.nest());
  v[1].tree = node_at(Op::sumop, v[1].span, v.take(4), v.take(5), Tree{});
  v[1].tree->index = variable.index = ++state.sum_count;
  ++state.open_sums;
}

void sumend(ParsePde& parser, Rhs v) {
  v[1].tree->leaf(3) = v.take(2);
  parser.problem.symbols.unnest();
  --parser.state<LoopState>().open_sums;
}

}  // namespace

void check_loops_closed(ParsePde& parser) {
  const std::vector<ForLoopRecord>& loops = parser.state<LoopState>().loops;
  if (!loops.empty()) loops.back().header.Parse_Error("Unclosed REPEAT loop");
}

Bindings loop_actions() {
  return {{Action::repeater, repeater<0, 6>},   {Action::repeatbyto, repeater<6, 8>},
          {Action::repeattoby, repeater<8, 6>}, {Action::endrepeat, endrepeat},
          {Action::sumheader, sumheader},       {Action::sumend, sumend}};
}

}  // namespace quorvex::script
