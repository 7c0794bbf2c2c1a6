/*
 * Maps the first of the system's UI languages to a name from a fixed table, reports the front
 * application's path, and opens paths. The language query and the opening go through the single
 * bridge object, which holds no data of its own. The two foreground functions bypass it, each with
 * its own remembered path. What is remembered lives in function-local statics, built at first use,
 * so no set-up call is needed.
 */
#include "agent/devicelink/OketSystemBridge.h"

#include "platform/LogCategories.h"
#include "platform/Opener.h"
#include "platform/Workspace.h"

#include <QDebug>
#include <QLocale>
#include <QHash>
#include <QMutex>

namespace quill {

QString LanguageNameForCode(const QString &code)
{
    static const struct
    {
        const char *code;
        const char *name;
    } table[] = {
        {"en", "English"},      {"zh-Hans", "ChineseSimplified"}, {"zh-Hant", "ChineseTraditional"},
        {"th", "Thai"},         {"ja", "Japanese"},               {"ko", "Korean"},
        {"de", "German"},       {"fr", "French"},                 {"it", "Italian"},
        {"ar", "Arabic"},       {"es", "Spanish"},                {"pt", "Portuguese"},
        {"hi", "Hindi"},        {"vi", "Vietnamese"},             {"pl", "Polish"},
        {"ru", "Russian"},
    };
    for (const auto &entry : table) {
        if (code == QLatin1String(entry.code))
            return QLatin1String(entry.name);
    }
    return QString();
}

QString ChooseLanguageName(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return QStringLiteral("English");
    const QString first = preferredLanguages.first();
    qCDebug(lcAgent) << "currentLanguage:" << first;

    QString name = LanguageNameForCode(first);
    // The exact look-up has to come first: "zh-Hant" has two parts, and splitting it at once would
    // leave "zh", which the table lacks. A code such as "de-AT" fails that look-up and is retried
    // as "de".
    if (name.isEmpty() && first.size() >= 4) {
        const QStringList parts = first.split(QLatin1Char('-'));
        if (parts.size() < 3)
            name = LanguageNameForCode(parts.first());
        else
            name = LanguageNameForCode(parts.at(0) + QLatin1Char('-') + parts.at(1));
    }
    return name.isEmpty() ? QStringLiteral("English") : name;
}

} // namespace quill

namespace quill::devicelink {

namespace {

// One remembered front-application path with its own lock.
class ForegroundMemory
{
public:
    QString next(bool &unchanged)
    {
        const QString path = platform::workspace().frontApplicationPath();
        // Taken after the system query, so a slow answer holds up no other caller. Comparing and
        // replacing stay under one lock, so each call is compared with the path stored just before
        // it. As m_last starts empty, a first call that finds no path reports unchanged.
        QMutexLocker locker(&m_lock);
        unchanged = path == m_last;
        m_last = path;
        return path;
    }

private:
    QMutex m_lock;
    QString m_last;
};

ForegroundMemory &executorMemory()
{
    static ForegroundMemory memory;
    return memory;
}

ForegroundMemory &windowMemory()
{
    static ForegroundMemory memory;
    return memory;
}

} // namespace

OketSystemBridge *OketSystemBridge::shareInstance()
{
    static OketSystemBridge bridge;
    return &bridge;
}

QString OketSystemBridge::getCurrenSysytemLanguage() const
{
    return ChooseLanguageName(QLocale::system().uiLanguages());
}

void OketSystemBridge::openlocationApp(const char *path) const
{
    if (path)
        platform::openPath(QString::fromUtf8(path));
}

const char *GetSystemLanguage()
{
    // The names are few and fixed: each is kept once for the whole run.
    static QMutex lock;
    static QHash<QString, QByteArray> names;
    const QString name = OketSystemBridge::shareInstance()->getCurrenSysytemLanguage();
    QMutexLocker locker(&lock);
    auto it = names.find(name);
    if (it == names.end())
        it = names.insert(name, name.toUtf8());
    // The pointer outlives the lock: entries are never removed or changed, and a growing hash
    // moves the QByteArray handles, not the characters they point to.
    return it.value().constData();
}

QString GetForegroundApp(bool &unchanged, void *)
{
    return executorMemory().next(unchanged);
}

QString GetForegroundApp2(bool &unchanged, void *)
{
    return windowMemory().next(unchanged);
}

void OpenLocationApplication(const char *path)
{
    OketSystemBridge::shareInstance()->openlocationApp(path);
}

} // namespace quill::devicelink
