/*
 * Fills the editor dialog from a table row and carries its OK back into the document.
 * EditorFieldsOf says how many boxes belong to the row; EditorOk gathers the typed texts for
 * EditorDocument::EditOk and turns its result into what the dialog does next. EditOk in turn uses
 * FieldName to name a box it refuses.
 */
#include "editor_dialog.h"

#include <algorithm>

#include "ban_file_layout.h"
#include "cp1251.h"
#include "exception_text.h"

namespace qev {

static_assert(kEditBoxes == layout::kBanLogColumns, "one box per column of the widest layout, the ban log's");

EditorFields EditorFieldsOf(const BanTable& table, int rowIndex) {
    EditorFields fields;
    const int columns = std::min(table.ColumnsCount(), kEditBoxes);
    for (int i = 0; i < columns; ++i) fields.labels[static_cast<std::size_t>(i)] = table.Column(i).Caption;
    const BanRow& row = table.Item(rowIndex);
    fields.texts[0] = row.Caption();
    // A row with two sub-items gives boxes = 3; texts 3 to 6 stay empty.
    const int shown = std::min(row.SubItemsCount(), layout::kLogSubItems);
    for (int j = 0; j < shown; ++j) fields.texts[static_cast<std::size_t>(j + 1)] = row.SubItemsGet(j);
    fields.boxes = 1 + shown;
    return fields;
}

EditorOkOutcome EditorOk(EditorDocument& document, const std::function<std::optional<std::string>(int)>& boxText,
                         const std::function<bool(int)>& enabled) {
    EditorOkOutcome outcome;
    try {
        // Only the enabled boxes belong to the row.
        TypedBoxes typed;
        // A disabled box must give an empty string, not nullopt, which EditOk would refuse as
        // NotInCodePage. Box 0 is read without asking enabled.
        for (int k = 0; k < kEditBoxes; ++k)
            typed[static_cast<std::size_t>(k)] = k > 0 && !enabled(k) ? std::string() : boxText(k);
        int refused = 0;
        switch (document.EditOk(typed, refused)) {
            case EditorDocument::EditResult::NotInCodePage: outcome.focusBox = refused; break;
            case EditorDocument::EditResult::Refused: break;  // told; the user corrects the field
            case EditorDocument::EditResult::Written: outcome.confirmed = outcome.close = true; break;
            // Closes with confirmed still false, as nothing was written.
            case EditorDocument::EditResult::RowGone:
            case EditorDocument::EditResult::NoEdit: outcome.close = true; break;
        }
    } catch (const std::exception& e) {
        // Replaces the whole outcome, so close is false again and the dialog stays open.
        outcome = EditorOkOutcome{.exception = ExceptionText(e)};
    } catch (...) {
        outcome = EditorOkOutcome{.exception = std::string()};
    }
    return outcome;
}

std::string FieldName(const BanTable& table, int box) {
    const std::string label =
        box < std::min(table.ColumnsCount(), kEditBoxes) ? Cp1251ToUtf8(table.Column(box).Caption) : std::string();
    return label.empty() ? std::to_string(box + 1) : label;
}

// In an area 0 to 1000, size 300 at 900 starts at 700; size 1200 starts at 0.
int PlacedInside(int at, int size, int areaStart, int areaEnd) {
    // The end first, so that a dialog larger than the area keeps its start
    // (its top-left corner) visible.
    return std::max(std::min(at, areaEnd - size), areaStart);
}

}  // namespace qev
