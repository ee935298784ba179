// Failure notes and notices: the running test's lists are reached through the calling thread, as
// its capture buffer is, so that a body needs no handle to its test.
#include "harness/notes.hpp"

#include "execution/notes_scope.hpp"

namespace harness {
namespace internal {
namespace {

thread_local std::vector<FailureNote>* thread_notes = nullptr;
thread_local std::vector<std::string>* thread_notices = nullptr;
thread_local const NoticeForward* thread_forward = nullptr;

}  // namespace

NotesScope::NotesScope(std::vector<FailureNote>& notes, std::vector<std::string>& notices)
    : previous_(thread_notes), previous_notices_(thread_notices) {
  thread_notes = &notes;
  thread_notices = &notices;
}

NotesScope::~NotesScope() {
  thread_notes = previous_;
  thread_notices = previous_notices_;
}

NoticeForwardScope::NoticeForwardScope(const NoticeForward& forward) : previous_(thread_forward) {
  thread_forward = &forward;
}

NoticeForwardScope::~NoticeForwardScope() { thread_forward = previous_; }

}  // namespace internal

void add_failure_note(std::string title, std::string text) {
  if (internal::thread_notes == nullptr) return;
  internal::thread_notes->push_back({std::move(title), std::move(text)});
}

void notice(std::string text) {
  if (internal::thread_notices == nullptr) return;
  if (internal::thread_forward != nullptr && *internal::thread_forward) {
    (*internal::thread_forward)(text);
  }
  internal::thread_notices->push_back(std::move(text));
}

}  // namespace harness
