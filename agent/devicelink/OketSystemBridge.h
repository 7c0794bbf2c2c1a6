#pragma once
// The agent's plain queries of the system: the language of its texts, the
// front application's path (two callers with separate memories) and opening
// an application or document by path.

#include <QString>
#include <QStringList>

namespace quill {

// The language name ("English", "German", ...) of a preferred-language code
// ("de", "zh-Hans"), compared exactly; empty when the table has none.
QString LanguageNameForCode(const QString &code);

// The language name for the user's preferred languages, first entry first:
// the entry itself, else its first part (pt-BR) or first two parts
// (zh-Hans-CN); "English" when the list is empty or nothing is known.
QString ChooseLanguageName(const QStringList &preferredLanguages);

} // namespace quill

namespace quill::devicelink {

class OketSystemBridge
{
public:
    static OketSystemBridge *shareInstance();
    QString getCurrenSysytemLanguage() const;
    void openlocationApp(const char *path) const;

private:
    OketSystemBridge() = default;
};

// The language name for the user's first preferred language.
const char *GetSystemLanguage();

// The front application's path, empty when none is known. `unchanged` tells
// whether it equals the path this function gave last time. The first one is
// shared by the worker and the main thread; the second is the main window's
// own, so the executor's calls do not disturb its memory.
QString GetForegroundApp(bool &unchanged, void *unused = nullptr);
QString GetForegroundApp2(bool &unchanged, void *unused = nullptr);

// Opens an application bundle or document; a missing path does nothing.
void OpenLocationApplication(const char *path);

} // namespace quill::devicelink
