/*
 * Saves a picture of the window as PNG and ends the program, when an environment variable names
 * the output path.
 */
#include "screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace qev {

void ScheduleScreenshotIfAsked(QWidget& window) {
    const QString out = qEnvironmentVariable("QEV_SCREENSHOT");
    if (out.isEmpty()) return;
    const int delayMs = qEnvironmentVariableIsSet("QEV_SCREENSHOT_DELAY_MS")
                            ? qEnvironmentVariableIntValue("QEV_SCREENSHOT_DELAY_MS")
                            : 1500;
    // With the window as context, Qt drops the timer if the window is destroyed first, so the
    // captured reference stays valid.
    QTimer::singleShot(delayMs, &window, [&window, out] {
        const bool saved = window.grab().save(out, "PNG");
        std::printf("window: %s\n", window.windowTitle().toUtf8().constData());
        std::fflush(stdout);
        QApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace qev
