// The data the review works on: the configuration, the tags found in the sources, and the
// findings that follow from comparing the two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mossgate {

struct Requirement {
  std::string id;
  std::string title;
  std::vector<std::string> required_stages;
  std::uint32_t line = 0;  // where the requirement's table starts in the configuration
};

struct ScanRoot {
  std::string path;  // as written in the configuration, relative to it
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

struct Config {
  std::vector<ScanRoot> roots;
  std::vector<Requirement> requirements;
};

// A place in the project: a path relative to the project directory, always with '/', and a
// 1-based line.
struct Location {
  std::string path;
  std::uint32_t line = 0;
};

struct Tag {
  std::string stage;
  std::string requirement;
  Location location;
};

enum class FindingKind : std::uint8_t {
  missing_scan_root,
  unknown_requirement,
  unexpected_stage,
  missing_stage,
};

struct Finding {
  FindingKind kind;
  std::string requirement;  // empty for a missing scan root
  std::string stage;        // empty for a missing scan root
  Location location;
  std::string message;
};

struct Review {
  Config config;
  std::vector<Tag> tags;  // in byte order of their paths, then by line and column
  std::vector<Finding> findings;
};

const char* kind_name(FindingKind kind);

}  // namespace mossgate
