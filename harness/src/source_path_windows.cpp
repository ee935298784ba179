// Windows paths separate their parts with '\'.
#include "source_path.hpp"

namespace harness::internal {

const char native_path_separator = '\\';

}  // namespace harness::internal
