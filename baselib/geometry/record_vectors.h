#pragma once

#include "baselib/geometry/cell_quality.h"
#include "baselib/geometry/planes.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

using DPlane = Vector<PlaneTriangle, "DPlane">;
using DCircle = Vector<CircleRecord, "DCircle">;
using DSphere = Vector<SphereRecord, "DSphere">;

}  // namespace quorvex
