// The editor dialog: one row of the table, its caption and first six
// sub-items, each in an edit box under the caption of its column. One hidden
// instance serves every edit; the main window fills it and shows it modally.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qev {

class EditorDocument;
class Platform;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    TForm2(EditorDocument& document, Platform& platform, QWidget* parent = nullptr);
    ~TForm2() override;

    QPushButton* BitBtn1;  // OK button
    QPushButton* BitBtn2;  // Cancel button
    QLineEdit* Edit1;      // the row's caption
    QLineEdit* Edit2;      // sub-items 0 .. 5
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLabel* Label1;  // captions of columns 0 .. 6
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

    // 1 from the moment the dialog shows until OK; Add new reads it to learn
    // whether the user confirmed.
    int EditPending = 0;

    // Fills the dialog from the table's row: labels from the column
    // captions, edit boxes from the cells; boxes past the row's own
    // sub-items are empty and disabled. OK writes
    // the boxes into the row the document's editor was opened on.
    void FillFromRow(int row);
    // Puts the top-left corner of the frame at pos, moved as little as
    // needed to lie inside the available area of the screen under pos.
    void MoveToCursor(QPoint pos);

    void FormShow();
    void BitBtn1Click();  // OK: writes the edit boxes into the row of the last fill
    void BitBtn2Click();  // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    EditorDocument& document_;
    Platform& platform_;
    std::array<QLineEdit*, 7> edits_{};
    std::array<QLabel*, 7> labels_{};
};

}  // namespace qev
