// An independent model of the integration step: MPFR at a precision of 64 bits with rounding
// to nearest is the x87 extended format (our exponents stay far from its limits), so it
// checks the grouping, the precision and the absence of fused operations of the real code.
#pragma once

#include <mpfr.h>

#include "render/engine/params.h"

namespace testing_support {

class Extended64 {
  public:
    Extended64() { mpfr_init2(v_, 64); }
    explicit Extended64(double d) : Extended64() { mpfr_set_d(v_, d, MPFR_RNDN); }
    ~Extended64() { mpfr_clear(v_); }
    Extended64(const Extended64&) = delete;
    Extended64& operator=(const Extended64&) = delete;
    mpfr_ptr get() { return v_; }
    double ToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }

  private:
    mpfr_t v_;
};

// ((l op r) rounded to 64 bits)
inline void Mul(Extended64& out, Extended64& l, Extended64& r) {
    mpfr_mul(out.get(), l.get(), r.get(), MPFR_RNDN);
}
inline void Sub(Extended64& out, Extended64& l, Extended64& r) {
    mpfr_sub(out.get(), l.get(), r.get(), MPFR_RNDN);
}
inline void Add(Extended64& out, Extended64& l, Extended64& r) {
    mpfr_add(out.get(), l.get(), r.get(), MPFR_RNDN);
}

inline render::Point3 ReferenceStep(const render::Point3& p, const render::ParamBlock& k) {
    Extended64 x0(p.x), y0(p.y), z0(p.z), a(k.a), b(k.b), c(k.c), ts(render::TimeStep);
    Extended64 t1, t2, t3, out;
    render::Point3 next;
    // x1 = ((TimeStep * a) * (y0 - x0)) + x0
    Mul(t1, ts, a);
    Sub(t2, y0, x0);
    Mul(t3, t1, t2);
    Add(out, t3, x0);
    next.x = out.ToDouble();
    // y1 = ((((b - z0) * x0) - y0) * TimeStep) + y0
    Sub(t1, b, z0);
    Mul(t2, t1, x0);
    Sub(t3, t2, y0);
    Mul(t1, t3, ts);
    Add(out, t1, y0);
    next.y = out.ToDouble();
    // z1 = (((x0 * y0) - (c * z0)) * TimeStep) + z0
    Mul(t1, x0, y0);
    Mul(t2, c, z0);
    Sub(t3, t1, t2);
    Mul(t1, t3, ts);
    Add(out, t1, z0);
    next.z = out.ToDouble();
    return next;
}

}  // namespace testing_support
