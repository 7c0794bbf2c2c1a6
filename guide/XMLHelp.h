#pragma once
// The guide's settings store: makes sure every device has its section in
// ~/.Quillmere/config.xml (copied from Template.xml when missing), reads the
// few values the guide shows and writes the mapping and the remotes'
// attributes back at the finish. Built on the agent's store: the document
// cycle with its atomic commit, CopyFromTemplate, SetTextValue, SaveApplist
// and the range-checked readers are the agent's own.

#include "agent/store/XMLHelp.h"
#include "guide/GuideRecords.h"

namespace quill::guide {

class XMLHelp : public quill::XMLHelp
{
public:
    XMLHelp(const QString &configFile, const QString &templateFile);

    bool LoadConfig(tagDevicesXMLData *record, tagDeviceInfo device);
    bool SaveConfig(tagDevicesXMLData *record);
    bool SavePreferenceConfig(tagDevicesXMLData *record);
    bool SaveRemoteConfig(tagRemote_XMLData *remote);

    // The template section and device element of a device type; empty
    // names for a type without one.
    static void TemplateFor(int deviceType, QString &section, QString &element);
    const QString &GuideTemplateName() const { return m_GuideTemplateName; }

private:
    // The section of `key` in config.xml, read for a change; false (logged)
    // when the file cannot be read, has no devices or no such section.
    bool OpenSection(const QString &key, QDomDocument &document, QByteArray &snapshot, QDomElement &section);

    QString m_GuideTemplateName;
};

} // namespace quill::guide
