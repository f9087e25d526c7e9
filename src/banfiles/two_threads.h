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
// another one at once (cut = count / 2), or for [0, count) here alone when
// count < minimum; returns cut (count when not split). When both parts
// throw, the later part's exception is the one passed on, as a pass from the
// bottom up would have met it first.
template <typename Work>
std::size_t SplitInTwo(std::size_t count, std::size_t minimum, Work&& work) {
    if (count < minimum || count < 2) {
        work(std::size_t{0}, count);
        return count;
    }
    const std::size_t cut = count / 2;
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
    return cut;
}

}  // namespace qev
