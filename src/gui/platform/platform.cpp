/*
 * Shows modal boxes and the file dialog through Qt and turns the outcome into the program's own
 * Answer or an optional path. Message boxes get their line breaks from ForDisplay and are shown
 * under an ArrowWhileAsking, which lives until the box has closed. ShowMessage and ShowException
 * differ in their icon and share ShowBox, while MessageBox sets up its own buttons.
 */
#include "platform.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace qev {
namespace {

// Qt breaks lines at "\n" alone; a lone "\r" would show as a box.
QString ForDisplay(QString text) {
    // Replaces the pair as a unit, so a text that already uses a bare "\n" passes through
    // unchanged.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A box shown in the middle of a busy command shows the arrow, not the
// busy cursor: it waits for the user.
class ArrowWhileAsking {
public:
    // Remembers whether a busy cursor was set at this moment, since the destructor may take back
    // only what was pushed here.
    ArrowWhileAsking() : busy_(QGuiApplication::overrideCursor() != nullptr) {
        // Qt keeps override cursors on a stack: the arrow goes on top, and restoring it brings the
        // busy cursor back.
        if (busy_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (busy_) QGuiApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool busy_;
};

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle(), ForDisplay(text), QMessageBox::Ok, owner);
    // Under Qt's default AutoText, a message that looks like HTML would be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    const ArrowWhileAsking arrow;
    box.exec();
}

}  // namespace

Answer QtPlatform::MessageBox(QWidget* owner, const QString& text, const QString& caption, QuestionButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, caption, ForDisplay(text), QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
        case QuestionButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case QuestionButtons::YesNo:
        // Both kinds show the same buttons and differ only in the default, the one that Enter
        // presses.
        case QuestionButtons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(buttons == QuestionButtons::YesNo ? QMessageBox::Yes : QMessageBox::No);
            // Escape and the window's close button count as this button, so a question without
            // Cancel ends in No when dismissed.
            box.setEscapeButton(QMessageBox::No);
            break;
        case QuestionButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    const ArrowWhileAsking arrow;
    switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Ok: return Answer::Ok;
        // Cancel is the one button left of those set above.
        default: return Answer::Cancel;
    }
}

void QtPlatform::ShowMessage(QWidget* owner, const QString& text) {
    ShowBox(owner, QMessageBox::NoIcon, text);
}

void QtPlatform::ShowException(QWidget* owner, const QString& message) {
    ShowBox(owner, QMessageBox::Critical, message);
}

// An empty folder leaves the starting place to the dialog.
std::optional<QString> QtPlatform::OpenFileName(QWidget* owner, const QString& filter) {
    return OpenFileNameIn(owner, filter, QString());
}

std::optional<QString> QtPlatform::OpenFileNameIn(QWidget* owner, const QString& filter, const QString& folder) {
    // Each filter shows its description only: "qev_ban.dat; qev_ban.log".
    const QString path =
        QFileDialog::getOpenFileName(owner, QString(), folder, filter, nullptr, QFileDialog::HideNameFilterDetails);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QPoint QtPlatform::CursorPos() {
    return QCursor::pos();
}

}  // namespace qev
