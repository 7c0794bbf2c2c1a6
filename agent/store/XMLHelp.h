#pragma once
// The agent's settings store. Every operation is self-contained: it reads
// ~/.Quillmere/config.xml whole, finds the elements it needs, changes them
// and, when the document changed, writes it back (indent 2) through a file
// written beside the old one and renamed over it; where the user linked
// config.xml (or Template.xml) from a folder of their own, the file the link
// leads to is read and written, and the link stays. The parsed document is
// kept between operations only as long as the file holds exactly the bytes
// it was parsed from or written as, so an edit made by another program is
// seen by the next operation. Main thread only.
//
// The implementation is split by section of the file:
//   XMLHelp.cpp             document cycle, templates, device load frame, SaveConfig
//   XMLHelpPreferences.cpp  tablet preferences and the display-switch mask
//   XMLHelpAppLists.cpp     AppList, AppListNotes, SetTextValue
//   XMLHelpProfiles.cpp     tablet application profiles
//   XMLHelpPens.cpp         pen elements
//   XMLHelpDefaults.cpp     per-application defaults (apps folder)
//   XMLHelpRemote.cpp       remote load and writers
//   XMLHelpRadial.cpp       radial menu
//   XMLHelpExport.cpp       export and import of one remote profile, import of
//                           a whole-settings file (SettingsTransferFile.h)

#include "agent/store/DevicesXMLData.h"
#include "agent/store/SettingsXml.h"
#include "common/DeviceKey.h"
#include "common/DriverRecords.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

#include <cstdint>

namespace quill {

struct RemoteDocument;

// Why the last operation failed: the file, the message and, for a document
// that does not parse, the parser's line and column (0 otherwise).
struct StoreError
{
    QString file;
    QString message;
    int line = 0;
    int column = 0;
};

class XMLHelp
{
public:
    XMLHelp(const QString &configFile, const QString &templateFile, const QString &appsFolder);
    virtual ~XMLHelp() = default;
    XMLHelp(const XMLHelp &) = delete;
    XMLHelp &operator=(const XMLHelp &) = delete;

    // Document cycle and templates.
    // The copy stays valid until the next CopyFromTemplate; import it into
    // the settings document (QDomDocument::importNode) before that.
    bool CopyFromTemplate(const QString &templateName, const QString &groupName, QDomNode &output);
    bool LoadConfig(tagDevicesXMLData *record, tagDeviceInfo device);
    bool SaveConfig(tagDevicesXMLData *record, uint8_t deviceType);
    bool SaveTabletConfig(tagDevicesXMLData *record, uint8_t deviceType);
    void InitRemoteXMLData(tagRemote_XMLData *remote);

    // Tablet preferences.
    bool SavePreferenceConfig(tagDevicesXMLData *record, unsigned char deviceType);
    void LoadDisableScreenValue(long mask);
    QString GetDisCheckScreenValue();

    // Tablet application profiles and pens.
    bool SavePenTabletConfig(tagDevicesXMLData *record, unsigned char deviceType);
    bool SaveLargePenConfig(tagDevicesXMLData *record, unsigned char deviceType);
    bool SaveThinPenConfig(tagDevicesXMLData *record, unsigned char deviceType);

