// Finds the [STAGE->ID] tags in the files below the scan roots.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model.hpp"

namespace mossgate {

// The tags of one file's contents, in order of appearance. A tag is '[', a stage of letters,
// digits and '_', "->", an id of letters, digits, '_', '-' and '.', and ']'; it may stand
// anywhere in a line, several to a line. Lines end at '\n'; a '\r' before it is not part of them.
std::vector<Tag> find_tags(std::string_view contents, const std::string& path);

struct ScanResult {
  std::vector<Tag> tags;                  // files in byte order of their relative paths
  std::vector<ScanRoot> missing_roots;    // roots that do not exist
};

struct ScanError {
  std::string text;
};

std::expected<ScanResult, ScanError> scan(const std::filesystem::path& project_dir,
                                          const std::vector<ScanRoot>& roots);

}  // namespace mossgate
