#include "engine/vector_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace bw {
namespace {

bool PortableForced() {
  const char* portable = std::getenv("BW_PORTABLE");
  return portable != nullptr && std::string_view(portable) == "1";
}

// A vectorised function of the test's own that tells which version ran: the address it returns to
// after calling ReturnAddress lies inside that version.
[[gnu::noinline]] const void* ReturnAddress() {
  return __builtin_extract_return_addr(__builtin_return_address(0));
}

[[gnu::always_inline]] inline const void* WhereBody() {
  const void* where = ReturnAddress();
  asm volatile("" ::: "memory");  // a call that is not the last thing done returns here
  return where;
}

BW_WIDE(const void*, Where, (), ())

// CTest runs the engine's tests twice, the second time with BW_PORTABLE=1: then every vectorised
// function must run its portable version, whatever the processor.
TEST(VectorDispatchTest, BwPortableForcesThePortableVersion) {
#ifdef BW_TWO_VERSIONS
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  EXPECT_EQ(Avx2Chosen(), avx2 && !PortableForced());
  const void* portable = WherePortable();
  if (avx2) {  // the AVX2 version runs only where the processor has it
    ASSERT_NE(WhereAvx2(), portable);
  }
  EXPECT_EQ(Where(), Avx2Chosen() ? WhereAvx2() : portable);
#else
  EXPECT_FALSE(Avx2Chosen());
#endif
  EXPECT_EQ(Avx2Chosen(), Avx2Wanted());  // decided once, at start-up
}

}  // namespace
}  // namespace bw
