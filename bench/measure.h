#pragma once

// What the benchmark programs measure with: CPU time and medians.

#include <algorithm>
#include <ctime>
#include <vector>

namespace lumbrix::bench {

/// CPU seconds the process has used so far, all its threads together.
inline double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace lumbrix::bench
