// Per-thread collection of failure notes: while a scope lives, the notes that the calling thread
// attaches go into the list it was given.
#pragma once

#include <vector>

#include "execution/result.hpp"

namespace harness::internal {

class NotesScope {
 public:
  explicit NotesScope(std::vector<FailureNote>& notes);
  NotesScope(const NotesScope&) = delete;
  NotesScope& operator=(const NotesScope&) = delete;
  ~NotesScope();

 private:
  std::vector<FailureNote>* previous_;
};

}  // namespace harness::internal
