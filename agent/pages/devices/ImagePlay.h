#pragma once
// The banner at the top of the home page: the built-in picture, or the
// installation's own pictures one at a time with dots, previous and next
// buttons and a web link per picture.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QMovie;
class QRadioButton;
class QSettings;

namespace Ui {
class ImagePlay;
}

namespace quill {

class ImagePlay : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePlay(QWidget *parent = nullptr);
    ~ImagePlay() override;

    // The folder of the installation's banner pictures.
    static QString PictureFolder();

    void GetLocalPicturePath();
    void CreateRadioButton(int count);
    void ShowNumberPicture(int index);

    Ui::ImagePlay *form() const { return ui; }
    const QStringList &pictures() const { return m_pictures; }
    int currentIndex() const { return m_nCurrent; }
    QList<QRadioButton *> dots() const { return m_dots; }
    QMovie *movie() const { return m_pMovie; }

public slots:
    void on_RadioBtnToggled(int id, bool on);
    void on_ImagePlayNextBtn_clicked();
    void on_ImagePlayPreViewBtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenLink();

    Ui::ImagePlay *ui;
    QStringList m_pictures;
    int m_nCount = 0;
    int m_nCurrent = 0;
    QList<QRadioButton *> m_dots;
    QButtonGroup *m_pGroup = nullptr;
    QMovie *m_pMovie = nullptr;
    std::unique_ptr<QSettings> m_pLinks;
};

} // namespace quill
