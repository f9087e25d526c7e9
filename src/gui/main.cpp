// Entry point: the main window with its hidden editor dialog, then the event
// loop until the main window closes. One optional argument names a ban file
// to open at once; --help and --version answer without a window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "Unit1.h"
#include "exception_text.h"
#include "platform/platform.h"
#ifdef QEV_SCREENSHOT_HOOK
#include "screenshot.h"
#endif

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace {

// --help or --version: the answer on standard output, before any window or
// display exists. Any other argument stays the file to open (./--help opens
// a file of that name). Returns whether it answered.
bool AnsweredHelpOrVersion(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Edit the ban files of the QEV anti-cheat as a table: the ban list qev_ban.dat\n"
                       "or the ban log qev_ban.log. A path whose last character is t or T is a ban\n"
                       "list, any other a ban log. See also qevban(1) for scripts."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The ban file to open at start."),
                                 QStringLiteral("[FILE]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    (void)parser.parse(args);  // an unknown option is a file name, as before
    const bool wantsHelp = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (!wantsHelp && !parser.isSet(version)) return false;
    // The help names the program as it was called; no GUI is needed for that.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qev-ban-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QEV_VERSION));
    const QString text =
        wantsHelp ? parser.helpText() : QStringLiteral("qev-ban-editor %1\n").arg(QStringLiteral(QEV_VERSION));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AnsweredHelpOrVersion(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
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
        platform.ShowException(nullptr, QString::fromStdString(qev::ExceptionText(e)));
    } catch (...) {
        platform.ShowException(nullptr, QString());
    }
    return 0;
}
