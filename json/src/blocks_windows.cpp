#include "blocks.hpp"

namespace json::detail {

// Large pages on Windows need the lock-pages privilege and memory taken at allocation time, which
// a test program does not have; blocks stay on normal pages.
void advise_huge_pages(void* /*block*/, std::size_t /*size*/) noexcept {}

}  // namespace json::detail
