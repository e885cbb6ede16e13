#pragma once

#include <cstdint>

// What the data tables of the Network Lab may hold, and how their columns are typed: the one place
// these numbers are set. README lists the limits; a file beyond one is refused with a message
// naming it.
namespace bw::csv {

// The largest file read, in bytes (1 GiB). A larger one is refused before or while it is read,
// never taken in whole.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// Columns of a table: at least an input and a target; at most the widest layer the Lab's network has.
inline constexpr int kMinColumns = 2;
inline constexpr int kMaxColumns = 4096;

// Data rows kept (rows left out for missing values do not count).
inline constexpr std::int64_t kMaxRows = 10'000'000;

// Bytes in one cell, between its quotes when it has them.
inline constexpr int kMaxCellBytes = 1000;

// Classes of a class target. A text column keeps its values only up to this many; past it the
// column is read to the end but can serve neither as target nor as input.
inline constexpr int kMaxClasses = 100;

// Typing: a number column whose values are all whole and take at most this many values is a
// class target by default (labels 0/1, digits 0 to 9); any other number column is a value target.
inline constexpr int kMaxWholeValueClasses = 10;

// Typing: a text input column with at most this many values becomes one-hot inputs (one input a
// value); one with more cannot be an input.
inline constexpr int kMaxOneHotValues = 20;

// Rows looked at to find the separator, the header, the decimal separator and each column's kind.
inline constexpr int kSampleRows = 1000;

}  // namespace bw::csv
