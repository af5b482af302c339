#pragma once

// Fixed pools of threads for the asynchronous commands (HTTP relay, downloads). A pool can be
// stopped: queued jobs are dropped, running ones see their stop token set (a transfer aborts
// at its next progress check) and the threads are joined, so nothing outlives the window.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace zelvo::bridge {

class WorkerPool {
public:
    using Job = std::function<void(std::stop_token)>;

    explicit WorkerPool(std::size_t threads);
    ~WorkerPool(); // stops

    WorkerPool(WorkerPool const&) = delete;
    WorkerPool& operator=(WorkerPool const&) = delete;

    // Queues a job; after a stop request the job is dropped unrun.
    void submit(Job job);

    // Drops the queued jobs and sets the stop token of the running ones; does not wait.
    void request_stop();

    // request_stop(), then waits for every thread to end. Safe to call more than once.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::stop_source m_stop;
    std::vector<std::thread> m_threads;
};

// The two background lanes. Relay calls (the connectivity probe, the version check, login)
// have their own threads, so they never queue behind a picture sync's downloads.
class BackgroundLanes {
public:
    BackgroundLanes(std::size_t relay_threads, std::size_t download_threads)
        : m_relay(relay_threads)
        , m_downloads(download_threads)
    {
    }

    WorkerPool& relay() { return m_relay; }
    WorkerPool& downloads() { return m_downloads; }

    // Stops both lanes at once: cancels everything first, then waits for both.
    void stop()
    {
        m_relay.request_stop();
        m_downloads.request_stop();
        m_relay.stop();
        m_downloads.stop();
    }

private:
    WorkerPool m_relay;
    WorkerPool m_downloads;
};

} // namespace zelvo::bridge
