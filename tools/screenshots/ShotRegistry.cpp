#include "ShotRegistry.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace quill::shots {

namespace {
const QColor kDesktop(0xE9, 0xEC, 0xEF);

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
} // namespace

QList<Shot> &registeredShots()
{
    static QList<Shot> shots;
    return shots;
}

RegisterShot::RegisterShot(const char *name, std::function<QImage()> take)
{
    registeredShots().append({QString::fromUtf8(name), std::move(take)});
}

QImage grabWindow(QWidget *window)
{
    return grabWithPopups(window, {});
}

QImage grabWithPopups(QWidget *window, const QList<QWidget *> &popups)
{
    if (!window->isVisible())
        window->show();
    settle();
    QRect area = window->frameGeometry();
    for (QWidget *popup : popups)
        area = area.united(popup->geometry());

    QImage canvas(area.size(), QImage::Format_ARGB32);
    canvas.fill(kDesktop);
    QPainter painter(&canvas);
    painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    for (QWidget *popup : popups)
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    return canvas;
}

QWidget *hostWidget(QWidget *widget, int width, int height)
{
    auto *host = new QWidget;
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setObjectName(QStringLiteral("ScreenshotHost"));
    host->setStyleSheet(QStringLiteral("QWidget#ScreenshotHost { background: #FFFFFF; }"));
    host->resize(width, height);
    widget->setParent(host);
    widget->move(10, 10);
    widget->show();
    host->move(40, 40);
    return host;
}

} // namespace quill::shots
