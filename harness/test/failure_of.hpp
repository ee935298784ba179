// The message with which a check ends a call, for the tests of the checks and of the values they
// show.
#pragma once

#include <string>

#include "harness/check.hpp"

namespace harness::test {

// The message of the check that the call makes fail.
template <class Call>
std::string failure_of(Call call) {
  try {
    call();
  } catch (const harness::CheckFailed& failed) {
    return failed.message;
  }
  return "(no failure)";
}

}  // namespace harness::test
