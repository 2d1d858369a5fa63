// The trajectory as a 3D polyline for modelling and point-cloud programs: the points the
// render stored, in the attractor's own coordinates, as a Wavefront OBJ or a PLY file. Written
// while the render runs, from its step batches, with memory that does not grow with the steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "render/engine/step_batch.h"
#include "render/exports/points_writer.h"
#include "render/pictures/block_writer.h"

namespace render {

enum class MeshFormat {
    // "v x y z" lines (shortest texts that read back to the same doubles), then "l" elements
    // of at most kObjIndicesPerLine indices, each starting where the one before ended.
    Obj,
    // binary_little_endian: "element vertex" with double x, y, z, then "element edge" with
    // int vertex1, vertex2 joining each vertex to the next.
    Ply,
};

inline constexpr std::size_t kObjIndicesPerLine = 1000;

struct MeshOptions {
    RowChoice rows = RowChoice::AllSteps;
    // Of the rows chosen, rows 0, every, 2 * every, ... become vertices, and the last row too,
    // so the polyline ends where the trajectory does. At least 1.
    std::int32_t every = 1;
};

class MeshWriter {
  public:
    // `announcedRows`, the rows expected before thinning, sets the counts of the PLY header
    // written first; see Finish. Throws std::invalid_argument when `every` is below 1.
    MeshWriter(MeshFormat format, const MeshOptions& options, ByteSink sink,
               std::uint64_t announcedRows = 0);

    // Throws EWriteError "Stream write error" when the sink refuses a block, and
    // std::invalid_argument for batches out of order.
    void Add(const StepBatch& batch);

    // Writes the last vertex when thinning skipped it, then the lines joining the vertices.
    // For PLY, whose header holds the counts, the header for the counts written when they
    // differ from the announced ones, to be stored over the first at offset 0 (it has the same
    // length; see WriteFileSafelyPatched); nothing otherwise, and always nothing for OBJ.
    [[nodiscard]] std::optional<std::string> Finish();

    std::uint64_t Vertices() const noexcept { return vertices_; }

    // The vertices `rows` chosen rows thin to.
    static std::uint64_t ThinnedCount(std::uint64_t rows, std::int32_t every) noexcept;
    // The PLY header for these counts, padded to the same length whatever they are.
    static std::string PlyHeader(std::uint64_t vertices, std::uint64_t edges);

  private:
    void Vertex(const Point3& p);
    void Edges();

    MeshFormat format_;
    MeshOptions options_;
    BlockWriter out_;
    BatchSequence sequence_;
    std::uint64_t announcedVertices_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t vertices_ = 0;
    Point3 lastRow_{};
    bool lastRowKept_ = false;
};

}  // namespace render
