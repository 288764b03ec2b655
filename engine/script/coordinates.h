// The COORDINATES section, and the names of the coordinates and of time.
#pragma once

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// Settles the coordinate system, unless that has been done, and enters its names.
void build_coords(ParsePde& parser);

/// Settles the coordinate system if it is still open.
int space_dimension(ParsePde& parser);

/// Makes the problem time-dependent and enters the time coordinate.
void set_timedep(ParsePde& parser, const TextLoc& span);

/// A script error when the problem is time-dependent and no time range has been given.
void tcheck(const ParsePde& parser, const TextLoc& span);

/// The leaf of coordinate 1 to 4, under the script's name for it.
Tree coordinate_leaf(const ParsePde& parser, int coordinate, const TextLoc& span);

}  // namespace quorvex::script
