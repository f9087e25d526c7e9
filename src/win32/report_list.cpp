#include "report_list.h"

#include <windowsx.h>

#include <algorithm>

#include "cell_text.h"
#include "cell_tip.h"

namespace qev {

ReportList::ReportList(EditorDocument& document) : document_(document) {
    document_.AddListObserver(this);
}

ReportList::~ReportList() {
    if (list_ && IsWindow(list_)) RemoveWindowSubclass(list_, MoveProc, 0);
    document_.RemoveListObserver(this);
}

HWND ReportList::Create(HWND parent, int id) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                        LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER);
    SetWindowSubclass(list_, MoveProc, 0, reinterpret_cast<DWORD_PTR>(this));
    return list_;
}

int ListKeyTarget(UINT key, int focused, int top, int perPage, int count) {
    perPage = std::max(1, perPage);
    int target = focused;
    switch (key) {
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_UP: target = focused < 0 ? 0 : focused - 1; break;
        case VK_DOWN: target = focused + 1; break;
        // A page: to the top or bottom row in view, then a page further.
        case VK_PRIOR: target = focused == top ? top - perPage + 1 : top; break;
        case VK_NEXT: target = focused == top + perPage - 1 ? focused + perPage - 1 : top + perPage - 1; break;
        default: return -1;
    }
    return count == 0 ? -1 : std::clamp(target, 0, count - 1);
}

LRESULT CALLBACK ReportList::MoveProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (reinterpret_cast<ReportList*>(self)->TakeMove(message, wParam, lParam)) return 0;
    return DefSubclassProc(list, message, wParam, lParam);  // lParam: a click aimed again at its row
}

bool ReportList::TakeMove(UINT message, WPARAM wParam, LPARAM& lParam) {
    // The list itself moves the selection by clearing every row's state, one
    // row at a time: seconds on a million rows. A plain key or click moves
    // it here, clearing the one selected row; shifted or with Ctrl, as
    // the list does.
    const bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    if (!plain) return false;
    if (message == WM_KEYDOWN) {
        const int target =
            ListKeyTarget(static_cast<UINT>(wParam), ListView_GetNextItem(list_, -1, LVNI_FOCUSED),
                          ListView_GetTopIndex(list_), ListView_GetCountPerPage(list_), ListView_GetItemCount(list_));
        if (target < 0) return false;
        document_.Select(document_.Rows().TableRow(target));
        ListView_EnsureVisible(list_, target, FALSE);
        return true;
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        // The row under the mouse selected first: the list then finds it
        // selected and has nothing to clear. A row shown in part scrolls
        // into view as it is selected, so the click is aimed again at where
        // the row now is.
        LVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (ListView_HitTest(list_, &hit) < 0 || !(hit.flags & LVHT_ONITEM)) return false;
        document_.Select(document_.Rows().TableRow(hit.iItem));
        RECT row{};
        if (ListView_GetItemRect(list_, hit.iItem, &row, LVIR_BOUNDS) && row.bottom > row.top)
            lParam = MAKELPARAM(hit.pt.x, std::clamp(static_cast<int>(hit.pt.y), static_cast<int>(row.top),
                                                     static_cast<int>(row.bottom) - 1));
    }
    return false;
}

bool ReportList::OnNotify(NMHDR& header, LRESULT& result) {
    result = 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: GiveText(reinterpret_cast<NMLVDISPINFOW&>(header)); return true;
        case NM_CUSTOMDRAW: result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header)); return true;
        case LVN_GETINFOTIPW: GiveTip(reinterpret_cast<NMLVGETINFOTIPW&>(header)); return true;
        case LVN_ITEMCHANGED: TakeSelection(reinterpret_cast<NMLISTVIEW&>(header)); return true;
        default: return false;
    }
}

void ReportList::GiveText(NMLVDISPINFOW& info) {
    if (!(info.item.mask & LVIF_TEXT)) return;
    const int tableRow = document_.Rows().TableRow(info.item.iItem);
    text_.clear();
    if (tableRow >= 0) {
        const BanRow& row = document_.Table().Item(tableRow);
        // A row may have fewer sub-items than the table has columns.
        if (info.item.iSubItem < row.CellCount()) {
            CellRoom room;  // a ban list row makes its texts for each paint and keeps none
            const std::string_view cell = row.Cell(info.item.iSubItem, room);
            text_ = CellText(ShownCellBytes(cell));
            if (cell.size() > kMostShownCellBytes) text_ += L'\u2026';
        }
    }
    // The list reads the text before it asks for the next one.
    info.item.pszText = text_.data();
}

LRESULT ReportList::CustomDraw(NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            const int tableRow = document_.Rows().TableRow(static_cast<int>(draw.nmcd.dwItemSpec));
            if (tableRow < 0 || !document_.Rows().Ended(tableRow)) return CDRF_DODEFAULT;
            // An ended ban: muted, as disabled text.
            draw.clrText = GetSysColor(COLOR_GRAYTEXT);
            return CDRF_NEWFONT;
        }
        default: return CDRF_DODEFAULT;
    }
}

