#pragma once

// The engine's vectorised functions come in two versions on x86-64 with GCC: one compiled for AVX2 and
// a portable one for any x86-64 processor. Which one runs is decided once, at start-up: the AVX2 one
// where the processor has it, unless the environment variable BW_PORTABLE is 1, which forces the
// portable one everywhere (the tests run both ways). Other compilers and processors get one version.

namespace bw {

// True when the processor has AVX2 and BW_PORTABLE is not 1. Reads the environment on every call.
[[nodiscard]] bool Avx2Wanted();

// Avx2Wanted as it was when the program started: the version every vectorised function runs. Read
// before then (by another start-up initialiser), it is false, which is safe on every processor.
extern const bool kAvx2Chosen;

[[nodiscard]] inline bool Avx2Chosen() {
  return kAvx2Chosen;
}

}  // namespace bw

// BW_WIDE(Result, Name, (parameters), (arguments)) defines the function Name, whose code is the
// always-inlined function Name##Body: compiled once as Name##Avx2 with AVX2 and once as Name##Portable
// without, and Name calls the one Avx2Chosen names. The body's loops are written so that the compiler
// can run several values at a time, and functions inlined into it take the version's instruction set.
// Both versions stay out of line, so that Name itself is one test and a jump.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BW_TWO_VERSIONS 1
#define BW_WIDE(Result, Name, Parameters, Arguments)                             \
  [[gnu::target("avx2"), gnu::noinline]] static Result Name##Avx2 Parameters {   \
    return Name##Body Arguments;                                                 \
  }                                                                              \
  [[gnu::noinline]] static Result Name##Portable Parameters {                    \
    return Name##Body Arguments;                                                 \
  }                                                                              \
  Result Name Parameters {                                                       \
    return ::bw::Avx2Chosen() ? Name##Avx2 Arguments : Name##Portable Arguments; \
  }
#else
#define BW_WIDE(Result, Name, Parameters, Arguments) \
  Result Name Parameters {                           \
    return Name##Body Arguments;                     \
  }
#endif
