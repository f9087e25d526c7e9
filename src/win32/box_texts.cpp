#include "box_texts.h"

#include <algorithm>

#include "cell_text.h"
#include "cell_tip.h"
#include "window_text.h"

namespace qev {

std::size_t BoxTexts::Find(HWND box) const {
    return static_cast<std::size_t>(
        std::find_if(waiting_.begin(), waiting_.end(), [box](const Waiter& w) { return w.box == box; }) -
        waiting_.begin());
}

void BoxTexts::Drop(HWND box) {
    const std::size_t at = Find(box);
    if (at < waiting_.size()) waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(at));
}

void BoxTexts::Put(HWND box, const std::wstring& text) {
    putting_ = box;
    SetWindowTextW(box, text.c_str());
    putting_ = nullptr;
}

void BoxTexts::Set(HWND box, std::string_view bytes) {
    Drop(box);
    if (bytes.size() <= kMostBoxCharacters) {
        Put(box, CellText(bytes));
        return;
    }
    // The beginning the list shows of the cell too.
    Put(box, CellText(ShownCellBytes(bytes)) + L'\u2026');
    waiting_.push_back({box, std::string(bytes)});
}

void BoxTexts::Focused(HWND box) {
    const std::size_t at = Find(box);
    if (at == waiting_.size()) return;
    const std::string bytes = std::move(waiting_[at].bytes);
    Drop(box);
    const HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    Put(box, CellText(bytes));
    SetCursor(cursor);
}

void BoxTexts::Changed(HWND box) {
    if (box != putting_) Drop(box);
}

std::optional<std::string> BoxTexts::Bytes(HWND box) const {
    const std::size_t at = Find(box);
    if (at < waiting_.size()) return waiting_[at].bytes;
    return CellBytes(WindowText(box));
}

bool BoxTexts::Waiting(HWND box) const {
    return Find(box) < waiting_.size();
}

}  // namespace qev
