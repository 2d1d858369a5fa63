// The vector step for AVX2 with FMA, compiled with those sets (render/engine/CMakeLists.txt).
#include "render/engine/wide_lanes_kernel.h"

namespace render::wide_kernel {

WideBatch IntegrateAvx2(const WideInputs& in, WideLanes& lanes, int registers, gfx::Point* out,
                        int count) noexcept {
    return IntegrateRegisters(in, lanes, registers, out, count);
}

}  // namespace render::wide_kernel
