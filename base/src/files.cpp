// The platform-free part of the file layer: the one writer's choice of how to write, the place
// check's outer form, the words of its operations, and the close fault that a test installs,
// kept under a lock (a test sets it on one thread, and a file may be closed on another).
#include <mutex>
#include <utility>

#include "base/escape.hpp"
#include "base/files.hpp"
#include "files_internal.hpp"

namespace base {
namespace {

std::mutex fault_lock;

// Hands out a reference to the one shared fault, so a caller must hold fault_lock for as long as
// it uses the result.
CloseFault& installed_fault() {
  static CloseFault fault;
  return fault;
}

std::expected<std::string, Error> random_temporary_name() { return temporary_file_name(); }

}  // namespace

void set_close_fault(CloseFault fault) {
  const std::scoped_lock lock(fault_lock);
  installed_fault() = std::move(fault);
}

std::expected<void, Error> write_file(const std::string& path, std::string_view bytes,
                                      const WritePolicy& policy) {
  // All three settings must match for the write that may rename a new file over the target; a
  // policy that differs in any one of them is written in place, whatever its placement says.
  if (policy.placement == WritePolicy::Placement::beside_then_renamed &&
      policy.links == WritePolicy::Links::followed &&
      policy.existing == WritePolicy::Existing::replaced) {
    // The overload that takes names does the work; the one with two arguments calls write_file
    // itself.
    return write_output_file(path, bytes, random_temporary_name);
  }
  auto written = internal::write_in_place(path, bytes, policy);
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes) {
  return write_file(path, bytes, report_file);
}

std::expected<void, OutputPlaceError> check_output_place(const std::string& path) {
  auto judged = internal::judge_place(path, random_temporary_name);
  if (!judged) return std::unexpected(std::move(judged.error()));
  return {};
}

std::expected<PreparedPlace, OutputPlaceError> prepare_output_file(const std::string& path) {
  return prepare_output_file(path, random_temporary_name);
}

std::expected<PreparedPlace, OutputPlaceError> prepare_output_file(const std::string& path,
                                                                   const TemporaryNames& names) {
  auto judged = internal::judge_place(path, names);
  if (!judged) return std::unexpected(std::move(judged.error()));
  PreparedPlace place;
  // No directory from judge_place means that something exists at the path already, so nothing
  // needs making; what the writer could not open later is held instead.
  if (!*judged) {
    auto held = internal::hold_output(path);
    if (!held) return std::unexpected(std::move(held.error()));
    place.held = std::move(*held);
    return place;
  }
  // make_place records each directory as it makes it, so when a later step fails, place already
  // lists what must be removed again. The caller gets only the error and could not clean up
  // itself.
  if (auto made = internal::make_place(**judged, place.made_directories, names); !made) {
    remove_made_directories(place);
    return std::unexpected(std::move(made.error()));
  }
  return place;
}

std::expected<void, Error> write_output_file(const std::string& path, std::string_view bytes,
                                             const PreparedPlace& place) {
  // Writing through the held output also closes it, so a place with one serves a single write.
  if (place.held) return internal::write_held(*place.held, path, bytes);
  return write_output_file(path, bytes);
}

namespace internal {

std::string operation_on(std::string_view verb, const std::string& path) {
  return std::string(verb) + " " + quote_text(path, '\'');
}

std::expected<void, Error> after_close(std::expected<void, Error> closed, const std::string& path,
                                       std::string operation) {
  // A real failure of the close wins, and the installed fault is then not asked.
  if (!closed) return closed;
  std::int64_t injected = 0;
  {
    const std::scoped_lock lock(fault_lock);
    // The fault runs with the lock held, and std::mutex is not recursive: it must not call
    // set_close_fault or close a file through this layer, or the thread would block on itself.
    // Only its number leaves the block, so the error text is built after the lock is released.
    if (const CloseFault& fault = installed_fault()) injected = fault(path);
  }
  if (injected != 0) return std::unexpected(system_error(std::move(operation), injected));
  return {};
}

}  // namespace internal
}  // namespace base
