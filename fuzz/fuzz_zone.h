// The zone a fuzz input is read in: chosen by one byte of the input, set only
// when it changes (setting TZ is slow next to one input).
#pragma once

#include <cstdlib>
#include <ctime>

namespace qev::fuzz {

inline void UseZone(unsigned char selector) {
    static const char* const kZones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"};
    static int current = -1;
    const int wanted = selector & 1;
    if (wanted == current) return;
    current = wanted;
    setenv("TZ", kZones[wanted], 1);
    tzset();
}

}  // namespace qev::fuzz
