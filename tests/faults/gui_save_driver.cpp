// Opens FILE in the real main window on the offscreen platform, changes one
// cell (when it has a row), presses Save and prints every message the window
// showed. Exit status:
// 0 saved without a message, 1 a message was shown, 3 the file did not open.
#include <QApplication>

#include <cstdio>

#include "Unit1.h"
#include "platform/platform.h"

namespace {

class PrintingPlatform : public qev::Platform {
public:
    int messages = 0;
    // Every question is printed (not counted as a message) and answered No.
    qev::Answer MessageBox(QWidget*, const QString& text, const QString&, qev::QuestionButtons) override {
        std::printf("question: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return qev::Answer::Cancel;
    }
    void ShowMessage(QWidget*, const QString& text) override { Print(text); }
    void ShowException(QWidget*, const QString& text) override { Print(text); }
    std::optional<QString> OpenFileName(QWidget*, const QString&) override { return std::nullopt; }
    QPoint CursorPos() override { return {}; }

private:
    void Print(const QString& text) {
        ++messages;
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    PrintingPlatform platform;
    qev::TForm1 form(platform);
    if (!form.OpenFile(QString::fromLocal8Bit(argv[1]))) return 3;
    if (form.Table().ItemsCount() > 0) {
        // The first row's caption becomes "7", as the editor dialog's OK writes it.
        qev::EditorDocument& document = form.Document();
        qev::EditBoxes boxes;
        const qev::BanRow& row = document.Table().Item(0);
        boxes[0] = "7";
        for (int j = 0; j < row.SubItemsCount() && j + 1 < qev::kEditBoxes; ++j)
            boxes[static_cast<std::size_t>(j + 1)] = std::string(row.SubItemsGet(j));
        document.EditorOpened(0);
        document.EditOk(boxes);
    }
    form.BitBtn2Click();
    return platform.messages == 0 ? 0 : 1;
}
