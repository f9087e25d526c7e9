// Work over a range of rows or bytes split between this thread and one more,
// for the few passes that touch every row of a big table.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>

namespace qev {

// Below this many rows a second thread costs more than it saves.
inline constexpr std::size_t kTwoThreadRows = 100000;

// Calls work(begin, end) for [0, cut) on this thread and [cut, count) on
// another one at once, or for [0, count) here alone when cut >= count. When
// both parts throw, the later part's exception is the one passed on, as a
// pass from the bottom up would have met it first.
template <typename Work>
void SplitAt(std::size_t count, std::size_t cut, Work&& work) {
    if (cut >= count) {
        work(std::size_t{0}, count);
        return;
    }
    std::exception_ptr upperError, lowerError;
    std::thread upper([&] {
        try {
            work(cut, count);
        } catch (...) {
            upperError = std::current_exception();
        }
    });
    try {
        work(std::size_t{0}, cut);
    } catch (...) {
        lowerError = std::current_exception();
    }
    upper.join();
    if (upperError) std::rethrow_exception(upperError);
    if (lowerError) std::rethrow_exception(lowerError);
}

// SplitAt the middle, or not at all below minimum; returns the cut (count
// when not split).
template <typename Work>
std::size_t SplitInTwo(std::size_t count, std::size_t minimum, Work&& work) {
    const std::size_t cut = count < minimum ? count : count / 2;
    SplitAt(count, cut, work);
    return cut;
}

}  // namespace qev
