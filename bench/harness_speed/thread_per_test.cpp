// The least that a new thread per test costs, whatever runs on it: N threads (N from the first
// argument), each named, handing its end back through a queue and joined, by the one thread
// that starts them all, at most W at once (the second argument, default 1). As the harness does,
// while no thread has ended the next one is started ahead and waits at a gate for its turn; a
// thread's join waits until its successors have started. No report is written.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

struct Ended {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> indices;

  bool empty() {
    const std::lock_guard lock(mutex);
    return indices.empty();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: thread_per_test N [W]\n", stderr);
    return 2;
  }
  const std::size_t count = std::strtoul(argv[1], nullptr, 10);
  const std::size_t workers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  Ended ended;
  std::vector<std::thread> threads(count);
  std::vector<std::unique_ptr<Gate>> gates(count);
  const auto start = [&](std::size_t index, bool open) {
    gates[index] = std::make_unique<Gate>();
    gates[index]->open = open;
    Gate& gate = *gates[index];
    threads[index] = std::thread([&ended, &gate, index] {
      ::pthread_setname_np(::pthread_self(), "t00000");
      {
        std::unique_lock lock(gate.mutex);
        gate.opened.wait(lock, [&] { return gate.open; });
      }
      {
        const std::lock_guard lock(ended.mutex);
        ended.indices.push_back(index);
      }
      ended.ready.notify_one();
    });
  };
  std::size_t ahead = count;  // the thread started ahead; count: none
  std::vector<std::size_t> to_join;
  std::size_t next = 0;
  std::size_t running = 0;
  while (true) {
    while (next < count && running < workers) {
      if (ahead == next) {
        {
          const std::lock_guard lock(gates[next]->mutex);
          gates[next]->open = true;
        }
        gates[next]->opened.notify_one();
        ahead = count;
      } else {
        start(next, true);
      }
      ++next;
      ++running;
    }
    if (ahead == count && next < count && ended.empty()) {
      start(next, false);
      ahead = next;
    }
    for (const std::size_t index : to_join) threads[index].join();
    to_join.clear();
    if (running == 0) break;
    std::unique_lock lock(ended.mutex);
    ended.ready.wait(lock, [&] { return !ended.indices.empty(); });
    to_join.push_back(ended.indices.front());
    ended.indices.pop_front();
    --running;
  }
  return 0;
}