    // Remotes.
    bool isRemoteCommonAPPDefault(tagRemote_XMLData *remote);
    bool SaveRemoteConfig(tagRemote_XMLData *remote);
    bool SaveRemoteConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);
    bool AddRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);
    bool RemoveRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);
    bool SaveRemoteCommonConfigToQZ(tagRemote_XMLData *remote);
    // Takes the device element of the remote with this device key out of
    // config.xml (a receiver's slot now holds another remote). False when it
    // was not there or the write failed.
    bool RemoveRemoteConfig(const QString &key);

    // Radial menu.
    bool SaveRadialMenuConfig(tagDevicesXMLData *record);

    // Export and import of one remote profile.
    bool ExportRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile, const QString &fileName);
    // The same file, completed by `complete` before it is written once: it
    // may change the copied profile and add to the file's root element.
    using ExportCompletion = std::function<void(QDomDocument &file, QDomElement &root, QDomElement &profile)>;
    bool ExportRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile, const QString &fileName,
                               const ExportCompletion &complete);
    bool ImportRemoteAPPConfig(tagRemoteAppConfigNode *profile, const QString &fileName);
    // The application's names that a settings-transfer file carries in its
    // FileNotes: first the AppRename text, second the AppTureName text (each
    // empty when missing). Kept apart, so a name holding ":" stays whole.
    QPair<QString, QString> GetSignalRemoteConfigPath(const QString &fileName);

    // Import of a whole-settings file: config.xml becomes what the store's
    // reader loaded from it (CheckWholeSettingsFile), put in place at once.
    // `leftOut` receives how many applications beyond the store's bound were
    // left out. False, with config.xml as it was, when the file cannot be
    // loaded or is no settings file, or config.xml cannot be written.
    bool ImportWholeSettings(const QString &fileName, int *leftOut = nullptr);

    // Application lists.
    bool LoadApplist();
    bool SaveApplist();
    bool LoadEditApplist();
    bool SaveEditAppList();
    void SetTextValue(QDomDocument document, QDomNode element, const QVariant &value);

    // Per-application defaults.
    static QString ConvertApplicationNameToConfigName(const QString &name);
    bool FindCopyDefaultTabeltConfig(const QString &name, const QString &folder, tagAppTabletConfigNode *node, bool display);
    bool FindCopyDefaultRemoteConfig(const QString &name, const QString &folder, tagRemoteAppConfigNode *node);
    bool LoadDefaultAppConfig();
    // The name a load looks up an application's defaults file by: its file
    // name without folder and without everything from the first dot, as
    // ConvertApplicationNameToConfigName brings it to the file's name.
    static QString DefaultsNameOfApplication(const QString &path);

    // Our own.

    // Runs several savers on one parsed config.xml, written once at the end.
    // Savers take part by reading with ReadConfigDocument and writing with
    // WriteConfigDocument. When any of them returns false, the shared
    // document is dropped and they run again, each with a cycle of its own,
    // so that the file ends as it would without the sharing.
    bool SaveInOneDocument(const std::function<bool()> &savers);

    // Settings that did not reach the disk. A write of config.xml that fails
    // (a full disk, a folder that cannot be written) keeps the document it
    // would have put in place: every later operation works on that document,
    // and the next write puts it in place with its own change. It is dropped,
    // with one log line, once another program has changed config.xml, for
    // that change is newer.
    bool HasUnsavedSettings() const { return !m_Config.unsaved.isNull(); }
    // Puts the settings not yet saved in place now; true when nothing is left
    // unsaved.
    bool WriteUnsavedSettings();
    // Told `true` when settings are first left unsaved, and `false` once none
    // are (written, or dropped for a newer file).
    void SetUnsavedListener(std::function<void(bool unsaved)> listener) { m_UnsavedListener = std::move(listener); }
    // The folder whose config.xml and Template.xml are put in place of
    // missing ones before each operation: a settings folder that could not be
    // filled at the start (a full disk) gets them once it can.
    void SetFactoryFolder(const QString &folder) { m_FactoryFolder = folder; }

    const QString &ConfigFile() const { return m_ConfigFile; }
    const QString &TemplateFile() const { return m_TemplateFile; }
    const QString &AppsFolder() const { return m_AppsFolder; }
    const QString &TemplateName() const { return m_TemplateName; }
    const StoreError &LastError() const { return m_LastError; }
    // True once LoadApplist has succeeded. Until then g_Applist does not say
    // which applications have profiles: every saver that removes App elements
    // (tablet profiles, pens, remotes, radial menu) keeps them all instead,
    // and SaveApplist only adds entries.
    bool AppListLoaded() const { return m_AppListLoaded; }

    // Template element and group element of a device type; false when the
    // type has none.
    static bool TemplateForDevice(uint8_t deviceType, QString &templateName, QString &groupName);
    // The device element's tag: the device key, followed by "2" for type 50.
    static QString DeviceElementName(const char *macAddr, uint8_t deviceType);

