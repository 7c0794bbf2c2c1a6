// The home banner over a picture folder of the test's own.

#include "agent/pages/devices/ImagePlay.h"

#include "ui_ImagePlay.h"

#include "support/TempEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;

namespace {

// Runs the home banner against real files in a temporary picture folder and checks what it shows
// and which links it opens. Each test fills the folder first and only then builds an ImagePlay,
// which has its picture list, dots and buttons ready once constructed. Clicks go to the widgets of
// its form, and links that it opens end in UrlRecorder, which stands in for the desktop's handler
// of each scheme. Those handlers are global to the process, so the test that sets them also takes
// them back.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The smallest animated picture: a 1 x 1 GIF with two frames.
const unsigned char kTwoFrameGif[] = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
    0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0,
    0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 1, 0, 0x3B};

// An ASSERT in the helpers leaves only the helper, not the test that called it; the test goes on
// with the failure recorded.
class Banner : public ::testing::Test
{
protected:
    TempEnvironment env;
    QString folder;

    void SetUp() override
    {
        folder = ImagePlay::PictureFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // Writes PNG data whatever the name says, so "c.jpg" is a PNG inside. The name alone decides
    // its place in the order.
    void picture(const char *name)
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QDir(folder).filePath(QLatin1String(name)), "PNG"));
    }
    void file(const char *name, const QByteArray &bytes)
    {
        // Closed, and so flushed to disk, when the helper returns, before a banner reads the
        // folder.
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST_F(Banner, FewerThanTwoPicturesKeepTheBuiltInOneWithoutDotsOrButtons)
{
    // The folder is kept between the rounds: the first finds it empty, the second finds one
    // picture, which is listed but still gets no controls.
    for (int pictures = 0; pictures < 2; ++pictures) {
        if (pictures == 1)
            picture("only.png");
        ImagePlay banner;
        EXPECT_EQ(banner.pictures().size(), pictures);
        EXPECT_TRUE(banner.dots().isEmpty());
        // The banner itself is never shown, so isVisible would be false for every child; isHidden
        // tells whether the button was hidden explicitly.
        EXPECT_TRUE(banner.form()->ImagePlayNextBtn->isHidden());
        EXPECT_TRUE(banner.form()->ImagePlayPreViewBtn->isHidden());
        EXPECT_EQ(banner.movie(), nullptr);
    }
}

TEST_F(Banner, PicturesInNameOrderWithDotsButtonsAnimationAndWebLinksOnly)
{
    picture("a.png");
    file("B.gif", QByteArray(reinterpret_cast<const char *>(kTwoFrameGif), sizeof kTwoFrameGif));
    picture("c.jpg");
    // Keys are file names without their extension. Only the link of a.png has a web scheme; the
    // other two must not be opened.
    file("links.ini", "[ClickLink]\na=https://quillmere.example/a\nc=file:///etc/passwd\nB=javascript:alert(1)\n");
    // Offers another link for the same picture in a file that is not an ini, to show that it is
    // not read.
    file("more.txt", "[ClickLink]\na=https://quillmere.example/wrong\n");

    UrlRecorder urls;
    // All three schemes are caught, so a link wrongly let through would land in the recorder and
    // fail the count below instead of reaching the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &urls, "open");

    ImagePlay banner;
    QStringList names;
    for (const QString &p : banner.pictures())
        names << p.section(QLatin1Char('/'), -1);
    // Case is ignored: by character code B.gif would come first.
    EXPECT_EQ(names, (QStringList{"a.png", "B.gif", "c.jpg"}));
    ASSERT_EQ(banner.dots().size(), 3);
    QList<int> lefts;
    for (QRadioButton *dot : banner.dots())
        lefts << dot->geometry().x();
    // The row starts at 814 / 2 - 8 per dot + 4, here 407 - 24 + 4 = 387, and each further dot
    // lies 18 to the right.
    EXPECT_EQ(lefts, (QList<int>{387, 405, 423}));
    EXPECT_TRUE(banner.dots()[0]->isChecked());
    EXPECT_FALSE(banner.form()->ImagePlayNextBtn->isHidden());
    EXPECT_TRUE(banner.form()->ImagePlayPreViewBtn->isHidden());

    QTest::mouseClick(banner.form()->label_scroll, Qt::LeftButton);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://quillmere.example/a"))});

    QTest::mouseClick(banner.form()->ImagePlayNextBtn, Qt::LeftButton);
    EXPECT_EQ(banner.currentIndex(), 1);
    ASSERT_NE(banner.movie(), nullptr);
    // The label plays the banner's own movie object, and it runs without anyone starting it.
    EXPECT_EQ(banner.form()->label_scroll->movie(), banner.movie());
    EXPECT_EQ(banner.movie()->state(), QMovie::Running);
    QTest::mouseClick(banner.form()->label_scroll, Qt::LeftButton); // a script link: nothing

    QTest::mouseClick(banner.form()->ImagePlayNextBtn, Qt::LeftButton);
    EXPECT_EQ(banner.currentIndex(), 2);
    EXPECT_TRUE(banner.form()->ImagePlayNextBtn->isHidden());
    EXPECT_FALSE(banner.form()->ImagePlayPreViewBtn->isHidden());
    QTest::mouseClick(banner.form()->label_scroll, Qt::LeftButton); // a file link: nothing
    // Still only the first click's link: neither the script nor the file link was passed on.
    EXPECT_EQ(urls.opened.size(), 1);

    QTest::mouseClick(banner.form()->ImagePlayPreViewBtn, Qt::LeftButton);
    EXPECT_EQ(banner.currentIndex(), 1);

    // Given back while the recorder still exists, as the handlers point at it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
}

TEST_F(Banner, ElevenPicturesGiveTenDotsAndNextStopsAtTheTenth)
{
    // Two digits with a leading zero, p00 to p10, keep name order and number order the same.
    for (int i = 0; i < 11; ++i)
        picture(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData());
    ImagePlay banner;
    ASSERT_EQ(banner.dots().size(), 10);
    // The same formula with ten dots: 407 - 80 + 4 = 331.
    EXPECT_EQ(banner.dots()[0]->geometry().x(), 814 / 2 - 16 * 5 + 4);
    // The slot is called directly, so it must stop by itself even once its button is hidden: nine
    // calls lead from 0 to 9, and the other three change nothing.
    for (int i = 0; i < 12; ++i)
        banner.on_ImagePlayNextBtn_clicked();
    EXPECT_EQ(banner.currentIndex(), 9);
    EXPECT_TRUE(banner.form()->ImagePlayNextBtn->isHidden());
}

#include "BannerTest.moc"
