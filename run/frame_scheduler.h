// An animation's frames made on several threads at once, each frame on one thread, and handed
// back to the calling thread in frame order. The calling thread alone talks to the user and
// hears Ctrl+C: the workers block every signal and only ever see a stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace run {

// What a worker hands back for the calling thread.
struct FinishedFrame {
    std::vector<std::uint8_t> pixels;  // still to be written (a video's frame); empty otherwise
    std::string failure;               // what stopped the frame's steps, if anything did
    bool kept = false;                 // written, or its pixels are here to be written
};

struct FrameWork {
    // On a worker, for several frames at once: makes frame `number`, and writes it where it is
    // not handed on. Should return soon once `stop` is set; what it returns then is dropped.
    std::function<FinishedFrame(std::int32_t number, const std::atomic<bool>& stop)> make;
    // On the calling thread, in frame order.
    std::function<void(std::int32_t number, FinishedFrame& frame)> deliver;
    // On the calling thread, before the first frame, after each delivery and every few
    // milliseconds while it waits: false stops every worker (the progress bar and Ctrl+C live
    // here).
    std::function<bool()> keepGoing;
};

struct FrameSchedule {
    std::int32_t first = 1;  // the frames first to last, both included
    std::int32_t last = 1;
    std::int32_t threads = 1;
    // At most this many frames begun and not yet delivered: what bounds the memory of frames
    // that wait for an earlier, slower one.
    std::int32_t ahead = 2;
};

enum class ScheduleEnd { Completed, Stopped };

// Runs the work on min(threads, frames) workers and returns once every frame is delivered or
// keepGoing said stop; the workers have ended either way. An exception from `make` or
// `deliver` stops the others and passes on to the caller (the first one, if several).
ScheduleEnd RunFrames(const FrameSchedule& schedule, const FrameWork& work);

}  // namespace run
