#pragma once
// The largest virtual size this process has had, in KiB. An allocated picture
// raises it even while the decoder has touched none of its pages.

#include <cstdint>

namespace vantorel_test {

std::uint64_t vm_peak_kib();

// The largest resident size since the last reset, in KiB: what a decode
// filled in, whatever ran in this process before the reset.
void reset_resident_peak();
std::uint64_t resident_peak_kib();

}  // namespace vantorel_test
