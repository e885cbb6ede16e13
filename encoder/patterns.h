#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace bw {

class Network;
class Random;

// Training patterns: values written into the engine's inputs and targets just before a training
// step. They write only through SetInput and SetTarget and never size the engine; the caller keeps
// every index they write within the sizes.

// How a pattern tells the user about an impossible case. The patterns know nothing of windows: the
// encoder window passes a function that opens a message box.
using ShowMessage = std::function<void(std::string_view text)>;

// 1 when bit `bit` (1 = lowest, 32 = sign bit) of value is set, else 0. The mask is 2^(bit − 1)
// rounded half to even and saturated to 32 bits, so bit 0 or below gives 0 and bits above 32 test the
// saturated mask 0x7FFFFFFF.
[[nodiscard]] std::int16_t BitOf(std::int32_t value, std::int16_t bit);

// The encoder task: input position + 1 is 1 and the other 31 inputs 0; targets 1 to 5 hold the
// five-bit code position + 1, lowest bit first. A position outside 0..31 clears all 32 inputs and
// leaves the targets alone.
void OneHotPattern(Network& net, std::int32_t position);

// One row of a two-input truth table by case number (1: 0 0, 2: 0 1, 3: 1 0, 4: 1 1), written as the
// first input, the second input, then the function's value (0.9 true, 0.1 false) as the target.
// Case 0 writes nothing and shows "error"; any other case outside 1..4 writes and shows nothing.
void XorPattern(Network& net, std::int32_t case_number, const ShowMessage& show);  // inputs 1, 2; target 1
void XnorPattern(Network& net, std::int32_t case_number, std::int32_t first_input, std::int32_t second_input,
                 std::int32_t target, const ShowMessage& show);
void AndPattern(Network& net, std::int32_t case_number, const ShowMessage& show);  // inputs 1, 2; target 3
void OrPattern(Network& net, std::int32_t case_number, const ShowMessage& show);   // inputs 1, 2; target 4

// Reseeds the generator from the clock, draws a case from 1 to 4 and runs XorPattern with it.
void RandomXorPattern(Network& net, Random& random, const ShowMessage& show);

// The encoder mirrored: target position + 1 is 1 and the other 15 targets 0; inputs 1 to 4 hold the
// code position + 1, lowest bit first. A position outside 0..15 clears all 16 targets and leaves the
// inputs alone.
void DecoderPattern(Network& net, std::int32_t position);

}  // namespace bw
