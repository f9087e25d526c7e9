// Drag and drop, the Open dialog's folder, the layout (captions that fit at
// every scale, the minimum size, the first focus, long texts in the editor)
// and the bilingual detail lines of file errors.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QUrl>

#include "ban_table.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using DropTest = EditorWindowTest;
using LayoutTest = EditorWindowTest;
using DetailTest = EditorWindowTest;

// Drops the given files on the window; whether the window took the drag.
bool Drop(EditorWindowTest& t, const QList<QUrl>& urls) {
    // The events keep only a pointer to this object; sendEvent returns after the window has
    // handled the event, so a local outlives both uses.
    QMimeData data;
    data.setUrls(urls);
    // The events go straight to the form, so the point, 20 px into the list, must be in the form's
    // coordinates.
    const QPoint at = t.form->ListView1->mapTo(t.form.get(), QPoint(20, 20));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.form.get(), &enter);
    // As in a real drag, a refused enter is followed by no drop. True therefore means only that
    // the drag was taken, not that a file was opened.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.form.get(), &drop);
    return true;
}

TEST_F(DropTest, OneDroppedFileOpensAsOpenDoesAfterItsDialog) {
    const QString first = WriteFile("qev_ban.dat", ListRecord(1, FutureMinutes()));
    const QString second = WriteFile("other_ban.log", LogLine({"n", "9", "d", "60", "ip", "r", "a"}));
    ASSERT_TRUE(Drop(*this, {QUrl::fromLocalFile(first)}));
    EXPECT_EQ(form->CurrentPath(), QFileInfo(first).absoluteFilePath());
    // The column count tells which file is loaded: 2 for the ban list, 7 for the log dropped
    // later.
    EXPECT_EQ(form->Table().ColumnsCount(), 2);

    // Unsaved changes: the save question first; Cancel keeps the file.
    struct Case {
        Answer answer;
        bool opens;
    };
    // Cancel has to come first: it leaves the first file open, while No replaces it with the
    // second.
    for (const Case c : {Case{Answer::Cancel, false}, Case{Answer::No, true}}) {
        ChangedAndBack();
        platform.answers = {c.answer};
        // The drag is taken in both cases, even when the Cancel that follows keeps the old file.
        ASSERT_TRUE(Drop(*this, {QUrl::fromLocalFile(second)}));
        EXPECT_EQ(form->CurrentPath() == QFileInfo(second).absoluteFilePath(), c.opens);
    }
    // One question for each pass of the loop; the first drop, made with nothing changed, added
    // none.
    EXPECT_EQ(platform.Texts(Shown::Kind::Question).size(), 2u);
    EXPECT_EQ(form->Table().ColumnsCount(), 7);
    EXPECT_EQ(platform.fileDialogs, 0);

    // Two files, or something that is no local file, are not taken.
    EXPECT_FALSE(Drop(*this, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    EXPECT_FALSE(Drop(*this, {QUrl(QStringLiteral("https://example.com/qev_ban.dat"))}));
    EXPECT_EQ(form->CurrentPath(), QFileInfo(second).absoluteFilePath());
}

TEST_F(DropTest, OpenDialogStartsInTheCurrentFilesFolder) {
    // The empty optional gives the dialog no file, so the click opens nothing and just records the
    // starting folder.
    platform.files.push_back(std::nullopt);
    Click("BitBtn1");
    EXPECT_EQ(platform.lastFolder, "");
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    OpenViaButton(WriteFile("sub/qev_ban.dat", ListRecord(1, FutureMinutes())));
    platform.files.push_back(std::nullopt);
    Click("BitBtn1");
    EXPECT_EQ(platform.lastFolder, QFileInfo(Path("sub")).absoluteFilePath());
}

// Measured as the style draws a button: its caption and glyph between the
// edges of its contents.
void ExpectCaptionsFit(QWidget* parent) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // An icon takes its own width plus 4 px beside the caption, so a 16 px icon needs 20 px.
        const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int caption = button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LE(caption + glyph, contents.width()) << "button " << button->width() << " px";
        // Keeps a caption from passing by means of a tiny font. pixelSize() is -1 for a font set
        // in points, so the font must also be set in pixels.
        EXPECT_GE(button->font().pixelSize(), 8);
    }
}

