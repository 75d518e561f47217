#pragma once
// The hand-off of work from worker threads to the UI thread.
//
// A worker queues a task and waits; the UI thread runs the queued tasks, each one whole and in
// the order they were queued, and each waiting worker goes on as soon as its task is done. The
// UI thread never waits for a worker. Closing the hand-off (at shut-down) drops what is queued,
// runs nothing more and releases every waiting worker at once, so that no worker stays blocked
// and a thread that joins the workers cannot deadlock.
//
// How the UI thread learns of a queued task is up to the owner: the wake-up callback is called
// on the worker's thread for every task queued, and the UI side answers by calling Drain() on
// the UI thread soon after (the Qt side posts itself an event; tests simply call Drain()).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class UiHandoff {
  public:
    using Task = std::function<void()>;
    using WakeUp = std::function<void()>;

    // `uiThread` is the thread that drains the hand-off; by default the constructing thread.
    explicit UiHandoff(std::thread::id uiThread = std::this_thread::get_id());
    // Closes the hand-off. No thread may still be inside a call of it by then: close it and
    // join the workers first.
    ~UiHandoff();

    UiHandoff(const UiHandoff&) = delete;
    UiHandoff& operator=(const UiHandoff&) = delete;

    // Installs the callback that tells the UI side a task is waiting (an empty one removes
    // it). It is called on the worker's thread, outside the hand-off's lock, once for every
    // task queued; it must not wait for the UI thread. Any thread may set it; once this returns,
    // a callback it replaced is no longer running and will not be called again.
    void SetWakeUp(WakeUp wakeUp);

    // Runs `task` on the UI thread and waits until it has run. Returns true once it has run;
    // false when the hand-off is closed, or is closed before the task starts: the task has not
    // run then and never will. A task already running when the hand-off closes is finished
    // first, and the call returns true. Called on the UI thread itself it runs the task at
    // once (unless closed) instead of waiting for a drain that could never come.
    bool RunOnUiThread(Task task);

    // UI thread only. Runs the tasks that were queued when the call began, oldest first, each
    // to its end, releasing each waiting worker as its task completes; tasks queued meanwhile
    // wait for the next call (their wake-up asks for it), so a flood of work cannot hold the
    // UI thread here. Stops early when the hand-off is closed. Returns the number of tasks
    // run. A task that throws still releases its worker; the exception leaves Drain().
    std::size_t Drain();

    // From now on nothing more runs: queued tasks are dropped and their workers released at
    // once with false. Any thread may call it, any number of times.
    void Close();

    bool IsClosed() const;

  private:
    enum class State { kQueued, kRunning, kDone, kDropped };
    struct Request {
        const Task* task;
        State state;
    };

    void RunRequest(Request& request, std::unique_lock<std::mutex>& lock);
    void CallWakeUp();

    const std::thread::id m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;  // a request became kDone or kDropped
    std::deque<Request*> m_queue;       // requests live on their waiting workers' stacks
    bool m_bClosed = false;

    std::mutex m_wakeUpMutex;  // held while the callback runs, so replacing it waits for that
    WakeUp m_wakeUp;
};
