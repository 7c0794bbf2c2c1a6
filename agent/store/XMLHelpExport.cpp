// Export and import of one remote profile (RemoteExportApp files), the
// application names a settings-transfer file carries, and the import of a
// whole-settings file in place of config.xml. An imported file comes from
// anywhere: it is read through the checked profile reader, and the profile
// changes only when the file held something to import. Assignments it
// brings (run an application, a key stroke) are data for the key actions
// like any other; nothing here runs them.

#include "agent/store/RemoteElements.h"
#include "agent/store/RemoteProfileReader.h"
#include "agent/store/SettingsTransferFile.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"

#include <QDebug>

namespace quill {

using namespace xmlvalue;

bool XMLHelp::ExportRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile, const QString &fileName)
{
    return ExportRemoteAPPConfig(remote, profile, fileName, ExportCompletion());
}

bool XMLHelp::ExportRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile, const QString &fileName,
                                    const ExportCompletion &complete)
{
    if (!remote || !profile || fileName.isEmpty())
        return false;
    QDomDocument config;
    if (!ReadConfigDocument(config, nullptr))
        return false;

    RemoteElements parts;
    if (FindRemoteElements(config, fromUtf8(remote->MacAddr), parts) != RemoteLookup::Found) {
        qWarning() << "export: config.xml has no element for remote" << fromUtf8(remote->MacAddr);
        return false;
    }

    QDomDocument out;
    out.appendChild(out.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = out.createElement(QStringLiteral("RemoteExportApp"));
    out.appendChild(root);

    QDomElement copy;
    if (profile == &remote->CommonAppConfig) {
        copy = out.importNode(parts.commonProfile, true).toElement();
    } else {
        const QString path = fromUtf8(profile->path);
        const QDomElement stored = FindAppByPath(parts.appContainer, path);
        // A profile of the remote whose App config.xml lacks (another
        // program took it out, or the store that should have made it
        // failed): the App a store of the remote would make for it is
        // exported, not a file that imports as nothing.
        if (!stored.isNull())
            copy = out.importNode(stored, true).toElement();
        else if (remote->AppConfigs.contains(path))
            copy = MakeRemoteApp(out, parts.appContainer, *profile);
    }
    if (copy.isNull()) {
        // A file without a profile would import as nothing.
        qWarning() << "export: no profile element for" << fromUtf8(profile->path) << "- nothing exported";
        return false;
    }
    root.appendChild(copy);
    if (complete)
        complete(out, root, copy);

    // Written beside the target and renamed over it: an existing file stays
    // whole until the new one is complete.
    return CommitFile(fileName, documentText(out));
}

bool XMLHelp::ImportRemoteAPPConfig(tagRemoteAppConfigNode *profile, const QString &fileName)
{
    if (!profile)
        return false;
    QDomDocument document;
    if (!ReadXmlFile(fileName, document, nullptr))
        return false;

    const QDomElement profileElement = document.documentElement().firstChildElement();
    // Read in place: path, AppId, CurSet and everything the file does not
    // name stay as they are, and the reader changes nothing unless it finds
    // a dial-mode element or a key set it can read, which is when it says it
    // read something; so a file with nothing in it changes nothing. (A copy
    // to read into and back was two profiles' worth of copying, 283 KB each.)
    if (profileElement.isNull() || !ReadRemoteProfile(profileElement, *profile, EmptyKeyText::Clear)) {
        qWarning() << "import:" << fileName << "holds no remote profile";
        return false;
    }
    return true;
}

QPair<QString, QString> XMLHelp::GetSignalRemoteConfigPath(const QString &fileName)
{
    QPair<QString, QString> names;
    QDomDocument document;
    if (!ReadXmlFile(fileName, document, nullptr))
        return names;
    bool haveRename = false;
    bool haveTrueName = false;
    const QDomElement root = document.documentElement();
    for (QDomElement notes = root.firstChildElement(QStringLiteral("FileNotes")); !notes.isNull();
         notes = notes.nextSiblingElement(QStringLiteral("FileNotes"))) {
        for (QDomElement child = notes.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (!haveRename && child.tagName() == QLatin1String("AppRename")) {
                names.first = child.text();
                haveRename = true;
            } else if (!haveTrueName && child.tagName() == QLatin1String("AppTureName")) {
                names.second = child.text();
                haveTrueName = true;
            }
        }
    }
    return names;
}

bool XMLHelp::ImportWholeSettings(const QString &fileName, int *leftOut)
{
    if (m_ConfigFile.isEmpty()) {
        SetError(QString(), QStringLiteral("Filename is Null"));
        return false;
    }
    QByteArray bytes;
    const QString problem = CheckWholeSettingsFile(fileName, bytes, leftOut);
    if (!problem.isEmpty()) {
        qWarning() << "settings not imported:" << problem;
        SetError(fileName, problem);
        return false;
    }
    // A failed import leaves config.xml, and any settings not yet saved, as
    // they were; one that succeeds is newer than both.
    if (!Guarded("importing settings", [&] { return CommitConfig(bytes); })) {
        qWarning() << "settings not imported:" << m_ConfigFile << "not written";
        return false;
    }
    const bool unsaved = HasUnsavedSettings();
    m_Config = ConfigCache();
    if (unsaved)
        TellUnsaved(false);
    return true;
}

} // namespace quill
