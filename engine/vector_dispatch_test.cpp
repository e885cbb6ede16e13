#include "engine/vector_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace bw {
namespace {

// CTest runs the engine's tests twice, the second time with BW_PORTABLE=1: then every vectorised
// function must run its portable version, whatever the processor.
TEST(VectorDispatchTest, BwPortableForcesThePortableVersion) {
  const char* portable = std::getenv("BW_PORTABLE");
  if (portable != nullptr && std::string_view(portable) == "1") {
    EXPECT_FALSE(Avx2Chosen());
  } else {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    EXPECT_EQ(Avx2Chosen(), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(Avx2Chosen());
#endif
  }
  EXPECT_EQ(Avx2Chosen(), Avx2Wanted());  // decided once
}

}  // namespace
}  // namespace bw
