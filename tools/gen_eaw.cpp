// Build-time generator: turns EastAsianWidth.txt into a sorted table of
// {first, last, class} ranges, merging neighbouring records of one class.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {
// One output row: the first and last code points, both inclusive, and the class field as read.
struct Range {
    unsigned first, last;
    std::string cls;
};

// Strips spaces and tabs at both ends and a trailing CR, so CRLF files parse; a blank field comes
// back empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_eaw EastAsianWidth.txt out.inc\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "gen_eaw: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Range> ranges;
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        // Comment text is cut before the search for ';', so a semicolon inside a comment is never
        // taken as the field split.
        if (hash != std::string::npos) line.resize(hash);
        size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::string cps = Trim(line.substr(0, semi));
        std::string cls = Trim(line.substr(semi + 1));
        if (cps.empty() || cls.empty()) continue;
        unsigned first = 0, last = 0;
        // "0041..005A" gives 0x41 to 0x5A, and "00A1" gives 0xA1 for both ends.
        size_t dots = cps.find("..");
        first = std::stoul(cps.substr(0, dots), nullptr, 16);
        last = dots == std::string::npos ? first : std::stoul(cps.substr(dots + 2), nullptr, 16);
        // Records merge only when the class matches and the range starts right after the previous
        // one: 0x41..0x5A Na followed by 0x5B Na becomes 0x41..0x5B.
        if (!ranges.empty() && ranges.back().cls == cls && ranges.back().last + 1 == first) {
            ranges.back().last = last;
        } else {
            ranges.push_back({first, last, cls});
        }
    }
    std::ofstream out(argv[2]);
    for (const Range& r : ranges) {
        // Any class other than these five maps to kNeutral.
        const char* c = r.cls == "F"    ? "kFull"
                        : r.cls == "W"  ? "kWide"
                        : r.cls == "A"  ? "kAmbiguous"
                        : r.cls == "H"  ? "kHalf"
                        : r.cls == "Na" ? "kNarrow"
                                        : "kNeutral";
        // std::hex stays set, so both bounds print in lowercase hex, as in {0x41, 0x5b,
        // EastAsianWidth::kNarrow},.
        out << "{0x" << std::hex << r.first << ", 0x" << r.last << ", EastAsianWidth::" << c
            << "},\n";
    }
    // No parsed record returns 1 even though the output file has been created.
    return ranges.empty() ? 1 : 0;
}
