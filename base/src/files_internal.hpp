// What the two platform files of the file layer (files_posix.cpp, files_windows.cpp) share with
// its platform-free part (files.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"

namespace base::internal {

// "write 'path'": what was being done to a path, the path quoted as every message quotes it.
std::string operation_on(std::string_view verb, const std::string& path);

// What the close of the file at `path` reports: the system's answer `closed`, unless a test has
// it fail (set_close_fault).
std::expected<void, Error> after_close(std::expected<void, Error> closed, const std::string& path,
                                       std::string operation);

// The place check of write_output_file, leaving nothing behind (`names` names its probe files):
// gives the directory that the new file would be made in when nothing is at the path yet. One
// per platform.
std::expected<std::optional<std::string>, OutputPlaceError> judge_place(
    const std::string& path, const TemporaryNames& names);

// Makes the missing directories of a place that judge_place accepted, adding those it made to
// `made`, deepest last, and says whether the directory then takes the new file. One per
// platform.
std::expected<void, OutputPlaceError> make_place(const std::string& directory,
                                                 std::vector<std::string>& made,
                                                 const TemporaryNames& names);

// Opens and holds what the writer must not open later (a FIFO, whose reader must be there now),
// or nothing. One per platform.
std::expected<std::shared_ptr<HeldOutput>, OutputPlaceError> hold_output(const std::string& path);

// Writes the bytes through what hold_output holds, and closes it. One per platform.
std::expected<void, Error> write_held(HeldOutput& held, const std::string& path,
                                      std::string_view bytes);

// write_file's writes in place, by the policy; gives the identity of the file written, read
// before its close. One per platform.
std::expected<FileIdentity, Error> write_in_place(const std::string& path, std::string_view bytes,
                                                  const WritePolicy& policy);

}  // namespace base::internal
