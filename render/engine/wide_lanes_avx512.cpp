// The vector step for AVX-512 F, VL and DQ, compiled with those sets
// (render/engine/CMakeLists.txt): the same four lanes a register, with 32 vector registers to hold
// the whole step.
#include "render/engine/wide_lanes_kernel.h"

namespace render::wide_kernel {

WideBatch IntegrateAvx512(const WideInputs& in, WideLanes& lanes, int registers, gfx::Point* out,
                          int count) noexcept {
    return IntegrateRegisters(in, lanes, registers, out, count);
}

}  // namespace render::wide_kernel
