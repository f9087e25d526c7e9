// Entry point: the main window with its hidden editor dialog, then the event
// loop until the main window closes. One optional argument names a ban file
// to open at once.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "Unit1.h"
#include "platform/exception_text.h"
#include "platform/platform.h"
#ifdef QEV_SCREENSHOT_HOOK
#include "screenshot.h"
#endif

int main(int argc, char* argv[]) {
    // The application outlives the handlers below, which need it to show
    // an exception.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qev-ban-editor"));
    qev::QtPlatform platform;
    try {
        qev::TForm1 form(platform);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = form.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            form.move(frame.topLeft());
        }
        form.show();

        const QStringList args = QApplication::arguments();
        if (args.size() > 1) {
            const QString path = args.at(1);
            QTimer::singleShot(0, &form, [&form, path] { form.OpenGivenFile(path); });
        }
#ifdef QEV_SCREENSHOT_HOOK
        qev::ScheduleScreenshotIfAsked(form);
#endif
        return app.exec();
    } catch (const std::exception& e) {
        platform.ShowException(nullptr, qev::ExceptionText(e));
    } catch (...) {
        platform.ShowException(nullptr, QString());
    }
    return 0;
}
