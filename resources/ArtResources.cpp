#include "resources/ArtResources.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCompiledResources()
{
    Q_INIT_RESOURCE(art);
    Q_INIT_RESOURCE(stylesheet);
    Q_INIT_RESOURCE(fonts);
}

namespace quill {

void initArtResources()
{
    static const bool once = (registerCompiledResources(), true);
    Q_UNUSED(once);
}

QString applicationStyleSheet()
{
    initArtResources();
    QFile file(QStringLiteral(":/qss/qss/stylesheet.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "the style sheet cannot be read; the windows keep Qt's own look";
        return QString();
    }
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

QString useApplicationFont(FontFace familyFrom)
{
    initArtResources();
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Bold.ttf"));
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Regular.ttf"));
    const QStringList families =
        QFontDatabase::applicationFontFamilies(familyFrom == FontFace::Bold ? bold : regular);
    if (families.isEmpty()) {
        qWarning() << "the Noto Sans fonts are not built in; the windows keep the system's font";
        return QString();
    }
    QGuiApplication::setFont(QFont(families.first()));
    return families.first();
}

} // namespace quill
