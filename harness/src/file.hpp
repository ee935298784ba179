// The harness writes its report files through the lowest layer's file writer.
#pragma once

#include "base/files.hpp"

namespace harness::internal {

using base::create_empty_file;
using base::remove_file;
using base::same_file;
using base::write_output_file;

}  // namespace harness::internal
