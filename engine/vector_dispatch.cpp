#include "engine/vector_dispatch.h"

#include <cstdlib>
#include <string_view>

namespace bw {

const bool kAvx2Chosen = Avx2Wanted();

bool Avx2Wanted() {
  const char* portable = std::getenv("BW_PORTABLE");
  if (portable != nullptr && std::string_view(portable) == "1") return false;
#ifdef BW_TWO_VERSIONS
  __builtin_cpu_init();  // this may run before the library's own start-up code has looked
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace bw
