// The thin layer between the commands and the desktop: question boxes,
// plain messages, the exception box, the file-open dialog and the mouse
// cursor. Commands reach the user only through it, so tests can answer the
// questions themselves; the program uses QtPlatform.
#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "editor_texts.h"

class QWidget;

namespace qev {

// The caption of every box and the main window's title.
inline QString ApplicationTitle() {
    return QString::fromUtf8(kApplicationTitle);
}

class Platform {
public:
    virtual ~Platform() = default;

    // A modal question with the given buttons, no icon, the first button the
    // default unless the buttons say otherwise. Texts keep their "\r\n" line
    // breaks.
    virtual Answer MessageBox(QWidget* owner, const QString& text, const QString& caption, QuestionButtons buttons) = 0;
    // A modal message with an OK button and the application title as caption.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // Like ShowMessage, with an error icon.
    virtual void ShowException(QWidget* owner, const QString& message) = 0;
    // The open dialog: only existing files; nothing when the user cancels.
    virtual std::optional<QString> OpenFileName(QWidget* owner, const QString& filter) = 0;
    // The open dialog starting in folder (empty: wherever the dialog likes).
    // Layers that know no folder show their plain dialog.
    virtual std::optional<QString> OpenFileNameIn(QWidget* owner, const QString& filter, const QString& folder) {
        (void)folder;
        return OpenFileName(owner, filter);
    }
    // The mouse cursor in screen coordinates.
    virtual QPoint CursorPos() = 0;
};

// The program's answers: Qt's message boxes and file dialog.
class QtPlatform : public Platform {
public:
    Answer MessageBox(QWidget* owner, const QString& text, const QString& caption, QuestionButtons buttons) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ShowException(QWidget* owner, const QString& message) override;
    std::optional<QString> OpenFileName(QWidget* owner, const QString& filter) override;
    std::optional<QString> OpenFileNameIn(QWidget* owner, const QString& filter, const QString& folder) override;
    QPoint CursorPos() override;
};

}  // namespace qev
