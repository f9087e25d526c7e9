#include "Unit2.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "Unit1.h"
#include "editor_dialog.h"
#include "editor_document.h"
#include "editor_texts.h"
#include "exception_text.h"
#include "platform/cell_text.h"
#include "platform/platform.h"

namespace qev {
namespace {

QPushButton* MakeDialogButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Only the default button answers Enter (set below).
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TForm2::TForm2(EditorDocument& document, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      document_(document),
      platform_(platform) {
    setObjectName(QStringLiteral("Form2"));
    setFont(WindowFont(font()));
    setWindowTitle(QString::fromUtf8(kEditorCaption));
    setFixedSize(231, 319);
    setModal(true);

    // Label k at top 40 (k - 1), its edit box 16 pixels below it; the tab
    // order goes OK, Cancel, then the boxes from the top.
    BitBtn1 = MakeDialogButton(this, "BitBtn1", QStringLiteral("OK"), QRect(8, 288, 105, 25));
    BitBtn2 = MakeDialogButton(this, "BitBtn2", QString::fromUtf8(kCancelCaption), QRect(120, 288, 105, 25));
    for (int k = 0; k < kEditBoxes; ++k) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
        label->setGeometry(16, 40 * k, 200, 16);
        label->setTextFormat(Qt::PlainText);
        labels_[static_cast<std::size_t>(k)] = label;

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(k + 1));
        edit->setGeometry(12, 16 + 40 * k, 200, 21);
        edits_[static_cast<std::size_t>(k)] = edit;
    }
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    QWidget::setTabOrder(BitBtn2, edits_[0]);
    for (std::size_t k = 0; k + 1 < edits_.size(); ++k) QWidget::setTabOrder(edits_[k], edits_[k + 1]);

    Edit1 = edits_[0], Edit2 = edits_[1], Edit3 = edits_[2], Edit4 = edits_[3];
    Edit5 = edits_[4], Edit6 = edits_[5], Edit7 = edits_[6];
    Label1 = labels_[0], Label2 = labels_[1], Label3 = labels_[2], Label4 = labels_[3];
    Label5 = labels_[4], Label6 = labels_[5], Label7 = labels_[6];

    // Enter in an edit box is OK; Esc is Cancel (QDialog's reject closes).
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

TForm2::~TForm2() = default;

void TForm2::FillFromRow(int row) {
    const EditorFields fields = EditorFieldsOf(document_.Table(), row);
    for (std::size_t k = 0; k < edits_.size(); ++k) {
        labels_[k]->setText(CellText(fields.labels[k]));
        const bool own = static_cast<int>(k) < fields.boxes;
        edits_[k]->setEnabled(own);
        if (!own) continue;
        edits_[k]->setText(CellText(fields.texts[k]));
        // A text longer than its box shows from its beginning.
        edits_[k]->setCursorPosition(0);
    }
}

void TForm2::MoveToCursor(QPoint pos) {
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize frame = frameGeometry().size();
    QPoint topLeft = pos;
    if (screen) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(PlacedInside(pos.x(), frame.width(), area.left(), area.right() + 1));
        topLeft.setY(PlacedInside(pos.y(), frame.height(), area.top(), area.bottom() + 1));
    }
    move(topLeft);
}

void TForm2::FormShow() {  // the editor is shown
    EditPending = 1;
}

void TForm2::BitBtn1Click() {  // OK
    // Runs inside the dialog's own event loop: nothing may escape into it.
    try {
        WriteBack();
    } catch (const std::exception& e) {
        platform_.ShowException(this, QString::fromStdString(ExceptionText(e)));
    }
}

void TForm2::WriteBack() {
    // Only the enabled boxes belong to the row.
    TypedBoxes typed;
    for (std::size_t k = 0; k < edits_.size(); ++k)
        typed[k] = k > 0 && !edits_[k]->isEnabled() ? std::string() : CellBytes(edits_[k]->text());
    int refused = 0;
    switch (document_.EditOk(typed, refused)) {
        case EditorDocument::EditResult::NotInCodePage: edits_[static_cast<std::size_t>(refused)]->setFocus(); return;
        case EditorDocument::EditResult::Refused: return;  // told; the user corrects the field
        case EditorDocument::EditResult::Written: EditPending = 0; break;
        default: break;
    }
    close();
}

void TForm2::BitBtn2Click() {  // Cancel
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

}  // namespace qev
