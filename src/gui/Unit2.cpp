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
#include "platform/cell_text.h"
#include "platform/platform.h"
#include "window_layout.h"

namespace qev {
namespace {

QRect Rect(const look::PixelRect& place) {
    return QRect(place.left, place.top, place.width, place.height);
}

QPushButton* MakeDialogButton(QWidget* parent, const look::DialogButton& look) {
    auto* button = new QPushButton(QString::fromUtf8(look.caption), parent);
    button->setObjectName(QLatin1String(look.name));
    button->setGeometry(Rect(look.place));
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
    setFixedSize(look::kDialogWidth, look::kDialogHeight);
    setModal(true);

    // The tab order goes OK, Cancel, then the boxes from the top.
    BitBtn1 = MakeDialogButton(this, look::kDialogOk);
    BitBtn2 = MakeDialogButton(this, look::kDialogCancel);
    for (int k = 0; k < kEditBoxes; ++k) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
        label->setGeometry(Rect(look::DialogLabel(k)));
        label->setTextFormat(Qt::PlainText);
        labels_[static_cast<std::size_t>(k)] = label;

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(k + 1));
        edit->setGeometry(Rect(look::DialogEdit(k)));
        // A cell is never cut: the box takes as much as a cell holds.
        edit->setMaxLength(look::kEditBoxLimit);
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
        // A box that does not belong to the row shows nothing of another.
        edits_[k]->setEnabled(static_cast<int>(k) < fields.boxes);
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
    const EditorOkOutcome outcome = EditorOk(
        document_, [this](int k) { return CellBytes(edits_[static_cast<std::size_t>(k)]->text()); },
        [this](int k) { return edits_[static_cast<std::size_t>(k)]->isEnabled(); });
    if (outcome.exception) platform_.ShowException(this, QString::fromStdString(*outcome.exception));
    if (outcome.focusBox >= 0) edits_[static_cast<std::size_t>(outcome.focusBox)]->setFocus();
    if (outcome.confirmed) EditPending = 0;
    if (outcome.close) close();
}

void TForm2::BitBtn2Click() {  // Cancel
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

}  // namespace qev