protected:
    // ---- document cycle (XMLHelp.cpp) ----
    // Parses the bytes of a settings file; a failure is logged with the
    // parser's line and column, a document without root with `nullLog`. A
    // document nesting elements deeper than any settings file does is
    // refused in the same way, before it is built.
    bool ParseXml(const QString &path, const QByteArray &bytes, QDomDocument &document,
                  const char *nullLog = "document is null!", XmlReadError *failure = nullptr);
    // Reads and parses a settings file other than config.xml. A caller that
    // passes `snapshot` receives the document's text as it was read. Logs
    // and records failures.
    bool ReadXmlFile(const QString &path, QDomDocument &document, QByteArray *snapshot);
    // config.xml; checkPath false skips the empty-path check (the tablet
    // savers fail at the open instead). A caller that passes `snapshot` may
    // change the document and then writes it with WriteConfigDocument; it
    // receives the document's text as it was read, so that it can tell
    // whether it changed anything. A caller without `snapshot` only reads:
    // the document may be the one kept from the last operation.
    bool ReadConfigDocument(QDomDocument &document, QByteArray *snapshot, bool checkPath = true);
    // A caller that read config.xml with a snapshot and changed nothing says
    // so, and the document can serve the next operation.
    void DoneWithConfigDocument(const QDomDocument &document);
    // Writes config.xml with an indent of 2 unless the document's text
    // equals `snapshot` (nothing changed); atomic, the commit is checked.
    // False when the file does not hold the document afterwards.
    bool WriteConfigDocument(const QDomDocument &document, const QByteArray &snapshot);
    // Puts the bytes in place: written beside the file and renamed over it
    // only when everything was written. Tests replace it to make it fail.
    virtual bool CommitFile(const QString &path, const QByteArray &bytes);
    // config.xml put in place through a link the user put there.
    bool CommitConfig(const QByteArray &bytes);
    // A write of config.xml that failed: `bytes` stand for the file until
    // they are written.
    void KeepUnsaved(const QByteArray &bytes);
    // Forgets the kept document, the settings not yet saved excepted.
    void DropKeptDocument();
    // config.xml or Template.xml missing: the factory's copy put in place.
    void PutMissingFactoryFiles();
    void TellUnsaved(bool unsaved) const
    {
        if (m_UnsavedListener)
            m_UnsavedListener(unsaved);
    }
    // The child element of the devices container named `name`; every tag
    // passed is logged. Null when none.
    static QDomElement FindDeviceElement(const QDomElement &container, const QString &name);
    void SetError(const QString &file, const QString &message, int line = 0, int column = 0);

    // Runs one step of an operation; an exception it raises (an allocation
    // that fails, above all) ends the step with a log line and false, and
    // the kept document is dropped. No exception leaves the store.
    bool Guarded(const char *operation, const std::function<bool()> &step);

    // LoadApplist's and LoadEditApplist's work, run guarded (XMLHelpAppLists.cpp).
    bool ReadApplist();
    bool ReadEditApplist();

    // ---- device load (XMLHelp.cpp) ----
    // LoadConfig's work, run guarded.
    bool LoadDevice(tagDevicesXMLData *record, tagDeviceInfo device);
    // The tablet part of a load (pen tablets and pen displays); sets
    // tabletSave when the profile step made profiles for listed applications
    // without an App element.
    bool LoadTabletPart(tagDevicesXMLData *record, const tagDeviceInfo &device,
                        const QDomElement &deviceElement, int tabletsBefore, int displaysBefore,
                        bool &tabletSave);
    static QString DefaultTabletName(uint8_t deviceType, int tabletsBefore, int displaysBefore);

    // ---- preferences (XMLHelpPreferences.cpp) ----
    void LoadPreferences(const QDomNode &preferences, tagTablet_XMLData *tablet);

    // ---- tablet profiles (XMLHelpProfiles.cpp) ----
    // Profile steps of the load: the default profile, the common profile and
    // the application container; profiles for listed applications without an
    // App element, from their defaults file or as a copy of the common
    // profile. Returns true when it made any: the load then saves the
    // tablet, so that they get App elements.
    bool LoadTabletProfiles(const QDomNode &defaultProfile, const QDomNode &commonProfile,
                            const QDomNode &appContainer, tagTablet_XMLData *tablet, uint8_t deviceType);
    // Which profile element is read: the readers differ in the key items'
    // Show and Motid and in how TablePC is read.
    enum class ProfileSource { Default, Common, App, DefaultsFile };
    // One child of a tablet profile element (LargePen, ThinPen, K, color,
    // TablePC; others are ignored) into a profile.
    void ReadTabletProfileChild(const QDomElement &child, tagAppTabletConfigNode &profile, ProfileSource source);
    // The three tablet savers share one walk of the document and differ in
    // what they write.
    enum class TabletSave { Profiles, LargePen, ThinPen };
    bool SaveTabletProfiles(tagDevicesXMLData *record, unsigned char deviceType, TabletSave what);

    // ---- pens (XMLHelpPens.cpp) ----
    // Pen reader: one LargePen or ThinPen element into a pen record; a
    // button without text gets empty data.
    void ReadPenNode(const QDomElement &penElement, tagPenNode &pen, bool thinPen);
    // Pen writer: one pen record into an existing pen element; a missing
    // OtherFeatures child is added.
    void WritePenNode(QDomDocument &document, QDomElement penElement, const tagPenNode &pen, bool thinPen);

    // ---- remotes (XMLHelpRemote.cpp) ----
    // Remote branch of the load: builds the remote's record from its device
    // element and puts it into record->RemoteDataList. Returns the device
    // part's result; profilesAdded (profiles were made for listed
    // applications without an App element) tells the load to store every
    // remote, so that they get App elements.
    bool LoadRemoteConfig(const QDomElement &deviceElement, int remotesBefore,
                          tagDevicesXMLData *record, const tagDeviceInfo &device, bool &profilesAdded);
    // Every remote writer's start: config.xml read and the remote's elements
    // found; false (logged) when either fails, and nothing is written.
    bool OpenRemoteDocument(const tagRemote_XMLData *remote, RemoteDocument &open);
    // An App of `document` holding the profile, in no container: shaped as
    // the first App of `appContainer` (of any document) or the template's,
    // as a store of the whole remote would make it. Null when there is no
    // App to copy.
    QDomElement MakeRemoteApp(QDomDocument &document, const QDomElement &appContainer,
                              const tagRemoteAppConfigNode &profile);

    // ---- radial menu (XMLHelpRadial.cpp) ----
    // Radial step of the load; sets created when it added the Radial element
    // and record->bRadialLoaded when it completed. False fails the load.
    bool LoadRadialConfig(QDomDocument &document, tagDevicesXMLData *record, bool &created);

