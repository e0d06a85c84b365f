// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the upper-case table of platform/text/letters.cpp: Qt's simple (one character to one
// character) upper-case mapping of every code point, as ranges of equal offset and stride.
// Not part of the build; run it by hand when the table is to follow a newer Unicode:
//   g++ -std=c++17 -fPIC main.cpp $(pkg-config --cflags --libs Qt6Core) && ./a.out
#include <QChar>

#include <cstdio>
#include <vector>

struct Range {
    unsigned first, last;
    int delta;
    unsigned stride;
};

int main()
{
    std::vector<Range> ranges;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t u = QChar::toUpper(c);
        if (u == c)
            continue;
        const int d = int(u) - int(c);
        if (!ranges.empty()) {
            Range& r = ranges.back();
            const unsigned step = unsigned(c) - r.last;
            if (r.delta == d && ((r.first == r.last && (step == 1 || step == 2)) || step == r.stride)) {
                if (r.first == r.last)
                    r.stride = step;
                r.last = unsigned(c);
                continue;
            }
        }
        ranges.push_back({unsigned(c), unsigned(c), d, 1});
    }
    for (const Range& r : ranges)
        std::printf("    {0x%05X, 0x%05X, %d, %u},\n", r.first, r.last, r.delta, r.stride);
}
