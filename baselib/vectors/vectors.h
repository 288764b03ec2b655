// The 1-based containers under their everyday names. The operations are documented in:
//   vector.h          Vector<T, "Name">: lifecycle, views, list and set operations, for any T
//   numeric_vector.h  LVector, IVector, NVector, UVector, L64Vector, BVector, TFVector
//   real_vector.h     DVector, SVector
//   point_vector.h    DPointVector and the other point and box vectors
//   nested.h          Nested<E, "Name">: vectors of containers
//   pair_list.h       LDVector, LLVector, LBVector
//   matrix.h          Matrix<T, "Name">: LMatrix, NMatrix, BMatrix, the point matrices
//   bit_vector.h, pointer_vector.h, work_pool.h
// Not included here: string_vector.h, load_vector.h, ring_list.h, dd_vector.h, random.h.
#pragma once

#include "baselib/vectors/bit_vector.h"
#include "baselib/vectors/matrix.h"
#include "baselib/vectors/nested.h"
#include "baselib/vectors/pair_list.h"
#include "baselib/vectors/point_vector.h"
#include "baselib/vectors/pointer_vector.h"
#include "baselib/vectors/work_pool.h"

namespace quorvex {

using BVector2 = NumericNested<BVector, std::uint8_t, "BVector2">;
using DVector2 = NumericNested<DVector, double, "DVector2">;
using DVector3 = NumericNested<DVector2, double, "DVector3">;
using DVector4 = NumericNested<DVector3, double, "DVector4">;
using LVector2 = NumericNested<LVector, std::int32_t, "LVector2">;
using LVector3 = NumericNested<LVector2, std::int32_t, "LVector3">;
using LVector4 = NumericNested<LVector3, std::int32_t, "LVector4">;
using NVector2 = NumericNested<NVector, std::uint16_t, "NVector2">;
using NVector3 = NumericNested<NVector2, std::uint16_t, "NVector3">;
using SVector2 = NumericNested<SVector, float, "SVector2">;
using SVector3 = NumericNested<SVector2, float, "SVector3">;

using DPointVector2 = Nested<DPointVector, "DPointVector2">;
using DPointVector3 = Nested<DPointVector2, "DPointVector3">;
using DPoint3Vector2 = Nested<DPoint3Vector, "DPoint3Vector2">;
using LPointVector2 = Nested<LPointVector, "LPointVector2">;
using LPoint3Vector2 = Nested<LPoint3Vector, "LPoint3Vector2">;
using BitVector2 = Nested<BitVector, "BitVector2">;
using LDVector2 = Nested<LDVector, "LDVector2">;
using LLVector2 = Nested<LLVector, "LLVector2">;

using DVectorPool = WorkPool<DVector, "DVectorPool">;
using LVectorPool = WorkPool<LVector, "LVectorPool">;

}  // namespace quorvex
