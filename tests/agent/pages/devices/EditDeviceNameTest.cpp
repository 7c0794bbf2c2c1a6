// The rename dialog on its own: what it keeps of typed, pasted and loaded
// texts, and how it closes.

#include "agent/pages/devices/EditDeviceName.h"
#include "tests/agent/widgets/WidgetFixture.h"
#include "ui_EditDeviceName.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace quill {
namespace {

// Drives the dialog through its own form: widgets are reached by the pointer from form(), and the
// kept texts come back through GetControllerName and GetNotesText. Each test of the fixture gets a
// new dialog, built after the language file because members are constructed in declaration order.
// Within a test the same dialog may be loaded or run several times, so later steps start from what
// earlier ones left. The look test stands outside the fixture and undoes the application-wide
// style it sets.
class RenameDialogTest : public ::testing::Test
{
protected:
    test::LanguageFile language{test::englishIni()};
    EditDeviceName dialog{nullptr};
    Ui::EditDeviceName *ui = dialog.form();
};

TEST_F(RenameDialogTest, PastedTextsAreCutToTheirRoom)
{
    dialog.show();
    QApplication::clipboard()->setText(QString(100, QLatin1Char('n')));
    ui->edit_app_lineEdit_display->setFocus();
    ui->edit_app_lineEdit_display->paste();
    EXPECT_EQ(dialog.GetControllerName(), QString(40, QLatin1Char('n')));

    auto *formatted = new QMimeData;
    formatted->setHtml(QStringLiteral("<b>") + QString(70, QLatin1Char('b')) + QStringLiteral("</b><i>") +
                       QString(30, QLatin1Char('i')) + QStringLiteral("</i>"));
    // The same 100 letters are offered as markup and as plain text. The cut at 60 falls within the
    // 70 b's, so no i may remain whichever form the box reads.
    formatted->setText(QString(70, QLatin1Char('b')) + QString(30, QLatin1Char('i')));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(formatted);
    ui->edit_app_textEdit_notes->paste();
    EXPECT_EQ(dialog.GetNotesText(), QString(60, QLatin1Char('b')));
    // The letters alone would not reveal kept formatting, so the box's HTML is searched for the
    // bold weight.
    EXPECT_FALSE(ui->edit_app_textEdit_notes->toHtml().contains(QStringLiteral("font-weight:600")));
}

TEST_F(RenameDialogTest, LoadedTextsStayAsWrittenAndLongNamesAreCut)
{
    const QString stored = QString(45, QChar(0x4E2D));
    // At 32 characters this is under the limit of 60 and must come back unchanged; read as HTML,
    // it would lose its tags.
    const QString notes = QStringLiteral("<b>bold?</b> & <a href='x'>y</a>");
    dialog.LoadName(stored, notes);
    EXPECT_EQ(dialog.GetControllerName(), stored.left(40));
    EXPECT_EQ(ui->edit_app_label_name_text->text(), stored) << "the stored name shows whole";
    EXPECT_EQ(dialog.GetNotesText(), notes);
    EXPECT_EQ(ui->edit_app_label_name_text->x(), ui->edit_app_label_name->x() + ui->edit_app_label_name->width() + 10);

    // A cut never splits a surrogate pair.
    const QString emoji = QString(39, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F58A") + QStringLiteral("z");
    // The pen sign takes two UTF-16 units, at indexes 39 and 40. A plain cut at 40 would keep only
    // its first half, so the name ends after the 39 letters.
    dialog.LoadName(emoji, QString());
    EXPECT_EQ(dialog.GetControllerName(), QString(39, QLatin1Char('a')));
}

TEST_F(RenameDialogTest, OkNeedsANameCancelAndEscapeReject)
{
    dialog.LoadName(QString(), QString());
    int result = test::execWhile(dialog, [this] {
        // Focus starts on Cancel, so finding it in the name field afterwards proves that the
        // refused OK moved it there.
        ui->edit_app_pushButton_cancel->setFocus();
        QTest::mouseClick(ui->edit_app_pushButton_ok, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), ui->edit_app_lineEdit_display);
        // A single blank already counts as a name and is returned untrimmed.
        QTest::keyClicks(ui->edit_app_lineEdit_display, QStringLiteral(" "));
        QTest::mouseClick(ui->edit_app_pushButton_ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.GetControllerName(), QStringLiteral(" "));

    result = test::execClicking(dialog, QStringLiteral("edit_app_pushButton_cancel"));
    EXPECT_EQ(result, QDialog::Rejected);
    result = test::execWhile(dialog, [this] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(result, QDialog::Rejected);
}

// The note is written in its box, reached by Tab from the name and by a
// click; what is typed there, blanks included, goes into the note and
// presses no button. Tab goes on to OK.
TEST_F(RenameDialogTest, TheNotesBoxTakesTextByTabAndByClick)
{
    dialog.LoadName(QStringLiteral("Studio"), QString());
    QTextEdit *notes = ui->edit_app_textEdit_notes;
    const int result = test::execWhile(dialog, [&] {
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the keys below go to whatever it returns.
        QApplication::setActiveWindow(&dialog);
        ui->edit_app_lineEdit_display->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), notes);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("left desk"));
        ASSERT_TRUE(dialog.isVisible()) << "a blank pressed a button";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), ui->edit_app_pushButton_ok);

        // A text edit takes its mouse events on the viewport. The click lands in the corner past
        // the written text, which puts the cursor at its end, so the next words are appended.
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, Qt::NoModifier, notes->viewport()->rect().bottomRight() - QPoint(2, 2));
        ASSERT_EQ(QApplication::focusWidget(), notes);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", by the lamp"));
        ASSERT_TRUE(dialog.isVisible());
        QTest::mouseClick(ui->edit_app_pushButton_ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.GetNotesText(), QStringLiteral("left desk, by the lamp"));
    EXPECT_EQ(dialog.GetControllerName(), QStringLiteral("Studio"));
}

// In the agent's look the title reads white on the dark strip, which spans
// the panel.
TEST(RenameDialogLook, TheTitleShowsOnItsStrip)
{
    test::LanguageFile language{test::englishIni()};
    test::useAgentLook();
    {
        EditDeviceName dialog{nullptr};
        Ui::EditDeviceName *ui = dialog.form();
        dialog.show();
        QWidget *strip = ui->EditAppTitleWidget;
        QLabel *title = ui->edit_app_label_title;
        EXPECT_EQ(strip->width(), ui->EditAppMainWidget->width());
        EXPECT_TRUE(strip->rect().contains(title->geometry()));
        // Lays the title out with its own font and alignment; a rectangle reaching beyond the
        // contents would mean clipped letters.
        const QRect ink = QFontMetrics(title->font()).boundingRect(title->contentsRect(), int(title->alignment()),
                                                                  title->text());
        EXPECT_TRUE(title->contentsRect().contains(ink));

        const QImage picture = strip->grab().toImage();
        int light = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                light += qGray(picture.pixel(x, y)) > 200 ? 1 : 0;
        EXPECT_GT(light, 100) << "the title's letters are light";
        // Five pixels from the right edge at half height, the sample is meant to hit the strip's
        // background and not a letter.
        EXPECT_LT(qGray(picture.pixel(picture.width() - 5, picture.height() / 2)), 80) << "on a dark strip";
    }
    // The style sheet belongs to the whole application and would carry over into later tests. The
    // dialog is already destroyed here, and failed EXPECTs do not skip this line.
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace quill
