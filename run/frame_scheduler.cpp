#include "run/frame_scheduler.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace run {

namespace {

// How often the calling thread asks keepGoing while no frame arrives: a stop reaches the
// workers within this.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The frames between the workers and the calling thread. Frame numbers are 64-bit here so
// that the one after the largest frame still counts up.
class Board {
  public:
    Board(const FrameSchedule& schedule, const FrameWork& work)
        : work_(work),
          last_(schedule.last),
          ahead_(std::max<std::int64_t>(1, schedule.ahead)),
          nextToBegin_(schedule.first),
          nextToDeliver_(schedule.first) {}

    // A worker: takes the next frame while the window allows, until there is none or a stop.
    void Work() {
        std::unique_lock lock(mutex_);
        while (true) {
            workerWake_.wait(lock, [this] {
                return stop_ || nextToBegin_ > last_ || nextToBegin_ - nextToDeliver_ < ahead_;
            });
            if (stop_ || nextToBegin_ > last_) {
                return;
            }
            const auto number = static_cast<std::int32_t>(nextToBegin_++);
            lock.unlock();
            FinishedFrame frame;
            try {
                frame = work_.make(number, stop_);
            } catch (...) {
                lock.lock();
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                StopLocked();
                return;
            }
            lock.lock();
            done_.emplace(number, std::move(frame));
            callerWake_.notify_one();
        }
    }

    // The calling thread: hands the frames on in order.
    ScheduleEnd Deliver() {
        std::unique_lock lock(mutex_);
        while (nextToDeliver_ <= last_ && !failure_) {
            const auto found = done_.find(nextToDeliver_);
            if (found == done_.end()) {
                const bool arrived = callerWake_.wait_for(lock, kPollInterval, [this] {
                    return failure_ || done_.contains(nextToDeliver_);
                });
                if (!arrived && !AskKeepGoing(lock)) {
                    return ScheduleEnd::Stopped;
                }
                continue;
            }
            FinishedFrame frame = std::move(found->second);
            done_.erase(found);
            lock.unlock();
            work_.deliver(static_cast<std::int32_t>(nextToDeliver_), frame);
            frame = {};  // its memory goes before the next frame may begin
            lock.lock();
            ++nextToDeliver_;
            workerWake_.notify_all();
            if (!AskKeepGoing(lock)) {
                return ScheduleEnd::Stopped;
            }
        }
        return ScheduleEnd::Completed;
    }

    void Stop() {
        const std::lock_guard lock(mutex_);
        StopLocked();
    }

    void RethrowFailure() {
        const std::lock_guard lock(mutex_);
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    void StopLocked() {
        stop_ = true;
        workerWake_.notify_all();
        callerWake_.notify_all();
    }

    bool AskKeepGoing(std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        const bool go = work_.keepGoing();
        lock.lock();
        return go;
    }

    const FrameWork& work_;
    const std::int64_t last_;
    const std::int64_t ahead_;
    std::mutex mutex_;
    std::condition_variable workerWake_;  // a frame may begin, or the work stops
    std::condition_variable callerWake_;  // a frame is done, or a worker failed
    std::atomic<bool> stop_{false};
    std::int64_t nextToBegin_;
    std::int64_t nextToDeliver_;
    std::map<std::int64_t, FinishedFrame> done_;
    std::exception_ptr failure_;
};

// The workers, stopped and joined however the calling thread leaves. They start with every
// signal blocked, so Ctrl+C's handler runs on the calling thread, the one that reads its flag.
class Workers {
  public:
    Workers(Board& board, std::int32_t count) : board_(board) {
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            for (std::int32_t i = 0; i < count; ++i) {
                threads_.emplace_back([&board] { board.Work(); });
            }
        } catch (const std::system_error&) {
            // The threads that did start share the frames between them.
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (threads_.empty()) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread for the frames");
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { Join(); }

    void Join() {
        board_.Stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

  private:
    Board& board_;
    std::vector<std::thread> threads_;
};

}  // namespace

ScheduleEnd RunFrames(const FrameSchedule& schedule, const FrameWork& work) {
    if (!work.keepGoing()) {
        return ScheduleEnd::Stopped;
    }
    Board board(schedule, work);
    const std::int64_t frames = std::int64_t{schedule.last} - schedule.first + 1;
    Workers workers(board, static_cast<std::int32_t>(
                               std::clamp<std::int64_t>(frames, 1, std::max(1, schedule.threads))));
    const ScheduleEnd end = board.Deliver();
    workers.Join();
    board.RethrowFailure();
    return end;
}

}  // namespace run
