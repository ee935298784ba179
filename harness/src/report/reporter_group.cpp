// The reporters of one run, and the one run that an interruption ends.
#include "report/reporter_group.hpp"

#include "harness/harness.hpp"

namespace harness::internal {
namespace {

// The group of the run under way, if any. Guarded by its own lock, which an interruption holds
// while it ends the group's reports, so that the run cannot destroy the group meanwhile.
std::mutex active_lock;
ReporterGroup* active_group = nullptr;

// How long an interruption waits for a line that is being written, e.g. to a slow reader; after
// that it goes on without the reports, so that an interruption always ends the process.
constexpr std::chrono::seconds interruption_patience{5};

}  // namespace

ReporterGroup::ReporterGroup(std::span<Reporter* const> reporters, Sink& sink)
    : reporters_(reporters), sink_(sink) {
  const std::lock_guard hold(active_lock);
  active_group = this;
}

ReporterGroup::~ReporterGroup() {
  const std::lock_guard hold(active_lock);
  if (active_group == this) active_group = nullptr;
}

ReporterGroup::Turn::Turn(const ReporterGroup& group,
                          std::optional<std::chrono::milliseconds> patience)
    : group_(group) {
  std::unique_lock hold(group_.state_lock_);
  const auto free = [&] { return !group_.turn_taken_; };
  if (patience) {
    if (!group_.turn_free_.wait_for(hold, *patience, free)) return;
  } else {
    group_.turn_free_.wait(hold, free);
  }
  group_.turn_taken_ = true;
  held_ = true;
}

ReporterGroup::Turn::~Turn() {
  if (!held_) return;
  {
    const std::lock_guard hold(group_.state_lock_);
    group_.turn_taken_ = false;
  }
  group_.turn_free_.notify_all();
}

std::vector<base::Error> ReporterGroup::errors() const {
  const Turn turn(*this);
  std::vector<base::Error> errors;
  for (const Reporter* reporter : reporters_) {
    if (auto error = reporter->error()) errors.push_back(std::move(*error));
  }
  return errors;
}

void ReporterGroup::finish(RunSummary& summary, const std::function<void(RunSummary&)>& between) {
  const Turn turn(*this);
  if (closed_) return;
  closed_ = true;
  for (Reporter* reporter : reporters_) {
    if (!reporter->error()) reporter->run_ended(summary);
  }
  for (Reporter* reporter : reporters_) {
    if (reporter->error()) summary.report_failed = true;
  }
  if (between) between(summary);
  for (Reporter* reporter : reporters_) {
    if (!reporter->error()) reporter->run_finished(summary);
    if (reporter->error()) summary.report_failed = true;
  }
}

std::optional<std::string> ReporterGroup::stop_cause() const {
  if (interrupted_) return "interrupted";
  for (const Reporter* reporter : reporters_) {
    if (auto error = reporter->error()) return error->message();
  }
  return std::nullopt;
}

void ReporterGroup::interrupt(std::string_view cause, std::chrono::milliseconds patience) {
  const Turn turn(*this, patience);
  if (!turn.held() || closed_) return;
  closed_ = true;
  interrupted_ = true;
  for (Reporter* reporter : reporters_) {
    if (reporter->error()) continue;
    reporter->run_interrupted(cause);
    if (auto error = reporter->error()) write_error(sink_, *error);
  }
}

}  // namespace harness::internal

namespace harness {

void report_interruption(std::string_view cause) {
  const std::lock_guard hold(internal::active_lock);
  if (internal::active_group != nullptr) {
    internal::active_group->interrupt(cause, internal::interruption_patience);
  }
}

}  // namespace harness
