/*
 * Runs work on a thread and lets the owner either join it or leave it behind. The thread and its
 * owner share one state, so the thread can still lock it and record its end after the owner is
 * gone.
 */
#include "explorer/worker_thread.h"

#include <atomic>
#include <utility>

namespace explorer {

namespace {

std::atomic<int> leftRunning{0};

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work)
    : state_(std::make_shared<State>()), thread_([state = state_, work = std::move(work)] {
          work();
          const std::lock_guard lock(state->mutex);
          state->done = true;
          // Tested under the same lock that sets `done`, so the count drops only for a thread
          // JoinWithin counted as left.
          if (state->left) {
              leftRunning.fetch_sub(1);
          }
          state->ended.notify_all();
      }) {}

WorkerThread::~WorkerThread() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool WorkerThread::JoinWithin(std::chrono::milliseconds patience) {
    if (!thread_.joinable()) {
        return true;
    }
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->ended.wait_for(lock, patience, [this] { return state_->done; })) {
            state_->left = true;
            leftRunning.fetch_add(1);
            thread_.detach();
            return false;
        }
    }
    thread_.join();
    return true;
}

int WorkerThread::LeftRunning() noexcept {
    return leftRunning.load();
}

}  // namespace explorer
