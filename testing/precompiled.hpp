// The headers that the tests' own code shares, compiled once per build tree and reused by every
// target that links GoogleTest (mg_test_directory). Parsing <gtest/gtest.h> alone takes more than
// two seconds a translation unit; only the standard library's headers and GoogleTest's belong
// here, since every change to a header of this list rebuilds every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
