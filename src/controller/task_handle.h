#pragma once

#include <atomic>
#include <memory>

// The handle by which the controller stops one of its running asynchronous tasks. The task
// keeps a copy and checks it after each suspension; cancelling never waits for the task.
class TaskHandle {
public:
    TaskHandle() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};