void ReportList::GiveTip(NMLVGETINFOTIPW& tip) {
    int column = tip.iSubItem;
    if (column == 0) {
        // The list names the row only: the cell is the one under the mouse.
        LVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ScreenToClient(list_, &hit.pt);
        if (ListView_SubItemHitTest(list_, &hit) >= 0 && hit.iItem == tip.iItem) column = hit.iSubItem;
    }
    const std::wstring text = Wide(CellTip(document_, document_.Rows().TableRow(tip.iItem), column));
    if (text.empty() || tip.pszText == nullptr || tip.cchTextMax <= 0) return;
    const auto room = static_cast<std::size_t>(tip.cchTextMax - 1);
    const std::size_t n = std::min(text.size(), room);
    std::copy_n(text.data(), n, tip.pszText);
    tip.pszText[n] = L'\0';
}

void ReportList::TakeSelection(const NMLISTVIEW& change) {
    if (syncing_ || changing_ > 0 || !(change.uChanged & LVIF_STATE)) return;
    if (((change.uNewState ^ change.uOldState) & LVIS_SELECTED) == 0) return;
    // The note names the row; only a change of every row (-1) makes the list
    // look for the selected one, a walk over the rows before it.
    int listRow = -1;
    if (change.iItem < 0)
        listRow = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    else if (change.uNewState & LVIS_SELECTED)
        listRow = change.iItem;
    else if (change.iItem != shown_)
        return;  // one row at most is selected: the row that went was not it
    shown_ = listRow;
    const int row = document_.Rows().TableRow(listRow);
    if (row != document_.Selected()) document_.Select(row);
}

void ReportList::ShowSelection() {
    if (!list_) return;
    syncing_ = true;
    // One selected row at most: only it and the focused row are cleared, as
    // clearing every row, or finding the selected one, costs a walk over them.
    for (const int shown : {shown_, ListView_GetNextItem(list_, -1, LVNI_FOCUSED)})
        if (shown >= 0) ListView_SetItemState(list_, shown, 0, LVIS_SELECTED | LVIS_FOCUSED);
    shown_ = document_.SelectedListRow();
    // Selecting a row does not scroll the list; Find scrolls on its own.
    if (shown_ >= 0) ListView_SetItemState(list_, shown_, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    syncing_ = false;
}

void ReportList::RowsChanged(int first, int last, int, int) {
    if (!list_) return;
    // Only the rows on screen are drawn again; the others ask when they show.
    const int top = ListView_GetTopIndex(list_);
    first = std::max(first, top);
    last = std::min(last, top + ListView_GetCountPerPage(list_));
    if (first <= last) ListView_RedrawItems(list_, first, last);
}

void ReportList::Settle() {
    --changing_;
    if (!list_) return;
    ListView_SetItemCountEx(list_, document_.Rows().Count(), LVSICF_NOSCROLL);
    InvalidateRect(list_, nullptr, FALSE);
    ShowSelection();
    if (onRowsSettled) onRowsSettled();
}

void ReportList::Reset() {
    // Columns the list has already stay (a Delete old, its undo): each
    // column made or widened again costs Wine's list a walk over the rows.
    const bool sameColumns = ColumnCaptions(document_.Table()) == columns_;
    if (list_ && !sameColumns) RebuildColumns();
    Settle();
    if (!sameColumns && onColumnsReset) onColumnsReset();
}

std::vector<std::string> ReportList::ColumnCaptions(const BanTable& table) {
    std::vector<std::string> captions;
    for (int i = 0; i < table.ColumnsCount(); ++i) captions.push_back(table.Column(i).Caption);
    return captions;
}

void ReportList::RebuildColumns() {
    while (ListView_DeleteColumn(list_, 0)) {
    }
    const BanTable& table = document_.Table();
    columns_ = ColumnCaptions(table);
    for (int i = 0; i < table.ColumnsCount(); ++i) {
        std::wstring caption = CellText(table.Column(i).Caption);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = caption.data();
        column.cx = 0;
        column.iSubItem = i;
        ListView_InsertColumn(list_, i, &column);
    }
}

void ReportList::SetColumnWidth(int i, int width) {
    ListView_SetColumnWidth(list_, i, width);
}

int ReportList::RowHeight() const {
    RECT rect{};
    if (ListView_GetItemCount(list_) > 0 && ListView_GetItemRect(list_, 0, &rect, LVIR_BOUNDS))
        return rect.bottom - rect.top;
    // No row to measure: the height the list gives its rows' font.
    const DWORD spacing = ListView_GetItemSpacing(list_, TRUE);
    return std::max(1, static_cast<int>(HIWORD(spacing)));
}

void ReportList::ScrollToTop() {
    SendMessageW(list_, WM_VSCROLL, SB_TOP, 0);
}

void ReportList::ScrollBy(int pixels) {
    ListView_Scroll(list_, 0, pixels);
}

void ReportList::ScrollToBottom() {
    SendMessageW(list_, WM_VSCROLL, SB_BOTTOM, 0);
}

void ReportList::EnsureVisible(int listRow) {
    if (listRow >= 0) ListView_EnsureVisible(list_, listRow, FALSE);
}

}  // namespace qev