private:
    QString m_ConfigFile;
    QString m_TemplateFile;
    QString m_AppsFolder;
    QString m_TemplateName;
    StoreError m_LastError;
    bool m_AppListLoaded = false;

    // config.xml as this store last parsed or wrote it: the file's bytes, the
    // document they give, and the document's text in the store's layout
    // (empty until a writer asks for it). It serves the next operation only
    // while the file holds exactly these bytes. A caller that reads in order
    // to change gets the document itself and `lent` is set: once it has put
    // the document in place the kept one follows; a caller that ends in any
    // other way (a failure, a change that was not written, nothing to write)
    // leaves `lent` set or drops the document, and the next read parses the
    // file again, so no change that did not reach the file survives.
    // Bytes that did not parse are kept with the parser's reason instead of
    // a document: while the file holds them every read fails with that
    // reason, without parsing them again, and only the first is logged.
    // After a write that failed, `unsaved` holds what it would have written
    // and stands for the file while the file holds `bytes`; a document lent
    // out or dropped is then parsed again from `unsaved`.
    struct ConfigCache
    {
        QByteArray bytes;
        QDomDocument document;
        QByteArray text;
        bool lent = false;
        bool refused = false;
        XmlReadError refusal;
        QByteArray unsaved;
    };
    ConfigCache m_Config;
    // The template document the last CopyFromTemplate copied from.
    QDomDocument m_TemplateDocument;
    QByteArray m_TemplateBytes; // what m_TemplateDocument was parsed from
    QString m_FactoryFolder;
    std::function<void(bool)> m_UnsavedListener;
    // The document that SaveInOneDocument's savers share while it runs.
    bool m_Sharing = false;
    QDomDocument m_SharedDocument;
};

} // namespace quill
