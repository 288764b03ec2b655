// Points. The value of one holds a `pointval` (or `movepoint`) tree of three leaves and the number
// of `coordinates` written; that of a <const.point> also their values, in `point`.
#pragma once

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// Gives the name of a point its tree, and its parameter number in `integer`.
void use_point(ParsePde& parser, ParseValue& name);

/// Evaluates the coordinates with `stageize`.
void const_point(ParsePde& parser, ParseValue& point);

/// Refuses a point written with other than the domain's number of coordinates: in three
/// dimensions two would take the height as 0, far from the point meant, and in fewer dimensions the
/// coordinates beyond the domain's would be dropped without a word. Paths, drawn in the plan, take
/// two.
void require_coordinates(ParsePde& parser, const ParseValue& point);

}  // namespace quorvex::script
