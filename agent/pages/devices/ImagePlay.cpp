/*
 * Plays the pictures of one folder in a banner, with the dots as the control that drives it. The
 * constructor reads the folder, makes the dots from the count, and then checks the first one.
 * Checking a dot makes the button group signal, which leads to ShowNumberPicture; the previous and
 * next buttons therefore only check a neighbouring dot. m_nCurrent indexes the pictures and the
 * dots alike. With fewer than two pictures the constructor leaves the built-in banner in place,
 * with no dots and no click handling.
 */
#include "agent/pages/devices/ImagePlay.h"

#include "platform/LogCategories.h"
#include "ui_ImagePlay.h"

#include "platform/Paths.h"
#include "platform/SmallFiles.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QMovie>
#include <QPixmap>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>

namespace quill {

namespace {

constexpr int kMaxDots = 10;
constexpr int kDotSize = 10;
constexpr int kDotPitch = 18;
constexpr int kDotTop = 172;

const char kDotStyle[] =
    "QRadioButton::indicator{border:0px;width:10px;height:10px;border-radius:5px;background:rgba(255,255,255,0.38);}"
    "QRadioButton::indicator:checked{background:rgba(255,255,255,1);}";

// The file name without its folder and without its extension, as the link
// file names a picture.
QString LinkKeyOf(const QString &path)
{
    QString name = path;
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        name = name.mid(slash + 1);
    // Only the last extension is cut, so "spring.sale.gif" becomes "spring.sale". A dot in first
    // place is kept, which avoids an empty key.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name = name.left(dot);
    return name;
}

} // namespace

ImagePlay::ImagePlay(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ImagePlay)
{
    ui->setupUi(this);
    ui->ImagePlayNextBtn->hide();
    ui->ImagePlayPreViewBtn->hide();
    m_pGroup = new QButtonGroup(this);
    ui->label_scroll->setPixmap(QPixmap(QStringLiteral(":/image/Res/banner.png")));
    GetLocalPicturePath();
    CreateRadioButton(m_nCount);
    m_nCurrent = 0;
    if (m_nCount >= 2) {
        m_dots.first()->setChecked(true);
        ui->label_scroll->installEventFilter(this);
    }
}

ImagePlay::~ImagePlay()
{
    delete ui;
}

QString ImagePlay::PictureFolder()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/Picture/"));
}

// Rebuilds the picture list, the count and the links, but not the dots, which are made from the
// count in a separate step. A folder that does not exist leaves the list empty.
void ImagePlay::GetLocalPicturePath()
{
    m_pLinks.reset();
    const QString folder = PictureFolder();
    qCDebug(lcAgent) << "ImagePlay picture folder:" << folder;
    // The file names set the order of the pictures, without regard to case. Hidden files are not
    // listed.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_pictures.clear();
    m_nCount = 0;
    for (const QString &file : files) {
        // The first .ini or .txt file that reads as a small file supplies the links, and later
        // ones are passed over. None of them counts as a picture; every other file does, whatever
        // its extension.
        if (file.endsWith(QLatin1String(".ini")) || file.endsWith(QLatin1String(".txt"))) {
            QByteArray checked; // read only as a small regular file
            if (!m_pLinks && platform::readSmallFile(QDir(folder).filePath(file), checked))
                m_pLinks = std::make_unique<QSettings>(QDir(folder).filePath(file), QSettings::IniFormat);
            continue;
        }
        m_pictures << QDir(folder).filePath(file);
        ++m_nCount;
    }
}

void ImagePlay::CreateRadioButton(int count)
{
    if (count < 2)
        return;
    const int m = qMin(count, kMaxDots);
    const int width = this->width();
    // For three dots in a width of 600 this gives 300 - 16 - 8 + 4 = 280, so the dots start at
    // 280, 298 and 316.
    int left = width / 2 - 16 * (m / 2) - (m % 2 ? 8 : 0) + 4;
    for (int i = 0; i < m; ++i, left += kDotPitch) {
        auto *dot = new QRadioButton(ui->ImagePlaywidget);
        dot->setGeometry(left, kDotTop, kDotSize, kDotSize);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setStyleSheet(QLatin1String(kDotStyle));
        m_pGroup->addButton(dot, i);
        m_dots << dot;
    }
    // This has to be connected before the constructor checks the first dot, or the first picture
    // would not load.
    connect(m_pGroup, &QButtonGroup::idToggled, this, &ImagePlay::on_RadioBtnToggled);
}

void ImagePlay::ShowNumberPicture(int index)
{
    if (index < 0 || index >= m_nCount)
        return;
    m_nCurrent = index;
    const QString path = m_pictures[index];
    // The previous movie is freed at each switch, so at most one animation runs at a time.
    delete m_pMovie;
    m_pMovie = nullptr;
    if (path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".Gif"))) {
        m_pMovie = new QMovie(path, QByteArray(), this);
        ui->label_scroll->setScaledContents(true);
        ui->label_scroll->setMovie(m_pMovie);
        m_pMovie->start();
    } else {
        ui->label_scroll->setPixmap(QPixmap(path));
    }
    ui->ImagePlayPreViewBtn->setVisible(index != 0);
    // The dots stop at the tenth picture, and so does the next button.
    ui->ImagePlayNextBtn->setVisible(index < qMin(m_nCount, m_dots.size()) - 1);
}

void ImagePlay::on_RadioBtnToggled(int id, bool on)
{
    // A change of dot signals twice, once for the dot going off and once for the one coming on.
    // Only the second may load a picture.
    if (on)
        ShowNumberPicture(id);
}

void ImagePlay::on_ImagePlayNextBtn_clicked()
{
    // The index is held to both lists before the next dot is touched. Checking that dot does the
    // rest, including the update of m_nCurrent and of both buttons.
    if (m_nCurrent < m_dots.size() - 1 && m_nCurrent < m_nCount - 1)
        m_dots[m_nCurrent + 1]->setChecked(true);
    else
        ui->ImagePlayNextBtn->hide();
}

void ImagePlay::on_ImagePlayPreViewBtn_clicked()
{
    if (m_nCurrent > 0 && m_nCurrent - 1 < m_dots.size())
        m_dots[m_nCurrent - 1]->setChecked(true);
    else
        ui->ImagePlayPreViewBtn->hide();
}

void ImagePlay::OpenLink()
{
    if (m_pictures.isEmpty() || !m_pLinks)
        return;
    // A picture "spring.gif" is looked up as "spring" in the ClickLink section. Without an entry
    // the click does nothing.
    const QString name = LinkKeyOf(m_pictures.value(m_nCurrent));
    const QString value = m_pLinks->value(QStringLiteral("ClickLink/") + name).toString();
    qCDebug(lcAgent) << "ImagePlay link" << name << value;
    if (value.isEmpty())
        return;
    // The link file is the installation's, but only a web address may open
    // from a click on a picture: never a program or a local file.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Strict parsing leaves a malformed value invalid instead of repairing it. An empty host is
    // refused even when the scheme is right.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        qWarning() << "ImagePlay: the link of" << name << "is not a web address; not opened:" << value;
        return;
    }
    QDesktopServices::openUrl(url);
}

bool ImagePlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->label_scroll && event->type() == QEvent::MouseButtonPress) {
        OpenLink();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quill
