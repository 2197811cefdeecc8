// A task stays filed under its key from its posting until some caller takes it out, under the lock, and then makes
// its last calls without the lock. Whoever takes it out is the only one who can release it.
#include "vekplatform/host/background_tasks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "memory/lasting.h"
#include "vekplatform/host/scope_exit.h"

namespace TamUtils {
namespace {

/// Background work should leave most of the machine to the drawing that it serves.
constexpr unsigned kMostWorkers = 4;

struct ReleaseTask {
    void operator()(Task* task) const { task->release(); }
};

enum class Stage { Queued, Running, Finished };

/// Orders the queue: the negated priority, then the number of the posting.
using QueuePlace = std::pair<int64_t, uint64_t>;

struct Job {
    std::unique_ptr<Task, ReleaseTask> task;
    std::u16string category;
    QueuePlace place;
    Stage stage = Stage::Queued;
    bool cancelled = false;
};

/// The job that this thread is running. Waiting for that one would never end.
thread_local const Job* ownJob = nullptr;

bool RunToEnd(Task& task) {
    try {
        task.preRun();
        task.run();
        task.postRun();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

class BackgroundTaskManager::State {
public:
    explicit State(unsigned maxWorkers) : m_maxWorkers(std::max(maxWorkers, 1u)) {}

    void Post(Task* task, const void* key, int priority, std::u16string_view category) {
        // Declared before the lock, so that a task that is turned away is released without it.
        Job job{{task, {}}, std::u16string(category)};
        const std::lock_guard lock(m_mutex);
        if (!task || m_closed || !EnsureWorker())
            return;
        job.place = {-int64_t{priority}, ++m_postings};
        Job& filed = m_jobs.emplace(key, std::move(job))->second;
        m_queue.emplace(filed.place, &filed);
        m_workArrived.notify_one();
    }

    void Cancel(const void* key, std::u16string_view category) {
        std::unique_lock lock(m_mutex);
        for (auto [it, end] = m_jobs.equal_range(key); it != end; ++it) {
            if (it->second.category == category)
                Stop(it->second);
        }
        m_jobFinished.wait(lock, [&] { return Find(key, category, IsStillStopping) == m_jobs.end(); });
        lock.unlock();
        Retire(key, category, [](const Job& job) { return job.cancelled && IsFinished(job); });
    }

    bool IsPending(const void* key, std::u16string_view category) {
        const std::lock_guard lock(m_mutex);
        return Find(key, category, [](const Job&) { return true; }) != m_jobs.end();
    }

    void Deliver(const void* key, std::u16string_view category) { Retire(key, category, IsFinished); }

    bool WaitUntilFinished(const void* key, std::u16string_view category, uint32_t milliseconds) {
        const auto allFinished = [&] { return Find(key, category, IsAwaitable) == m_jobs.end(); };
        std::unique_lock lock(m_mutex);
        if (milliseconds != kWaitForever)
            return m_jobFinished.wait_for(lock, std::chrono::milliseconds(milliseconds), allFinished);
        m_jobFinished.wait(lock, allFinished);
        return true;
    }

    void ShutDown() {
        std::unique_lock lock(m_mutex);
        m_closed = true;
        for (auto& [key, job] : m_jobs)
            Stop(job);
        std::vector<std::thread> workers = std::move(m_workers);
        lock.unlock();
        m_workArrived.notify_all();
        for (std::thread& worker : workers)
            worker.join();

        lock.lock();
        const Jobs remaining = std::exchange(m_jobs, {});
        lock.unlock();
    }

private:
    using Jobs = std::multimap<const void*, Job>;
    using JobTest = bool (*)(const Job&);

    static bool IsFinished(const Job& job) { return job.stage == Stage::Finished; }
    static bool IsAwaitable(const Job& job) { return !IsFinished(job) && &job != ownJob; }
    static bool IsStillStopping(const Job& job) { return job.cancelled && IsAwaitable(job); }

    Jobs::iterator Find(const void* key, std::u16string_view category, JobTest test) {
        for (auto [it, end] = m_jobs.equal_range(key); it != end; ++it) {
            if (it->second.category == category && test(it->second))
                return it;
        }
        return m_jobs.end();
    }

    void Stop(Job& job) {
        job.cancelled = true;
        if (job.stage == Stage::Running) {
            job.task->quitTask();
        } else if (job.stage == Stage::Queued) {
            m_queue.erase(job.place);
            Finish(job);
        }
    }

    void Finish(Job& job) {
        job.stage = Stage::Finished;
        m_jobFinished.notify_all();
    }

    std::optional<Job> TakeOut(const void* key, std::u16string_view category, JobTest test) {
        const std::lock_guard lock(m_mutex);
        const auto found = Find(key, category, test);
        if (found == m_jobs.end())
            return std::nullopt;
        return std::move(m_jobs.extract(found).mapped());
    }

    /// One at a time, since the last calls of one task may cancel the next.
    void Retire(const void* key, std::u16string_view category, JobTest test) {
        while (const std::optional<Job> job = TakeOut(key, category, test)) {
            if (!job->cancelled)
                job->task->onComplete();
        }
    }

    /// Whether there is a worker at all.
    bool EnsureWorker() {
        if (m_queue.size() >= m_idleWorkers && m_workers.size() < m_maxWorkers) {
            try {
                m_workers.emplace_back(&State::Work, this);
            } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): nothing to undo
                // The workers that exist will get to the task.
            }
        }
        return !m_workers.empty();
    }

    void Work() {
        std::unique_lock lock(m_mutex);
        while (true) {
            ++m_idleWorkers;
            m_workArrived.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            --m_idleWorkers;
            if (m_closed)
                return;
            Job& job = *m_queue.extract(m_queue.begin()).mapped();
            job.stage = Stage::Running;
            const vek::ScopedValue running(ownJob, &job);
            lock.unlock();
            const bool completed = RunToEnd(*job.task);
            lock.lock();
            job.cancelled |= !completed;
            Finish(job);
        }
    }

    const unsigned m_maxWorkers;
    std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::condition_variable m_jobFinished;
    Jobs m_jobs;
    std::map<QueuePlace, Job*> m_queue;
    std::vector<std::thread> m_workers;
    size_t m_idleWorkers = 0;
    uint64_t m_postings = 0;
    bool m_closed = false;
};

BackgroundTaskManager::BackgroundTaskManager(unsigned maxWorkers) : m_state(std::make_unique<State>(maxWorkers)) {}

BackgroundTaskManager::~BackgroundTaskManager() {
    shutDown();
}

BackgroundTaskManager& BackgroundTaskManager::instance() {
    // Static objects that go later may still cancel their tasks, so at exit the manager only shuts down.
    static vek::Lasting<BackgroundTaskManager> manager(std::min(std::thread::hardware_concurrency() / 2, kMostWorkers));
    static const vek::ScopeExit atExit([] { manager->shutDown(); });
    return *manager;
}

void BackgroundTaskManager::post(Task* task, const void* key, int priority, std::u16string_view category) {
    m_state->Post(task, key, priority, category);
}

void BackgroundTaskManager::cancel(const void* key, std::u16string_view category) {
    m_state->Cancel(key, category);
}

bool BackgroundTaskManager::isPending(const void* key, std::u16string_view category) const {
    return m_state->IsPending(key, category);
}

void BackgroundTaskManager::deliver(const void* key, std::u16string_view category) {
    m_state->Deliver(key, category);
}

bool BackgroundTaskManager::wait(const void* key, std::u16string_view category, uint32_t milliseconds) {
    const bool finished = m_state->WaitUntilFinished(key, category, milliseconds);
    deliver(key, category);
    return finished;
}

void BackgroundTaskManager::shutDown() {
    m_state->ShutDown();
}

}  // namespace TamUtils
