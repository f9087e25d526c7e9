/*
 * Takes the pictures from timers on the event loop and reports through the exit code: 0 if the
 * last picture was saved, 1 if a save failed. The first timer grabs the window alone, then either
 * exits or hands over to ShootExpired, which waits on a second timer. The window is the context of
 * both timers, so neither fires after it is destroyed.
 */
#include "screenshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <cstdio>

namespace qev {
namespace {

// Shows the tooltip of the first ended row's ban time cell (the list's
// muted rows carry a foreground colour) and saves the screen around the
// window, tooltip included.
void ShootExpired(QWidget& window, const QString& out) {
    auto* list = window.findChild<QTableView*>(QStringLiteral("ListView1"));
    QAbstractItemModel* model = list ? list->model() : nullptr;
    QModelIndex cell;
    // A muted row without a tooltip is passed over and the search goes on.
    for (int row = 0; model && row < model->rowCount() && !cell.isValid(); ++row)
        if (model->data(model->index(row, 0), Qt::ForegroundRole).isValid())
            for (int column = 0; column < model->columnCount() && !cell.isValid(); ++column)
                if (model->data(model->index(row, column), Qt::ToolTipRole).isValid()) cell = model->index(row, column);
    if (cell.isValid()) {
        const QPoint at = list->viewport()->mapToGlobal(list->visualRect(cell).center());
        QToolTip::showText(at, model->data(cell, Qt::ToolTipRole).toString(), list->viewport());
    }
    // The wait gives the tooltip time to be painted. It runs even when no cell was found, so the
    // program still exits.
    QTimer::singleShot(700, &window, [&window, out] {
        QScreen* screen = window.screen();
        const QRect area = window.frameGeometry().adjusted(0, 0, 200, 40);
        const bool saved = screen && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(out);
        QApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace

void ScheduleScreenshotIfAsked(QWidget& window) {
    const QString out = qEnvironmentVariable("QEV_SCREENSHOT");
    if (out.isEmpty()) return;
    const QString expiredOut = qEnvironmentVariable("QEV_SCREENSHOT_EXPIRED");
    // A value that is set but not a number reads as 0, so the picture is taken almost at once.
    const int delayMs = qEnvironmentVariableIsSet("QEV_SCREENSHOT_DELAY_MS")
                            ? qEnvironmentVariableIntValue("QEV_SCREENSHOT_DELAY_MS")
                            : 1500;
    QTimer::singleShot(delayMs, &window, [&window, out, expiredOut] {
        const bool saved = window.grab().save(out, "PNG");
        std::printf("window: %s\n", window.windowTitle().toUtf8().constData());
        std::fflush(stdout);
        if (!saved || expiredOut.isEmpty()) {
            QApplication::exit(saved ? 0 : 1);
            return;
        }
        ShootExpired(window, expiredOut);
    });
}

}  // namespace qev
