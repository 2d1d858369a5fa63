/*
 * Writes map events as CSV text or as an NPY array of doubles. Both writers walk the same nested
 * loop over trajectories and their events, so their rows agree in number and order. Each row is
 * built directly in the block writer's buffer: Room gives the place to write, Advance takes the
 * end of what was written, and the closing Flush follows the last row.
 */
#include "render/exports/events_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "render/pictures/block_writer.h"
#include "render/pictures/npy_writer.h"
#include "render/pictures/shortest_double.h"

namespace render {

namespace {

// A 32-bit integer takes at most 11 characters, as -2147483648 does.
constexpr std::size_t kIntegerCapacity = 12;
// The 5 is the four commas and the line end of a row with a trajectory column.
constexpr std::size_t kCsvRowCapacity = 3 * kShortestTextCapacity + 2 * kIntegerCapacity + 5;
constexpr std::size_t kNpyRowBytes = 5 * sizeof(double);

const std::vector<MapEvent>& Of(const TrajectoryEvents& events, EventKind kind) noexcept {
    return kind == EventKind::Maxima ? events.maxima : events.crossings;
}

// Each row with its trajectory, numbered from 1.
template <typename Row>
void ForEachRow(std::span<const TrajectoryEvents> events, EventKind kind, Row&& row) {
    for (std::size_t t = 0; t < events.size(); ++t) {
        for (const MapEvent& event : Of(events[t], kind)) {
            row(static_cast<std::int32_t>(t + 1), event);
        }
    }
}

}  // namespace

void WriteEventsCsv(std::span<const TrajectoryEvents> events, EventKind kind,
                    const ByteSink& sink) {
    // The column depends on how many trajectories were given, not on which have events: two
    // trajectories of which one has none still get it.
    const bool numbered = events.size() > 1;
    BlockWriter out(sink, kCsvRowCapacity);
    out.Append(numbered ? "trajectory,step,x,y,z\n" : "step,x,y,z\n");
    ForEachRow(events, kind, [&](std::int32_t trajectory, const MapEvent& event) {
        char* room = out.Room();
        if (numbered) {
            room = std::to_chars(room, room + kIntegerCapacity, trajectory).ptr;
            *room++ = ',';
        }
        room = std::to_chars(room, room + kIntegerCapacity, event.step).ptr;
        for (const double coordinate : {event.point.x, event.point.y, event.point.z}) {
            *room++ = ',';
            room = WriteShortest(room, coordinate);
        }
        *room++ = '\n';
        out.Advance(room);
    });
    out.Flush();
}

void WriteEventsNpy(std::span<const TrajectoryEvents> events, EventKind kind,
                    const ByteSink& sink) {
    const bool numbered = events.size() > 1;
    // The header states the shape ahead of the data, so the rows are counted in a pass of their
    // own.
    std::uint64_t rows = 0;
    for (const TrajectoryEvents& one : events) {
        rows += Of(one, kind).size();
    }
    BlockWriter out(sink, kNpyRowBytes);
    const std::array<std::uint64_t, 2> shape{rows, numbered ? 5u : 4u};
    out.Append(NpyHeader("<f8", shape));
    ForEachRow(events, kind, [&](std::int32_t trajectory, const MapEvent& event) {
        const std::array<double, 5> row{static_cast<double>(trajectory),
                                        static_cast<double>(event.step), event.point.x,
                                        event.point.y, event.point.z};
        // Without a trajectory column the copy starts at the step: 4 doubles, 32 bytes, instead of
        // 5 and 40, matching the shape's second number.
        const std::size_t skip = numbered ? 0 : 1;
        char* room = out.Room();
        std::memcpy(room, row.data() + skip, (row.size() - skip) * sizeof(double));
        out.Advance(room + (row.size() - skip) * sizeof(double));
    });
    out.Flush();
}

}  // namespace render
