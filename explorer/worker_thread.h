// A thread whose owner may leave without it. Closing the window must end the program at once,
// whatever a thread is doing; a thread that has not stopped when asked within a moment is left
// to run on its own (its work holds no reference to its owner) and the program ends without
// waiting for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace explorer {

class WorkerThread {
  public:
    // Starts `work` on a new thread. What it uses must outlive the thread or be owned by it.
    explicit WorkerThread(std::function<void()> work);
    // Joins, however long the work takes: call JoinWithin first not to wait.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits up to `patience` for the work to end; true when it did (the thread is joined),
    // false when the thread is left to run on its own.
    bool JoinWithin(std::chrono::milliseconds patience);

    // Threads left running that have not ended yet: the program must end without running its
    // static destructors under them (std::_Exit).
    static int LeftRunning() noexcept;

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool left = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace explorer
