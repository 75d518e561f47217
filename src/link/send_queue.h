#pragma once
// The sender: one thread that carries out send jobs one after another, in the order they were
// posted, so that whoever posts them (the UI thread) never waits for the device. A job is a file
// or a line; a cancel stops the file under way and drops the files queued behind it, while lines
// always go. Free of any toolkit, so that any front end can send through it.
//
// Threads. Post, CancelFiles, IsTransferring and IsIdle may be called on any thread; the runner
// and CancelRequested run on the sender thread (or, when no thread could be started, on the
// thread that posted). Stop is called once, by the owner, before the runner's objects go.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SendQueue {
  public:
    enum class JobKind { kFile, kLine };
    struct Job {
        JobKind kind = JobKind::kLine;
        std::string text;                 // the file's path, or the line
        std::function<void()> onUiStart;  // for a file: what its owner does first on the UI side
    };
    using Runner = std::function<void(const Job&)>;
    using Launcher = std::function<std::thread(std::function<void()>)>;

    // `runner` carries out each job, `launcher` starts the thread (the first Post does it).
    SendQueue(Runner runner, Launcher launcher);
    ~SendQueue();  // Stop()

    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Queues `job` behind every job posted before it. When the thread cannot be started the job
    // runs at once on the calling thread, after those before it. After Stop nothing runs.
    void Post(Job job);

    // Drops the files queued (lines stay) and asks a file under way to stop after its frame in
    // flight. Returns what it did: whether a file under way was asked to stop, and how many
    // queued files were dropped.
    struct Cancelled {
        bool stopping = false;
        std::size_t dropped = 0;
    };
    Cancelled CancelFiles();

    // For the runner, before each frame of a file: a cancel asked the file to stop.
    bool CancelRequested() const;
    // For the runner, once a file is done: whether a cancel came for it, which is then forgotten.
    bool TakeCancel();

    // A file is being sent or waits to be.
    bool IsTransferring() const;
    // Nothing is being sent and nothing waits.
    bool IsIdle() const;

    // Drops everything queued, asks a file under way to stop, and waits for the job under way
    // (at most its current frame, once its owner has released what it may be waiting for).
    void Stop();

  private:
    void Loop();
    bool StartThread();

    Runner runner_;
    Launcher launcher_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool running_ = false;      // a job is being carried out
    bool runningFile_ = false;  // and it is a file
    bool cancel_ = false;       // the file under way is to stop
    bool stopped_ = false;
    bool inline_ = false;  // no thread could be started: jobs run where they are posted
    std::thread thread_;
};
