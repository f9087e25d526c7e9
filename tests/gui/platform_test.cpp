// The window's edge: cells between Windows-1251 bytes and Unicode, and the
// save sink over QSaveFile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/cell_text.h"
#include "platform/platform.h"
#include "string_list_error.h"

namespace qev::test {
namespace {

// The wait cursor as the window shows it around long work, for as long as
// one lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

TEST(CellTextTest, EveryByteRoundTripsAndForeignCharactersFail) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString text = CellText(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(CellBytes(text), all);
    EXPECT_EQ(CellText("\xC0\xB8"), "Аё");
    EXPECT_FALSE(CellBytes(QStringLiteral("aΩ")).has_value());
    EXPECT_FALSE(CellBytes(QStringLiteral("😀")).has_value());
}

// Return answers a question with its default button: No where Yes would lose
// something. In the middle of a busy command the box shows the arrow.
TEST(QtPlatformTest, ReturnPressesTheDefaultAndTheBoxShowsTheArrow) {
    struct Case {
        QuestionButtons buttons;
        Answer onReturn;
    };
    const Case cases[] = {
        {QuestionButtons::YesNoCancel, Answer::Yes},
        {QuestionButtons::YesNo, Answer::Yes},
        {QuestionButtons::OkCancel, Answer::Ok},
        {QuestionButtons::YesNoDefaultNo, Answer::No},
    };
    QtPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        const WaitCursor busy;
        Qt::CursorShape shown = Qt::BlankCursor;
        QTimer::singleShot(0, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = QGuiApplication::overrideCursor()->shape();
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(platform.MessageBox(nullptr, QStringLiteral("?"), QStringLiteral("t"), c.buttons), c.onReturn);
        EXPECT_EQ(shown, Qt::ArrowCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qev::test
