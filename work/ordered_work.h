#pragma once
// Work on the items of a list shared out among a few threads, while the
// calling thread takes the results in the list's order: it waits for item 0,
// then item 1, and so on. Workers run at most `ahead` items past the one
// awaited, so that a run stopped early has done little that is thrown away,
// and what waits for its turn stays small.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zormin {

// At most `count` holders at a time; the others sleep until one leaves. (The
// standard semaphore spins, yielding, before it sleeps: with thirty threads
// waiting on the syncs, that spinning takes the processors the conversion
// needs.)
class HolderLimit {
 public:
  explicit HolderLimit(unsigned count) : m_free(count) {}
  void Enter() {
    std::unique_lock lock(m_mutex);
    m_left.wait(lock, [this] { return m_free > 0; });
    --m_free;
  }
  void Leave() {
    {
      const std::lock_guard lock(m_mutex);
      ++m_free;
    }
    m_left.notify_one();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_left;
  unsigned m_free;
};

// Threads kept for lists worked on one after the other (the folders of a
// tree): a list's workers are taken from here and given back when its work
// stops, instead of each list starting and joining threads of its own. A
// thread that is idle takes the next task; where none is, one is started.
// The threads take no signal that ends the program (it is the calling
// thread's), and are never joined: they end with the process.
class WorkerThreads {
 public:
  static WorkerThreads& Shared();
  // Runs `task` on a thread of the pool, then `done` once the thread is free
  // again (so that whoever waits for `done` finds the thread there for the
  // next task); false when no thread could be had.
  bool Run(std::function<void()> task, std::function<void()> done);

 private:
  struct Task {
    std::function<void()> work;
    std::function<void()> done;
  };
  WorkerThreads() = default;
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Task> m_tasks;
  std::size_t m_free = 0;  // threads not at a task
  std::vector<std::thread> m_threads;
};

class OrderedWork {
 public:
  // `work(index)` is called once for each index below `count` that is
  // reached, on a worker thread (of WorkerThreads::Shared()), or on the calling thread from Await when
  // `jobs` is 1 or less (then the work is done exactly in the list's order,
  // one item at a time, and no thread is started). `skip(index)` says which
  // items the workers leave alone: those are done by the caller itself.
  OrderedWork(std::size_t count, unsigned jobs, std::size_t ahead, std::function<void(std::size_t)> work,
              std::function<bool(std::size_t)> skip = {});
  ~OrderedWork() { Stop(); }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Waits until `index` is done; indexes are awaited in increasing order.
  // A skipped item is not waited for. What the work of `index` threw, on
  // whichever thread it ran, is thrown here, on the caller's.
  void Await(std::size_t index);
  // No item is started after this; the ones under way are finished.
  void Stop();

  // Whether workers were started (otherwise Await does the work).
  bool Threaded() const { return m_threaded; }

  // The number of workers to use when none is asked for: one a processor.
  static unsigned DefaultJobs();

 private:
  void Worker();

  std::function<void(std::size_t)> m_work;
  std::function<bool(std::size_t)> m_skip;
  std::size_t m_count;
  std::size_t m_ahead;
  std::mutex m_mutex;
  // Woken only when someone waits: the caller for the item it awaits (a
  // worker that finishes it), the workers for room ahead (the caller moving on).
  std::condition_variable m_ready;
  std::condition_variable m_room;
  std::size_t m_waitingFor = SIZE_MAX;  // the item the caller sleeps on
  unsigned m_idle = 0;                  // workers asleep for want of room
  std::vector<char> m_done;
  std::vector<std::exception_ptr> m_thrown;  // by the work of each item, on a worker
  std::size_t m_next = 0;     // the next item a worker takes
  std::size_t m_awaited = 0;  // the item the caller waits for, or will
  bool m_stopped = false;
  bool m_threaded = false;  // workers were started
  unsigned m_workers = 0;   // workers still in Worker, on threads of the pool
  std::condition_variable m_gone;  // the last worker has left
};

}  // namespace zormin
