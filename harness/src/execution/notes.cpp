// Failure notes: the running test's list is reached through the calling thread, as its capture
// buffer is, so that a body needs no handle to its test.
#include "harness/notes.hpp"

#include "execution/notes_scope.hpp"

namespace harness {
namespace internal {
namespace {

thread_local std::vector<FailureNote>* thread_notes = nullptr;

}  // namespace

NotesScope::NotesScope(std::vector<FailureNote>& notes) : previous_(thread_notes) {
  thread_notes = &notes;
}

NotesScope::~NotesScope() { thread_notes = previous_; }

}  // namespace internal

void add_failure_note(std::string title, std::string text) {
  if (internal::thread_notes == nullptr) return;
  internal::thread_notes->push_back({std::move(title), std::move(text)});
}

}  // namespace harness
