// The wizard's keyboard-layout page: the layout picker, the layout's
// picture and the arrows through a layout's picture series.

#include "guide/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "guide/KeyComBox.h"

#include <QDebug>

namespace quill::guide {

void MainWindow::InitKeyBoardPage()
{
    // The order is fixed by the index that the picker delivers and that LayoutLanguage translates;
    // moving an entry here would pair a picture with another layout's files.
    m_KeyBoardPictures = QStringLiteral("English.png,chinese_zh.png,chinese_zhs.png,French.png,German.png,Italian.png,"
                                        "Japanese.png,korean.png,polish.png,Russian.png,Spanish.png")
                             .split(QLatin1Char(','));
    m_FrenchPictures = QStringLiteral("French.png,English.png,German.png").split(QLatin1Char(','));
    m_GermanPictures = QStringLiteral("German.png,English.png,French.png").split(QLatin1Char(','));
    m_PolishPictures = QStringLiteral("polish.png,German.png").split(QLatin1Char(','));
    m_iKeyBoardIndex = 0;
    // Called directly so that the index, picture, series and arrows agree before the picker sends
    // anything.
    on_comboBox_key_currentIndexChanged(0);
    ui->pre_pushButton->hide();
    connect(ui->KeyComWidget, &keycombox::KeyComBoxChange, this, &MainWindow::onKeyComBoxChange, Qt::DirectConnection);
    ui->KeyComWidget->LoadRTContext(0, 0, QStringLiteral("English"));
}

// The picture is stretched to the label without keeping its proportions, and its name is kept as a
// property, since the label's pixmap does not tell which file it came from.
void MainWindow::ShowLayoutPicture(const QString &name)
{
    const QPixmap picture(QStringLiteral(":/image/Res/") + name);
    ui->imagelabel->setPixmap(picture.scaled(ui->imagelabel->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ui->imagelabel->setProperty("picture", name);
}

// Returns a pointer into the caller's lists, or null for series 0, the layouts with a single
// picture.
static const QStringList *seriesOf(int series, const QStringList &french, const QStringList &german,
                                   const QStringList &polish)
{
    switch (series) {
    case 1:
        return &french;
    case 2:
        return &german;
    case 3:
        return &polish;
    default:
        return nullptr;
    }
}

// Each series begins with the layout's own picture, so picture index 0 matches what is shown here:
// layout 3 shows French.png, which is also entry 0 of series 1.
void MainWindow::on_comboBox_key_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_KeyBoardPictures.size())
        return;
    m_iKeyBoardIndex = index;
    m_iPictureSeries = index == 3 ? 1 : index == 4 ? 2 : index == 8 ? 3 : 0;
    ShowLayoutPicture(m_KeyBoardPictures.at(index));
    m_iPictureIndex = 0;
    ui->pre_pushButton->hide();
    ui->next_pushButton->setVisible(m_iPictureSeries != 0);
}

void MainWindow::onKeyComBoxChange(short group, short id, QString text)
{
    qCDebug(lcGuide) << "id:" << group << id << text;
    // Picker ids count from 1 and picture positions from 0. An id of 0 becomes -1, which the range
    // check ignores.
    on_comboBox_key_currentIndexChanged(id - 1);
}

// Browsing changes the picture only; m_iKeyBoardIndex, and so the language to install, stays. For
// French the first press shows English.png, the second German.png, and then 2 + 1 equals the size
// and the arrow disappears.
void MainWindow::on_next_pushButton_clicked()
{
    const QStringList *series = seriesOf(m_iPictureSeries, m_FrenchPictures, m_GermanPictures, m_PolishPictures);
    if (!series || m_iPictureIndex + 1 >= series->size())
        return;
    ++m_iPictureIndex;
    ui->pre_pushButton->show();
    ShowLayoutPicture(series->at(m_iPictureIndex));
    if (m_iPictureIndex + 1 == series->size())
        ui->next_pushButton->hide();
}

void MainWindow::on_pre_pushButton_clicked()
{
    const QStringList *series = seriesOf(m_iPictureSeries, m_FrenchPictures, m_GermanPictures, m_PolishPictures);
    if (!series || m_iPictureIndex < 1)
        return;
    --m_iPictureIndex;
    ui->next_pushButton->show();
    ShowLayoutPicture(series->at(m_iPictureIndex));
    if (m_iPictureIndex == 0)
        ui->pre_pushButton->hide();
}

} // namespace quill::guide
