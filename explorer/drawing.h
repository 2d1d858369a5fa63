// The render threads behind the picture area: a drawing thread takes the newest settings, draws
// a first picture from a small share of the steps and then refines it in passes on every core
// up to the Count, handing each picture over as it is made. Nothing here waits for the user
// interface, and it never waits for this: pictures are handed to a callback, settings are
// handed in and the thread picks up the newest when it is free. Once the Count is reached or
// the drawing is paused, no thread runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "explorer/worker_thread.h"
#include "gfx/bitmap.h"
#include "render/engine/framing.h"
#include "render/engine/render.h"
#include "render/look/density_counts.h"

namespace explorer {

// What a drawing is asked for.
struct DrawingOrder {
    std::uint64_t generation = 0;  // told back with every picture of it
    render::RenderRequest request;
    bool fit = false;        // frame the picture to fit first (render::FitFraming)
    std::uint64_t look = 0;  // the serial of request.density.look, told back with pictures
};

enum class DrawingState { Drawing, Paused, Done, Failed };

// One picture of a drawing, with where the drawing stands.
struct DrawnPicture {
    std::uint64_t generation = 0;
    gfx::Bitmap image;
    // A density picture's counts, for colouring again without counting again.
    std::shared_ptr<const render::DensityCounts> counts;
    std::optional<render::Framing> framing;  // what fitting chose, when the order asked
    std::uint64_t look = 0;  // the serial of the colours the image was given (SetLook)
    std::int64_t stepsDone = 0;
    std::int64_t totalSteps = 0;
    double stepsPerSecond = 0;
    DrawingState state = DrawingState::Drawing;
    std::string failure;  // "step N: ..." once a step failed
};

class Drawing {
  public:
    using Deliver = std::function<void(DrawnPicture picture)>;

    // The first picture of a drawing comes from this many steps (or the Count, if smaller).
    static constexpr std::int64_t kFirstSteps = 2'000'000;
    // Each later pass lasts about half the time spent so far at the speed measured so far,
    // from a tenth of a second to a second: pictures come often at first, and a long drawing
    // spends next to nothing on its pictures.
    static constexpr double kShortestPassSeconds = 0.1;
    static constexpr double kLongestPassSeconds = 1.0;
    // A dots or line picture, drawn whole, tells how far it has come every this many steps
    // (a picture without an image).
    static constexpr std::int64_t kProgressSteps = std::int64_t{1} << 23;

    // `deliver` is called on the drawing thread, never after Quit or the destructor began; it
    // must not call the drawing.
    explicit Drawing(Deliver deliver);
    // Quits and waits a moment for the thread; one still busy is left to end on its own.
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // Replaces the drawing: the one under way stops within a few thousand steps, unless its
    // first picture is still owed, which comes first so that a drag keeps showing pictures.
    void Draw(const DrawingOrder& order);
    // The colours of the pictures from now on, told back with each picture as `serial`;
    // counting goes on untouched.
    void SetLook(const render::ToneMapping& look, std::uint64_t serial);
    // Stops refining at once, and goes on from there when resumed.
    void SetPaused(bool paused);
    // Stops whatever runs and hands no more pictures, without waiting.
    void Quit();
    // True while a thread computes steps (for tests and the idle check).
    bool Busy() const noexcept;
    // Passes run since the start, every drawing counted.
    std::int64_t Passes() const noexcept;

  private:
    class Core;
    std::shared_ptr<Core> core_;
    std::unique_ptr<WorkerThread> thread_;
};

}  // namespace explorer