// At the scale the test runs at (1, or QT_SCALE_FACTOR when run by the test below).
TEST_F(LayoutTest, CaptionsFitTheirButtons) {
    ExpectCaptionsFit(Child<QFrame>("Panel1"));
    ExpectCaptionsFit(&form->Form2());
}

TEST_F(LayoutTest, CaptionsFitAtEveryScale) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "runs the scales itself";
    // Qt reads the scale factor when the application starts, so each scale needs a process of its
    // own.
    for (const char* scale : {"1", "1.25", "1.5", "2"}) {
        SCOPED_TRACE(scale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LayoutTest.CaptionsFitTheirButtons")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A filter that matches no test also exits with 0; this line proves that the one test
        // really ran.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST_F(LayoutTest, PanelButtonsStayVisibleAtTheSmallestSize) {
    // A widget cannot be resized below its minimum size, so asking for too little yields the
    // smallest window allowed.
    form->resize(200, 100);
    // Lets pending layout events run before the geometry is read.
    QTest::qWait(1);
    auto* panel = Child<QFrame>("Panel1");
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        EXPECT_TRUE(panel->rect().contains(button->geometry())) << button->objectName().toStdString();
    EXPECT_GE(form->ListView1->height(), 4 * form->ListView1->RowHeight());
}

TEST_F(LayoutTest, FocusStartsOnOpen) {
    // The form's focusWidget() is known even when the window is not active, so the check does not
    // depend on the desktop's focus.
    EXPECT_EQ(form->focusWidget(), Child<QPushButton>("BitBtn1"));
}

TEST_F(LayoutTest, EditorShowsTheBeginningOfLongTexts) {
    const std::string longText(300, 'x');
    OpenLog({{"begin" + longText, "1", "d", "60", "ip", "reason " + longText, "adm"}});
    form->Document().Select(0);
    // The dialog's boxes last held the end of another text.
    form->Form2().Edit6->setText("old");
    // Filled while the editor is open. If the editor never showed, the vector would stay empty and
    // the comparison below would fail too.
    std::vector<int> positions;
    WhenEditorShows([&](TForm2& d) {
        for (QLineEdit* edit : {d.Edit1, d.Edit2, d.Edit6}) positions.push_back(edit->cursorPosition());
    });
    form->N1->trigger();
    // setText leaves the cursor at the end, which would be 305 for the first box ("begin" plus 300
    // letters); 0 shows that it was moved back.
    EXPECT_EQ(positions, std::vector<int>({0, 0, 0}));
}

// The detail lines our file errors add: Russian first, then English.
TEST_F(DetailTest, FileErrorsNameTheirDetailInBothLanguages) {
    OpenList({{1, FutureMinutes()}});
    // Indexes here count from 0, the message's from 1: cell (0, 0) is reported as row 1, column 1.
    EditCell(0, 0, "no number");
    Click("BitBtn2");
    const QString native = QDir::toNativeSeparators(form->CurrentPath());
    ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
    EXPECT_EQ(platform.Texts(Shown::Kind::Message)[0], "НЕ могу сохранить\r\nCant Save\r\n" + native +
                                                           ": строка 1, столбец 1: в qev_id нет числа\r\n" + native +
                                                           ": row 1, column 1: the qev_id holds no number");

    // Without this the failed save's message would still be in the list that is compared as a
    // whole below.
    platform.shown.clear();
    // The failed save leaves the edit unsaved, so opening another file asks about it first.
    DropChangesAtNextQuestion();
    OpenViaButton(Path("missing_ban.log"));
    const QString missing = QDir::toNativeSeparators(Path("missing_ban.log"));
    EXPECT_EQ(platform.Texts(Shown::Kind::Message),
              std::vector<QString>({"НЕ могу открыть\r\nCant Open\r\n" + missing + ": Нет такого файла или папки\r\n" +
                                    missing + ": No such file or directory"}));
}

}  // namespace
}  // namespace qev::test
