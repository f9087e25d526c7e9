// ListView1, the report list of the document's rows: a ListView in owner-data
// mode (LVS_OWNERDATA), which holds no texts of its own and asks for each
// cell it paints (LVN_GETDISPINFO), so a list of ten million rows costs no
// more than its table. It follows the document's list changes and its
// selection, draws ended bans muted (NM_CUSTOMDRAW) and gives the time
// cells' tooltip (LVN_GETINFOTIP). Full-row select, one selected row, never
// sorted.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "editor_document.h"
#include "list_observer.h"

namespace qev {

// The row a plain key moves the selection to in a report list, as the list
// moves it (Home, End, Up, Down, Page Up, Page Down); -1 for other keys.
int ListKeyTarget(UINT key, int focused, int top, int perPage, int count);

class ReportList : private ListObserver {
public:
    explicit ReportList(EditorDocument& document);
    ~ReportList() override;
    ReportList(const ReportList&) = delete;
    ReportList& operator=(const ReportList&) = delete;

    HWND Create(HWND parent, int id);
    HWND Handle() const { return list_; }

    // The list's WM_NOTIFY, sent to its parent: true when handled here, with
    // the result in result.
    bool OnNotify(NMHDR& header, LRESULT& result);

    // Column i's width in pixels of the list.
    void SetColumnWidth(int i, int width);
    int RowHeight() const;
    void ScrollToTop();
    void ScrollBy(int pixels);
    void ScrollToBottom();
    void EnsureVisible(int listRow);

    // After the columns were made anew (an Open of a file with other
    // columns): the window gives them their widths.
    std::function<void()> onColumnsReset;
    // After every change of the rows.
    std::function<void()> onRowsSettled;

private:
    void RowsAboutToBeInserted(int, int) override { ++changing_; }
    void RowsInserted(int, int) override { Settle(); }
    void RowsAboutToBeRemoved(int, int) override { ++changing_; }
    void RowsRemoved(int, int) override { Settle(); }
    void RowsChanged(int first, int last, int firstCell, int lastCell) override;
    void LayoutAboutToChange() override { ++changing_; }
    void LayoutChanged() override { Settle(); }
    void AboutToReset() override { ++changing_; }
    void Reset() override;
    void SelectionChanged() override { ShowSelection(); }

    static LRESULT CALLBACK MoveProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    // A key or click that moves the selection, taken before the list has it;
    // true when the list is not to have it. A click the list still has may
    // come back aimed at another point (lParam).
    bool TakeMove(UINT message, WPARAM wParam, LPARAM& lParam);
    void Settle();
    void RebuildColumns();
    static std::vector<std::string> ColumnCaptions(const BanTable& table);
    void ShowSelection();
    void TakeSelection(const NMLISTVIEW& change);
    void GiveText(NMLVDISPINFOW& info);
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) const;
    void GiveTip(NMLVGETINFOTIPW& tip);

    EditorDocument& document_;
    HWND list_ = nullptr;
    int changing_ = 0;
    bool syncing_ = false;
    std::vector<std::string> columns_;  // the captions of the list's columns, as made
    int shown_ = -1;                    // the list row the list shows selected, as it was told or told us
    std::wstring text_;                 // the last cell text given; the list reads it before asking again
};

}  // namespace qev
