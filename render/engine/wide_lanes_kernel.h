// The vector step of wide_lanes.h, written once and compiled by one source for each
// instruction set it runs on (wide_lanes_avx2.cpp, wide_lanes_avx512.cpp), each with its own
// flags. The code is the same; AVX-512's 32 vector registers hold the whole step where AVX2's
// 16 must spill.
//
// Everything here has internal linkage, a copy for each of those sources, and calls no inline
// function of another header: compiled for a wider instruction set, such a function's
// out-of-line copy could be the one the linker keeps for every caller, on processors without
// that set. The step's numbers come worked out (WideInputs), and the x87 step of an unsettled
// lane is a call into code compiled for every processor (RedoUnsettled).
//
// The sources are compiled with -ffp-contract=off: the error-free sums below are exact only if
// every addition and multiplication is rounded on its own, never fused by the compiler.
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "the vector step is compiled with AVX2 and FMA at least"
#endif

#include <immintrin.h>

#include <cstdint>

#include "gfx/canvas.h"
#include "render/engine/wide_lanes.h"
#include "render/engine/wide_lanes_entry.h"

namespace render::wide_kernel {
namespace {

using step_arithmetic::Placement;

using V = __m256d;
using I = __m256i;

[[gnu::always_inline]] inline V Splat(double d) {
    return _mm256_set1_pd(d);
}
[[gnu::always_inline]] inline I SplatInteger(std::int64_t i) {
    return _mm256_set1_epi64x(i);
}
[[gnu::always_inline]] inline V Add(V a, V b) {
    return _mm256_add_pd(a, b);
}
[[gnu::always_inline]] inline V Sub(V a, V b) {
    return _mm256_sub_pd(a, b);
}
[[gnu::always_inline]] inline V Mul(V a, V b) {
    return _mm256_mul_pd(a, b);
}
[[gnu::always_inline]] inline V Abs(V v) {
    return _mm256_andnot_pd(Splat(-0.0), v);
}
[[gnu::always_inline]] inline V And(V a, V b) {
    return _mm256_and_pd(a, b);
}
// A value as the unevaluated sum of a double and a remainder below half its last place.
struct Pair {
    V hi;
    V lo;
};

// a + b and a − b exactly (Knuth's two-sum).
[[gnu::always_inline]] inline Pair TwoSum(V a, V b) {
    const V s = Add(a, b);
    const V bPart = Sub(s, a);
    const V aPart = Sub(s, bPart);
    return {s, Add(Sub(a, aPart), Sub(b, bPart))};
}
[[gnu::always_inline]] inline Pair TwoDiff(V a, V b) {
    const V s = Sub(a, b);
    const V bPart = Sub(s, a);
    const V aPart = Sub(s, bPart);
    return {s, Sub(Sub(a, aPart), Add(b, bPart))};
}
// a × b exactly: the rounded product and, by a fused multiply-add, its rounding error.
[[gnu::always_inline]] inline Pair TwoProduct(V a, V b) {
    const V p = Mul(a, b);
    return {p, _mm256_fmsub_pd(a, b, p)};
}

// The step's constants, one in each lane.
struct WideConstants {
    V ts;
    V tsaHi;  // the extended time step times a, exactly tsaHi + tsaLo
    V tsaLo;
    V b;
    V c;
    V scale;
    V ts201;  // 2.01 × ts and 1.01 × ts, for the bounds
    V ts101;
    V leastHalfSpacing;  // the range of a settled coordinate, as half spacings (see Settle)
    V mostHalfSpacing;
    I acrossBias;  // kIntegerBias's bits less what the placement adds across
    I downBias;
    bool floorPixels;
    // A view's rows, each extended value exactly rowHi + rowLo (zero without a view).
    V rowHi[6];
    V rowLo[6];
};

[[gnu::always_inline]] inline WideConstants WideConstantsOf(const WideInputs& in) {
    WideConstants wide{Splat(in.ts),
                       Splat(in.tsaHi),
                       Splat(in.tsaLo),
                       Splat(in.b),
                       Splat(in.c),
                       Splat(in.scale),
                       Splat(in.ts201),
                       Splat(in.ts101),
                       Splat(in.leastHalfSpacing),
                       Splat(in.mostHalfSpacing),
                       SplatInteger(in.acrossBias),
                       SplatInteger(in.downBias),
                       in.floorPixels,
                       {},
                       {}};
    for (int i = 0; i < 6; ++i) {
        wide.rowHi[i] = Splat(in.rowHi[i]);
        wide.rowLo[i] = Splat(in.rowLo[i]);
    }
    return wide;
}

// The double nearest to hi + lo, the approximation of a chain of extended operations whose
// result lies within bound × kRoundingBound of it. Returns the lanes where every value within
// that reach rounds to the same double: where no rounding boundary, a midpoint between
// neighbouring doubles, lies within it. Half the spacing below r is taken for both sides;
// below a power of two that is the finer one, elsewhere the two are equal. The rounding of
// `rest` itself, below 2^-52 of that half spacing, is covered by the bound's margin, since
// every bound holds 2^-64 of the result. A result outside the range the constants give is left
// unsettled too, judged by the exponent e of the double below |r|: |r| ≤ 2^(e + 1), and a half
// spacing 2^(e − 53) below valueMost × 2^-54 makes that less than valueMost; one of at least
// 2^-253 makes |r| at least 2^-200. Every settled result is then a workable coordinate for the
// next step, with a pixel product within 2^51.
[[gnu::always_inline]] inline V Settle(const WideConstants& k, V hi, V lo, V bound, V& rounded) {
    const V r = Add(hi, lo);
    const V rest = Add(Sub(hi, r), lo);  // hi + lo − r, to a few units of its last place
    // The exponent of the double just below |r|, less 53: half the spacing there.
    const I below = _mm256_sub_epi64(_mm256_castpd_si256(r), SplatInteger(1));
    const I exponent = _mm256_and_si256(below, SplatInteger(0x7FF0000000000000));
    const V halfSpacing =
        _mm256_castsi256_pd(_mm256_sub_epi64(exponent, SplatInteger(std::int64_t{53} << 52)));
    const V reach = _mm256_fmadd_pd(bound, Splat(kRoundingBound), Abs(rest));
    const V sized = And(_mm256_cmp_pd(halfSpacing, k.leastHalfSpacing, _CMP_GE_OQ),
                        _mm256_cmp_pd(halfSpacing, k.mostHalfSpacing, _CMP_LT_OQ));
    rounded = r;
    return And(_mm256_cmp_pd(reach, halfSpacing, _CMP_LT_OQ), sized);
}

// The truncation (or for a density picture the floor) of the extended product v × scale into an
// integer, plus what the placement adds, in the lanes where it is certain: where the double
// product p (within 2^51, as Settle sees to) is not a whole number. No whole number then lies
// within the half spacing that separates p from the exact product, so rounding that product to
// extended cannot reach one, and both roundings of it are those of p. A whole p, rare but at
// special points, is left to the x87 step.
[[gnu::always_inline]] inline V TruncatedPixel(const WideConstants& k, V v, I bias, I& pixel) {
    const V p = Mul(v, k.scale);
    const V whole = k.floorPixels ? _mm256_round_pd(p, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)
                                  : _mm256_round_pd(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const V settled = _mm256_cmp_pd(whole, p, _CMP_NEQ_OQ);
    // Below 2^51, whole + 1.5 × 2^52 holds the integer in its low bits.
    pixel = _mm256_sub_epi64(_mm256_castpd_si256(Add(whole, Splat(kIntegerBias))), bias);
    return settled;
}

constexpr int kAllLanes = (1 << kWideRegisterLanes) - 1;

// Four lanes' points. The loop keeps them in vector registers of their own, which a
// structure of vectors passed between functions would not be.
struct Quad {
    V x;
    V y;
    V z;
};

// One coordinate of the turned point, rows[first]·x + rows[first + 1]·y + rows[first + 2]·(z − 25)
// as the x87 step groups it, settled as a stored coordinate is. Each product and the
// difference carry their roundings in once and the two sums theirs, so the bound holds twice
// each term beside the result.
[[gnu::always_inline]] inline V Turned(const WideConstants& k, int first, V x, V y, V z,
                                       V& turned) {
    const Pair a = TwoProduct(k.rowHi[first], x);
    const Pair b = TwoProduct(k.rowHi[first + 1], y);
    const Pair lifted = TwoDiff(z, Splat(kViewCentreZ));
    const Pair c = TwoProduct(k.rowHi[first + 2], lifted.hi);
    const V aRest = _mm256_fmadd_pd(k.rowLo[first], x, a.lo);
    const V bRest = _mm256_fmadd_pd(k.rowLo[first + 1], y, b.lo);
    const V cRest = _mm256_fmadd_pd(k.rowHi[first + 2], lifted.lo,
                                    _mm256_fmadd_pd(k.rowLo[first + 2], lifted.hi, c.lo));
    const Pair ab = TwoSum(a.hi, b.hi);
    const Pair abc = TwoSum(ab.hi, c.hi);
    const V rest = Add(Add(abc.lo, ab.lo), Add(Add(aRest, bRest), cRest));
    const V terms = Add(Add(Abs(a.hi), Abs(b.hi)), Abs(c.hi));
    const V bound = _mm256_fmadd_pd(terms, Splat(2.01), Abs(abc.hi));
    return Settle(k, abc.hi, rest, bound, turned);
}

// One step of four lanes from `from` to `next`, with their positions; returns a bit for
// each lane whose step is certain (none of those in `forced`). Each coordinate's chain is
// followed as the x87 step groups it; its bound is the sum of the roundings it can have met,
// 2^-64 of each intermediate value, weighted by how that value's error carries into the
// result.
template <Placement ThePlacement>
[[gnu::always_inline]] inline int StepRegister(const WideConstants& k, V x0, V y0, V z0, int forced,
                                               V& nx, V& ny, V& nz, I& positions) {
    // x0 + tsa·(y0 − x0): the roundings of the difference and the product carry in through
    // the product, that of the sum through the result.
    const Pair d = TwoDiff(y0, x0);
    const V m = Mul(k.tsaHi, d.hi);
    const V mRest =
        Add(_mm256_fmsub_pd(k.tsaHi, d.hi, m), _mm256_fmadd_pd(k.tsaHi, d.lo, Mul(k.tsaLo, d.hi)));
    const Pair sx = TwoSum(x0, m);
    const V boundX = _mm256_fmadd_pd(Abs(m), Splat(2.01), Abs(sx.hi));
    V settled = Settle(k, sx.hi, Add(sx.lo, mRest), boundX, nx);

    // y0 + ts·((b − z0)·x0 − y0)
    const Pair e = TwoDiff(k.b, z0);
    const V dy = Mul(e.hi, x0);
    const V dyRest = _mm256_fmadd_pd(e.lo, x0, _mm256_fmsub_pd(e.hi, x0, dy));
    const Pair qy = TwoDiff(dy, y0);
    const V my = Mul(k.ts, qy.hi);
    const V myRest = _mm256_fmadd_pd(k.ts, Add(qy.lo, dyRest), _mm256_fmsub_pd(k.ts, qy.hi, my));
    const Pair sy = TwoSum(y0, my);
    const V boundY =
        _mm256_fmadd_pd(Abs(dy), k.ts201, _mm256_fmadd_pd(Abs(my), Splat(2.01), Abs(sy.hi)));
    settled = And(settled, Settle(k, sy.hi, Add(sy.lo, myRest), boundY, ny));

    // z0 + ts·(x0·y0 − c·z0)
    const Pair xy = TwoProduct(x0, y0);
    const Pair cz = TwoProduct(k.c, z0);
    const Pair qz = TwoDiff(xy.hi, cz.hi);
    const V mz = Mul(k.ts, qz.hi);
    const V mzRest =
        _mm256_fmadd_pd(k.ts, Add(qz.lo, Sub(xy.lo, cz.lo)), _mm256_fmsub_pd(k.ts, qz.hi, mz));
    const Pair sz = TwoSum(z0, mz);
    const V boundZ = _mm256_fmadd_pd(Add(Abs(xy.hi), Abs(cz.hi)), k.ts101,
                                     _mm256_fmadd_pd(Abs(mz), Splat(2.01), Abs(sz.hi)));
    settled = And(settled, Settle(k, sz.hi, Add(sz.lo, mzRest), boundZ, nz));

    // The two drawn coordinates are truncated. Settle has seen to it that all three give pixel
    // products within 2^51, far from the range where the x87 step fails its truncation.
    constexpr bool kAcrossIsZ = ThePlacement == Placement::ZY;
    constexpr bool kDownIsZ = ThePlacement == Placement::XZ;
    V acrossValue = kAcrossIsZ ? nz : nx;
    V downValue = kDownIsZ ? nz : ny;
    if constexpr (ThePlacement == Placement::Turned) {
        // The turned x and y, placed as the x-y plane places its point.
        settled = And(settled, Turned(k, 0, nx, ny, nz, acrossValue));
        settled = And(settled, Turned(k, 3, nx, ny, nz, downValue));
    }
    I across;
    I down;
    settled = And(settled, TruncatedPixel(k, acrossValue, k.acrossBias, across));
    settled = And(settled, TruncatedPixel(k, downValue, k.downBias, down));
    positions = _mm256_blend_epi32(across, _mm256_slli_epi64(down, 32), 0xAA);
    return _mm256_movemask_pd(settled) & ~forced;
}

// The lanes of one register that the vector did not settle, stepped again by the x87 step;
// true when one of those steps fails. `forced` becomes the lanes whose new point is not
// workable.
inline bool Redo(const WideInputs& in, const Quad& from, int settled, Quad& next, int& forced,
                 gfx::Point* out, std::int64_t& redone) {
    RegisterLanes old;
    RegisterLanes fresh;
    _mm256_store_pd(old.x, from.x);
    _mm256_store_pd(old.y, from.y);
    _mm256_store_pd(old.z, from.z);
    _mm256_store_pd(fresh.x, next.x);
    _mm256_store_pd(fresh.y, next.y);
    _mm256_store_pd(fresh.z, next.z);
    const bool failed = RedoUnsettled(in, old, settled, fresh, forced, out, redone);
    next = {_mm256_load_pd(fresh.x), _mm256_load_pd(fresh.y), _mm256_load_pd(fresh.z)};
    return failed;
}

[[gnu::always_inline]] inline void StorePositions(gfx::Point* out, I positions) {
    _mm256_storeu_si256(reinterpret_cast<I*>(out), positions);
}

// Registers (1 or 2) of four lanes each.
template <Placement ThePlacement, int Registers>
WideBatch Integrate(const WideInputs& in, WideLanes& lanes, gfx::Point* out, int count) {
    static_assert(Registers == 1 || Registers == 2);
    constexpr int kLanes = Registers * kWideRegisterLanes;
    constexpr int kSecond = kWideRegisterLanes;
    const WideConstants k = WideConstantsOf(in);
    V x1 = _mm256_load_pd(lanes.x);
    V y1 = _mm256_load_pd(lanes.y);
    V z1 = _mm256_load_pd(lanes.z);
    int forced1 = in.forced[0];
    V x2 = Registers == 2 ? _mm256_load_pd(lanes.x + kSecond) : x1;
    V y2 = Registers == 2 ? _mm256_load_pd(lanes.y + kSecond) : y1;
    V z2 = Registers == 2 ? _mm256_load_pd(lanes.z + kSecond) : z1;
    int forced2 = Registers == 2 ? in.forced[1] : 0;
    WideBatch batch;
    int step = 0;
    for (; step < count; ++step) {
        gfx::Point* const positions = out + static_cast<std::ptrdiff_t>(step) * kLanes;
        Quad next1;
        Quad next2;
        I positions1;
        I positions2;
        const int settled1 = StepRegister<ThePlacement>(k, x1, y1, z1, forced1, next1.x, next1.y,
                                                        next1.z, positions1);
        StorePositions(positions, positions1);
        int settled2 = kAllLanes;
        if constexpr (Registers == 2) {
            settled2 = StepRegister<ThePlacement>(k, x2, y2, z2, forced2, next2.x, next2.y, next2.z,
                                                  positions2);
            StorePositions(positions + kSecond, positions2);
        }
        forced1 = 0;
        forced2 = 0;
        if ((settled1 & settled2) != kAllLanes) [[unlikely]] {
            bool failed = false;
            if (settled1 != kAllLanes) {
                failed =
                    Redo(in, {x1, y1, z1}, settled1, next1, forced1, positions, batch.laneSteps);
            }
            if (settled2 != kAllLanes) {
                failed = Redo(in, {x2, y2, z2}, settled2, next2, forced2, positions + kSecond,
                              batch.laneSteps) ||
                         failed;
            }
            if (failed) {
                break;
            }
        }
        x1 = next1.x;
        y1 = next1.y;
        z1 = next1.z;
        if constexpr (Registers == 2) {
            x2 = next2.x;
            y2 = next2.y;
            z2 = next2.z;
        }
    }
    _mm256_store_pd(lanes.x, x1);
    _mm256_store_pd(lanes.y, y1);
    _mm256_store_pd(lanes.z, z1);
    if constexpr (Registers == 2) {
        _mm256_store_pd(lanes.x + kSecond, x2);
        _mm256_store_pd(lanes.y + kSecond, y2);
        _mm256_store_pd(lanes.z + kSecond, z2);
    }
    batch.completed = step;
    return batch;
}

template <int Registers>
WideBatch IntegratePlaced(const WideInputs& in, WideLanes& lanes, gfx::Point* out, int count) {
    switch (in.placement) {
        case Placement::ZY:
            return Integrate<Placement::ZY, Registers>(in, lanes, out, count);
        case Placement::XZ:
            return Integrate<Placement::XZ, Registers>(in, lanes, out, count);
        case Placement::Turned:
            return Integrate<Placement::Turned, Registers>(in, lanes, out, count);
        case Placement::XY:
        case Placement::None:
            break;
    }
    return Integrate<Placement::XY, Registers>(in, lanes, out, count);
}

// The entry of each instruction set's source.
inline WideBatch IntegrateRegisters(const WideInputs& in, WideLanes& lanes, int registers,
                                    gfx::Point* out, int count) {
    return registers >= 2 ? IntegratePlaced<2>(in, lanes, out, count)
                          : IntegratePlaced<1>(in, lanes, out, count);
}

}  // namespace
}  // namespace render::wide_kernel
