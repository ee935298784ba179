// Walks the scan roots and reads every regular file for tags.
#include "scan.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace mossgate {
namespace {

// Works in two steps: scan first gathers the files below all roots in a sorted set, then reads
// them one by one and passes their contents to find_tags. The set makes the result independent of
// the order in which directories list their entries. A missing root is recorded and the scan goes
// on, but a directory that cannot be walked or a file that cannot be opened ends it with a
// ScanError. The character tests compare plain ASCII ranges, so the locale has no influence.
bool is_stage_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Ids may hold '-' but stages may not, which is why find_tags can take the first '-' as the end of
// the stage.
bool is_id_char(char c) { return is_stage_char(c) || c == '-' || c == '.'; }

// The relative path with '/' separators, as UTF-8, whatever the platform's own separator.
std::string project_relative(const std::filesystem::path& path, const std::filesystem::path& base) {
  const auto text = path.lexically_relative(base).generic_u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::vector<Tag> find_tags(std::string_view contents, const std::string& path) {
  std::vector<Tag> tags;
  std::uint32_t line = 1;
  // For "[impl->R]" at i = 0, j stops at 5, the id begins at 7 and j ends on the ']' at 8, which
  // gives impl and R.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (contents[i] == '\n') {
      ++line;
      continue;
    }
    if (contents[i] != '[') continue;
    std::size_t j = i + 1;
    while (j < contents.size() && is_stage_char(contents[j])) ++j;
    const std::size_t stage_end = j;
    // Near the end of the text substr returns fewer than two characters, so the comparison fails
    // without reading past it. After a failed try the loop moves on by one character, so
    // "[[impl->R]" still gives its tag at the second bracket.
    if (stage_end == i + 1 || contents.substr(j, 2) != "->") continue;
    j += 2;
    const std::size_t id_begin = j;
    while (j < contents.size() && is_id_char(contents[j])) ++j;
    if (j == id_begin || j >= contents.size() || contents[j] != ']') continue;
    tags.push_back({std::string(contents.substr(i + 1, stage_end - i - 1)),
                    std::string(contents.substr(id_begin, j - id_begin)), {path, line}});
    // Goes on after the ']'. Neither character class holds '\n', so no line end is skipped and the
    // line count stays right.
    i = j;
  }
  return tags;
}

std::expected<ScanResult, ScanError> scan(const std::filesystem::path& project_dir,
                                          const std::vector<ScanRoot>& roots) {
  namespace fs = std::filesystem;
  ScanResult result;
  std::set<std::string> files;  // relative paths, byte order, each once even if roots overlap
  for (const auto& root : roots) {
    // Going through u8string makes the path constructor read the bytes as UTF-8, not in the
    // platform's narrow encoding.
    const fs::path dir = project_dir / fs::path(std::u8string(root.path.begin(), root.path.end()));
    std::error_code ec;
    const auto status = fs::status(dir, ec);
    if (!fs::exists(status)) {
      result.missing_roots.push_back(root);
      continue;
    }
    // A root may name a single file, which joins the set like any file found in a walk.
    if (fs::is_regular_file(status)) {
      files.insert(project_relative(dir, project_dir));
      continue;
    }
    // Construction and increment report through ec, and the loop ends at the first such error,
    // which the check below turns into a ScanError. Links to directories below a root are not
    // entered, as that is the iterator's default.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) files.insert(project_relative(it->path(), project_dir));
    }
    if (ec) {
      return std::unexpected(ScanError{root.path + ": cannot be scanned: " + ec.message()});
    }
  }

  // Byte order puts "src/B.rs" before "src/a.rs".
  for (const auto& relative : files) {
    const fs::path file = project_dir / fs::path(std::u8string(relative.begin(), relative.end()));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    // Inserting an empty file sets failbit on contents and not on in, so such a file adds no tags
    // and is no error.
    if (in) contents << in.rdbuf();
    if (!in || in.bad()) {
      return std::unexpected(ScanError{relative + ": cannot be read"});
    }
    auto tags = find_tags(contents.view(), relative);
    result.tags.insert(result.tags.end(), std::make_move_iterator(tags.begin()),
                       std::make_move_iterator(tags.end()));
  }
  return result;
}

}  // namespace mossgate
