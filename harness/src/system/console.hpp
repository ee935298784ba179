// The process's standard output and standard error, written without buffering and with every
// write checked. One implementation file per platform (console_posix.cpp, console_windows.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/error.hpp"

namespace harness::internal {

enum class Stream : std::uint8_t { out, err };

// Writes all of the bytes, or fails with the system's error.
std::expected<void, base::Error> write_console(Stream stream, std::string_view bytes);

// Whether the stream is an interactive terminal (a console window on Windows).
bool is_terminal(Stream stream);

// Makes the terminal act on colour escape sequences; false when it cannot.
bool enable_color_sequences(Stream stream);

}  // namespace harness::internal
