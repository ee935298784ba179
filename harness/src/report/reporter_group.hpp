// The reporters of one run behind one lock. The run's own thread sends every event through it;
// an interruption, which arrives on another thread, takes the same lock, so that it finds each
// report between two events (a JSON line whole, never cut) and ends them there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/reporter.hpp"
#include "system/sink.hpp"

namespace harness::internal {

class ReporterGroup {
 public:
  // While it lives, the group is the one that harness::report_interruption ends. `sink` takes
  // the error lines of reports that an interruption could not write.
  ReporterGroup(std::span<Reporter* const> reporters, Sink& sink);
  ReporterGroup(const ReporterGroup&) = delete;
  ReporterGroup& operator=(const ReporterGroup&) = delete;
  ~ReporterGroup();

  // Gives the event to every reporter whose writes have not failed; once the run is over or
  // interrupted, to none. Returns, found in the same turn, why no further test may start:
  // "interrupted", or the error of the first report whose writes failed; nothing while neither.
  template <class Event>
  std::optional<std::string> emit(const Event& event) {
    const Turn turn(*this);
    if (!closed_) {
      for (Reporter* reporter : reporters_) {
        if (!reporter->error()) event(*reporter);
      }
    }
    return stop_cause();
  }

  // The error of each reporter whose writes failed, in the order of the reporters.
  std::vector<base::Error> errors() const;

  // Ends the run's reports: run_ended to every reporter (those that keep the results write them),
  // then `between`, if given, with the summary that says whether a report failed so far, then
  // run_finished, the last words, whose summary then says whether a report failed. After it no
  // event reaches a reporter.
  void finish(RunSummary& summary, const std::function<void(RunSummary&)>& between = {});

  // Ends the reports of the run as interrupted by `cause`, unless the run is over already.
  // Waits at most `patience` for an event that is being written to end.
  void interrupt(std::string_view cause, std::chrono::milliseconds patience);

 private:
  // What emit returns; only while a turn is held.
  std::optional<std::string> stop_cause() const;

  // The right to talk to the reporters, held while an event is being written. It is a flag
  // under a plain mutex rather than a timed mutex, so that the wait for it can be bounded with a
  // condition variable, which every thread checker understands.
  class Turn {
   public:
    explicit Turn(const ReporterGroup& group,
                  std::optional<std::chrono::milliseconds> patience = std::nullopt);
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();
    bool held() const { return held_; }

   private:
    const ReporterGroup& group_;
    bool held_ = false;
  };

  std::span<Reporter* const> reporters_;
  Sink& sink_;
  mutable std::mutex state_lock_;
  mutable std::condition_variable turn_free_;
  mutable bool turn_taken_ = false;
  // Set and read only while a turn is held.
  bool closed_ = false;
  bool interrupted_ = false;
};

}  // namespace harness::internal
