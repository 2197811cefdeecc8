// Work done on worker threads whose result is taken in by the thread that asks for it.
//
// Only preRun, run and postRun happen on a worker. onComplete and release happen inside deliver, wait or cancel, on
// their caller's thread, so a task may touch what its owner does not lock. No lock is held during any of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace TamUtils {

class VEKPLATFORM_API Task {
public:
    virtual ~Task() = default;

    virtual void preRun() {}

    /// The work. It should look at isStopping() between its steps. A task that throws counts as cancelled.
    virtual void run() = 0;
    virtual void postRun() {}

    /// Takes in the result of a task that ran to its end and was not cancelled.
    virtual void onComplete() {}

    /// The last call that a posted task gets, exactly once and never while it runs.
    virtual void release() { delete this; }

    virtual std::string getName() const = 0;

    /// Asks a running task to end early. It is called under the manager's lock, so it must not call the manager.
    virtual void quitTask() { m_stopping = true; }

    bool isStopping() const { return m_stopping; }

private:
    std::atomic<bool> m_stopping = false;
};

/// Tasks are filed under a key, the address of what they work for, and a category. All calls are thread-safe.
class VEKPLATFORM_API BackgroundTaskManager {
public:
    static constexpr uint32_t kWaitForever = UINT32_MAX;

    /// Starts up to `maxWorkers` threads, as work arrives.
    explicit BackgroundTaskManager(unsigned maxWorkers);
    ~BackgroundTaskManager();

    /// The manager of the process. It shuts down when the process ends.
    static BackgroundTaskManager& instance();

    /// Queues the task, which belongs to the manager until its release. Tasks of higher priority start first.
    void post(Task* task, const void* key, int priority, std::u16string_view category);

    /// Releases the tasks without completing them. Those that are running are told to stop, and waited for.
    void cancel(const void* key, std::u16string_view category);

    /// Whether a task is queued, running, or finished and not yet delivered.
    bool isPending(const void* key, std::u16string_view category) const;

    /// Completes and releases the tasks that have finished, in the order of posting. Never waits.
    void deliver(const void* key, std::u16string_view category);

    /// Waits for the tasks to finish, then delivers. Returns false when the time ran out first.
    bool wait(const void* key, std::u16string_view category, uint32_t milliseconds = kWaitForever);

    /// Cancels every task and ends the workers. A task posted later is released at once.
    void shutDown();

private:
    class State;
    std::unique_ptr<State> m_state;
};

}  // namespace TamUtils
