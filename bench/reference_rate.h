// A reference measured earlier in the same run, so that a benchmark can print
// its own speed as a multiple of the reference's (the machine's load changes
// both alike). The reference is registered first; each of its repetitions
// records its time per item, and the median is used.
#pragma once
#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace reference_rate {

inline std::map<std::string, std::vector<double>>& Store() {
    static std::map<std::string, std::vector<double>> store;
    return store;
}

// Processor seconds of the benchmark loop (the benchmarks run on one
// thread), as the library's own rates use: started before it, read after.
class Timer {
public:
    double Seconds() const { return static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC; }

private:
    std::clock_t start_ = std::clock();
};

inline void Record(const std::string& name, double secondsPerItem) {
    Store()[name].push_back(secondsPerItem);
}

// The median time per item of the reference, 0 when it has not run.
inline double Median(const std::string& name) {
    std::vector<double> v = Store()[name];
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// How many times the reference's time one item takes here (lower is faster).
inline double TimesReference(const std::string& name, double secondsPerItem) {
    const double reference = Median(name);
    return reference > 0 ? secondsPerItem / reference : 0;
}

}  // namespace reference_rate
