// One render of the attractor, whoever asks for it: the windows, quivvel-render, the picture
// generator, the benchmarks and the tests all describe what they want in a RenderRequest and
// get a RenderResult back. docs/architecture.md walks through a render from the field texts
// to the pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "render/engine/map_events.h"
#include "render/engine/params.h"
#include "render/engine/step_batch.h"
#include "render/engine/step_setup.h"
#include "render/engine/view.h"
#include "render/look/deep_image.h"
#include "render/look/density_counts.h"
#include "render/look/tone_map.h"

namespace render {

// The Type group: item 0 is "Dots", any other item "Line". Density, which the windows do not
// offer, counts the drawn steps on each pixel and maps the counts to colours; Map counts the
// pairs of successive maxima of z (z_k across, z_k+1 up) and Section the crossings of a plane
// (in its other two coordinates) the same way.
enum class DrawType { Dots, Line, Density, Map, Section };

// The types whose picture is made of counts, coloured by DensitySettings.
constexpr bool CountsPixels(DrawType type) noexcept {
    return type == DrawType::Density || type == DrawType::Map || type == DrawType::Section;
}

constexpr DrawType DrawTypeOfIndex(std::int32_t index) noexcept {
    return index == 0 ? DrawType::Dots : DrawType::Line;
}

// Told the steps done so far and the steps in all after every chunk; false stops the render.
using ChunkWatcher = std::function<bool(std::int64_t done, std::int64_t total)>;

// The pen colour for the steps from `firstStep` on, asked at the start of every chunk.
using PenColourAt = std::function<gfx::Colour(std::int32_t firstStep)>;

// How a density render accumulates and colours its counts.
struct DensitySettings {
    // Placed at this many times the resolution in each direction (1 to 8), with the centre,
    // the offsets and the pixel scale multiplied by it, and counted in S × S boxes: the
    // counts of that finer image box-filtered down, without its counters.
    std::int32_t supersample = 1;
    ToneMapping look;
    bool deep = false;  // a 16-bit image (RenderResult::deepImage) in place of `image`
    // False lets the 8-bit image be written over the counters (RenderResult::counts is then
    // empty): a large picture needs one buffer less.
    bool keepCounts = true;
    // False: the counts alone, without an image, for what only counts (a part of a picture,
    // Python's counts()); keepCounts is then implied.
    bool toneImage = true;
    // Pixels by truncation toward zero, as dots and lines are placed, rather than by floor:
    // only to draw again a picture made before density pictures were placed by floor.
    bool truncatePixels = false;
};

inline constexpr std::int32_t kMaxSupersample = 8;

// The bytes of the counters of a density render of that size, whatever its supersampling.
std::uint64_t DensityCounterBytes(std::int32_t width, std::int32_t height) noexcept;

// About 15 ms of steps: a stop is felt at once and a watcher costs nothing.
inline constexpr std::int32_t kDefaultChunkSteps = 1 << 20;

struct RenderRequest {
    ParamBlock params = DefaultParams;
    double pixelScale = ScaleBase;  // pixels per unit (ScaleBase times the Scaling value)
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    Plane plane = Plane::XY;
    // When set, the point is turned into this view and placed as the x-y plane places its
    // point, in place of `plane`.
    std::optional<ViewAngles> view;
    DrawType type = DrawType::Dots;
    DensitySettings density;  // for the types that count (CountsPixels)
    // The plane of DrawType::Section and of the crossings kept; the maxima and the crossings
    // of every trajectory kept in RenderResult::events, whatever the type.
    SectionPlane section;
    bool keepMaxima = false;
    bool keepCrossings = false;
    // A density render may share its Count among this many trajectories (see
    // TrajectoryStart), their counts summed, computed on up to `threads` threads. The counts
    // do not depend on the number of threads.
    std::int32_t trajectories = 1;
    // Of several, only trajectories `firstTrajectory` to `lastTrajectory` (from 1; 0: to the
    // last), each with its own start and steps as in the whole: one part of a picture split
    // over machines, the parts' counts adding up to the whole's.
    std::int32_t firstTrajectory = 1;
    std::int32_t lastTrajectory = 0;
    std::int32_t threads = 1;
    std::int32_t thickness = 1;  // the pen width; a negative one leaves the pen at 1
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    // Dots or a line without a background: the image's top byte is alpha, full on the drawn
    // pixels, and the others are 0. A density picture's is its look's.
    bool transparent = false;
    std::int32_t width = 640;
    std::int32_t height = 480;
    // False after a field failed to convert: the image is made and filled, no step is run.
    bool runSteps = true;

    // Optional: progress and stopping between chunks of `chunkSteps` steps (the windows pass
    // none; their render processes no events), a pen colour that changes along the
    // trajectory (the picture generator's colour ramps), and every computed step as it comes.
    ChunkWatcher watcher;
    PenColourAt penColour;
    StepObserver observer;
    std::int32_t chunkSteps = kDefaultChunkSteps;
};

// Why a render stopped before its last step.
struct RenderFailure {
    enum class Kind { Overflow, InvalidOp };
    Kind kind = Kind::Overflow;
    std::string message;    // "Floating point overflow", "Invalid floating point operation"
    std::int32_t step = 0;  // the step that failed
    // Of several trajectories, the lowest-numbered (from 1) that failed; 0 for a render of one.
    std::int32_t trajectory = 0;
};

struct RenderResult {
    enum class Status { Completed, Failed, Interrupted };
    Status status = Status::Completed;
    gfx::Bitmap image;              // the new image, drawn as far as the steps went
    DensityCounts counts;           // a density render's counts at the image's resolution
    DeepImage deepImage;            // a density render's 16-bit image, when asked for
    bool transparent = false;       // the image's top byte, or the deep image's 4th, is alpha
    std::int32_t stepsRun = 0;      // steps computed, counted from step 0
    std::int32_t stepsDrawn = 0;    // of those, the ones drawn (each after the transient)
    Point3 lastPoint = StartPoint;  // the point of the last step computed without failure
    std::optional<RenderFailure> failure;
    // Each trajectory's maxima and crossings, when the request keeps them.
    std::vector<TrajectoryEvents> events;
};

// Runs the render: a new image of the requested size filled with the background, then
// (unless !runSteps) the steps, each past the transient drawn as a dot or a line segment, or
// counted and the counts mapped to colours. A floating-point failure ends it as Failed with
// what was drawn up to the failing step; a watcher's stop as Interrupted. A lack of memory
// for the image or the counters passes on as std::bad_alloc.
RenderResult Render(const RenderRequest& request);

// The failure as the exception a step raises: EOverflow or EInvalidOp with its message.
[[noreturn]] void Raise(const RenderFailure& failure);

}  // namespace render
