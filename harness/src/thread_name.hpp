// Names of the harness's worker threads as the operating system sees them. The full test name
// stays in messages; the system gets a shortened one where it limits the length.
// set_current_thread_name and current_thread_name have one implementation file per platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harness::internal {

// The longest name, in bytes, that the system keeps for a thread (no limit: SIZE_MAX).
std::size_t thread_name_limit();

// The name cut to at most limit bytes without splitting a UTF-8 character; an embedded NUL
// ends it, since the system takes a C string.
std::string shorten_thread_name(std::string_view name, std::size_t limit);

// Names the calling thread, shortened to the system's limit. Best effort: a system that refuses
// the name leaves the thread unnamed, which changes nothing else.
void set_current_thread_name(std::string_view name);

// The calling thread's name as the system reports it.
std::optional<std::string> current_thread_name();

}  // namespace harness::internal
