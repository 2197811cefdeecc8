// Each task writes the calls that it gets into a log, in capitals when they come on the test's own thread.
#include "vekplatform/host/background_tasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using TamUtils::BackgroundTaskManager;
using TamUtils::Task;

// Checks the order of a task's calls and the thread they come on. A test posts a ScriptedTask with
// its Script as the key; the task logs into that Script, which outlives it. run() belongs to a
// worker, while completion and release wait until the owner calls wait, deliver, cancel or
// shutDown, so a log is read after such a call. Most of the tests use a manager with a single
// worker, which a blocking task can hold so that others stay queued.
constexpr std::u16string_view kCategory = u"Test";

struct Script {
    std::function<void(Task&)> duringRun = [](Task&) {};
    std::function<void()> duringLastCalls = [] {};
    // Has no lock of its own, so a test reads it when the manager's calls have made sure that the
    // worker is done with it.
    std::string log;
    std::atomic<bool> started = false;
};

class ScriptedTask : public Task {
public:
    explicit ScriptedTask(Script& script) : m_script(script) {}

    void run() override {
        // Set before the script runs, so a test can wait for a task that is still busy. The log
        // entry comes after the script, and a task that throws therefore leaves no "run".
        m_script.started = true;
        m_script.started.notify_all();
        m_script.duringRun(*this);
        Log("run ", "RUN ");
    }

    void onComplete() override {
        Log("complete ", "COMPLETE ");
        m_script.duringLastCalls();
    }

    void release() override {
        Log("release", "RELEASE");
        m_script.duringLastCalls();
        // The task owns itself and ends here, so nothing may touch a member afterwards. A second
        // release would delete it twice.
        delete this;
    }

    std::string getName() const override { return "Scripted"; }

private:
    void Log(const char* elsewhere, const char* onOwner) {
        m_script.log += std::this_thread::get_id() == m_owner ? onOwner : elsewhere;
    }

    Script& m_script;
    // Taken at construction, hence the thread that created the task and not the one that runs it.
    std::thread::id m_owner = std::this_thread::get_id();
};

// Returns once the task is told to stop, so a test must cancel it or shut the manager down.
void RunUntilStopped(Task& task) {
    while (!task.isStopping())
        std::this_thread::yield();
}

class BackgroundTasks : public testing::Test {
protected:
    void Post(Script& script, int priority = 0) {
        manager.post(new ScriptedTask(script), &script, priority, kCategory);
    }

    void OccupyTheWorker() {
        blocker.duringRun = RunUntilStopped;
        Post(blocker);
        // Blocks while started is still false. After that the one worker is taken, and whatever is
        // posted next stays in the queue.
        blocker.started.wait(false);
    }

    Script first;
    Script second;
    Script blocker;
    // Declared last and so destroyed first, while the scripts that its tasks refer to still exist.
    BackgroundTaskManager manager{1};
};

TEST_F(BackgroundTasks, FinishedWorkWaitsForItsOwnKeyAndCategory) {
    Post(first);
    Post(second);
    EXPECT_TRUE(manager.wait(&second, kCategory));
    EXPECT_EQ(second.log, "run COMPLETE RELEASE");

    manager.deliver(&first, u"Other");
    manager.cancel(&first, u"Other");
    EXPECT_TRUE(manager.isPending(&first, kCategory));
    // The single worker ran the first task before the second, so its run is logged, but completion
    // waits for a delivery with both its key and its category.
    EXPECT_EQ(first.log, "run ");
    manager.deliver(&first, kCategory);
    EXPECT_EQ(first.log, "run COMPLETE RELEASE");
    EXPECT_FALSE(manager.isPending(&first, kCategory));
}

TEST_F(BackgroundTasks, CancellingReleasesAQueuedTaskUnrunAndARunningOneAfterItStops) {
    OccupyTheWorker();
    Post(first);
    // The worker is held, so the wait runs out and returns false with the task still queued.
    EXPECT_FALSE(manager.wait(&first, kCategory, 1));
    manager.cancel(&first, kCategory);
    EXPECT_EQ(first.log, "RELEASE");
    manager.cancel(&blocker, kCategory);
    EXPECT_EQ(blocker.log, "run RELEASE");
}

TEST_F(BackgroundTasks, HigherPriorityStartsFirst) {
    OccupyTheWorker();
    // Runs on the worker when the first task gets its turn. By then the second, posted later with
    // priority 1, must have started.
    first.duringRun = [&](Task&) { EXPECT_TRUE(second.started); };
    Post(first);
    Post(second, 1);
    manager.cancel(&blocker, kCategory);
    manager.wait(&first, kCategory);
}

TEST_F(BackgroundTasks, TaskMayCancelItsOwnKeyFromAnyCall) {
    // Called from onComplete and again from release. Neither call may release the task a second
    // time or wait for itself.
    first.duringLastCalls = [&] { manager.cancel(&first, kCategory); };
    second.duringRun = [&](Task&) { manager.cancel(&second, kCategory); };
    Post(first);
    Post(second);
    manager.wait(&first, kCategory);
    manager.wait(&second, kCategory);
    EXPECT_EQ(first.log, "run COMPLETE RELEASE");
    // A task that cancels itself while running is not completed, and its release still comes on
    // the owner's thread.
    EXPECT_EQ(second.log, "run RELEASE");
}

TEST_F(BackgroundTasks, TaskThatThrowsIsNotCompleted) {
    first.duringRun = [](Task&) { throw std::runtime_error("out of luck"); };
    Post(first);
    manager.wait(&first, kCategory);
    EXPECT_EQ(first.log, "RELEASE");
}

TEST_F(BackgroundTasks, ShutDownReleasesEverythingOnce) {
    OccupyTheWorker();
    first.duringLastCalls = [&] { manager.cancel(&first, kCategory); };
    Post(first);
    manager.shutDown();
    // A task posted after the shutdown is released at once on the posting thread, without a run,
    // so it does not leak.
    Post(second);
    EXPECT_EQ(blocker.log, "run RELEASE");
    EXPECT_EQ(first.log, "RELEASE");
    EXPECT_EQ(second.log, "RELEASE");
}

TEST(SharedBackgroundTasks, CancelsRacingWithWorkersLoseNoTask) {
    BackgroundTaskManager& manager = BackgroundTaskManager::instance();
    // Sized once and never grown, because the address of each element is the key of its task.
    std::vector<Script> scripts(400);
    for (Script& script : scripts)
        manager.post(new ScriptedTask(script), &script, 0, kCategory);
    // Goes from index 399 down to 1 in steps of two, against the order of posting, so it can meet
    // tasks that are queued as well as running. The even ones are left to complete below.
    for (size_t i = scripts.size(); i > 0; i -= 2) {
        Script& cancelled = scripts[i - 1];
        manager.cancel(&cancelled, kCategory);
        // Read after cancel has returned, when the task can no longer start, so started settles
        // which of the two logs is right.
        EXPECT_EQ(cancelled.log, cancelled.started ? "run RELEASE" : "RELEASE");
    }
    for (size_t i = 0; i < scripts.size(); i += 2) {
        manager.wait(&scripts[i], kCategory);
        EXPECT_EQ(scripts[i].log, "run COMPLETE RELEASE");
    }
}

}  // namespace
