#pragma once
// What the widget tests share: the agent's texts from a language file (or
// none), the user's settings in a folder of the test, and running a modal
// box while clicking one of its buttons.

#include "agent/store/GlobalData.h"
#include "platform/IniFile.h"
#include "resources/ArtResources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace quill::test {

inline QString englishIni()
{
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini");
}

// CGlobalData::Language_Config on `path` while it lives; an empty path means
// no language file at all.
class LanguageFile
{
public:
    explicit LanguageFile(const QString &path = QString())
        : m_previous(CGlobalData::Language_Config)
    {
        if (!path.isEmpty()) {
            m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
            m_settings->setIniCodec("UTF-8");
            m_settings->beginGroup(QStringLiteral("language"));
        }
        CGlobalData::Language_Config = m_settings.get();
    }
    ~LanguageFile() { CGlobalData::Language_Config = m_previous; }

private:
    QSettings *m_previous;
    std::unique_ptr<QSettings> m_settings;
};

// A language file of the test's own, written from the lines of its
// [language] group, in use for the object's lifetime.
class WrittenLanguage
{
public:
    explicit WrittenLanguage(const QString &lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("language.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out.setCodec("UTF-8");
        out << "[language]\n" << lines;
        out.flush();
        file.close();
        m_language = std::make_unique<LanguageFile>(path);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LanguageFile> m_language;
};

// The agent's settings identity with its files in a folder of the test.
class UserSettings
{
public:
    UserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
        QCoreApplication::setApplicationName(QStringLiteral("Driver"));
    }
    // Read as the agent reads it, from the file as it is now.
    QVariant value(const QString &key) const
    {
        return ini::ReadValue(ini::ProgramSettingsPath(), QStringLiteral("General"), key);
    }

private:
    QTemporaryDir m_dir;
};

// The style sheet and pictures, as the agent has them.
inline void useAgentLook()
{
    initArtResources();
    qApp->setStyleSheet(applicationStyleSheet());
}

// Runs `dialog` modally and, once it runs, `whileOpen` (which clicks
// something); returns exec()'s result. A box still open after 10 s is
// rejected so that a failing test ends.
inline int execWhile(QDialog &dialog, std::function<void()> whileOpen)
{
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [whileOpen] { whileOpen(); });
    QTimer::singleShot(10000, &dialog, [guard] {
        if (guard && guard->isVisible())
            guard->reject();
    });
    return dialog.exec();
}

inline int execClicking(QDialog &dialog, const QString &buttonName)
{
    return execWhile(dialog, [&dialog, buttonName] {
        auto *button = dialog.findChild<QAbstractButton *>(buttonName);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
    });
}

} // namespace quill::test
