/*
 * Sets up everything a CAction needs in one process, so that a test can feed it tablet records and
 * read what comes out. The constructor installs the test platform objects and the recording sink
 * through process-wide setters, then fills in an identity and settings that agree with each other.
 * A test adjusts these through tablet(), addProfile() and front(), builds records with pen() or
 * key() and passes them to run(). Results are read from the returned data, the sink's lists or the
 * action itself. One action serves a whole test, so state it keeps from one record can affect the
 * next.
 */
#pragma once
// An executor with one pen tablet's settings and identity, a front
// application the test chooses, and a sink that records what the executor
// hands on. The driver is not running: mouse commands end in the local
// notification centre, device commands go nowhere.

#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"
#include "support/ProcessStateGuard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quill::test {

struct KeyCall
{
    int16_t group;
    int16_t id;
    QString data;
    bool pressed;
    bool remote;
    bool operator==(const KeyCall &o) const
    {
        return group == o.group && id == o.id && data == o.data && pressed == o.pressed && remote == o.remote;
    }
};

// GoogleTest finds this operator through the namespace of KeyCall and uses it to print readable
// calls when a comparison fails.
inline std::ostream &operator<<(std::ostream &os, const KeyCall &k)
{
    return os << "{" << k.group << "," << k.id << "," << k.data.toStdString() << "," << k.pressed << "," << k.remote
              << "}";
}

class RecordingSink : public ActionSink
{
public:
    void keyFunction(CAction &, int16_t group, int16_t id, const char *data, bool pressed, bool remote) override
    {
        // The text is copied into a QString, so the entry stays valid whatever later happens to
        // the caller's buffer.
        keys.append({group, id, QString::fromUtf8(data), pressed, remote});
    }
    void screenActiveToggle(CAction &, bool pressed, bool remote) override { toggles.append({pressed, remote}); }
    void remoteKey(CAction &, const TabletDataEX &record, tagRemote_XMLData *remote) override
    {
        remoteKeys.append({record, remote});
    }
    void remoteRing(CAction &, const TabletDataEX &record, tagRemote_XMLData *remote) override
    {
        remoteRings.append({record, remote});
    }

    // Each kind of call has its own list: the order within a list is kept, the order between a key
    // call and a toggle is not.
    QList<KeyCall> keys;
    QList<QPair<bool, bool>> toggles;
    // The record is a copy but the remote is a bare pointer, so follow it only while the test
    // keeps that remote alive.
    QList<QPair<TabletDataEX, tagRemote_XMLData *>> remoteKeys;
    QList<QPair<TabletDataEX, tagRemote_XMLData *>> remoteRings;
};

// Note the field names: the group goes into key.id and the function's id into key.Actid. The last
// byte of data is not written, so the key must arrive with that byte zero for a full-length text
// to end properly.
template <typename Key>
void putKey(Key &key, int16_t group, int16_t id, const char *data)
{
    key.id = group;
    key.Actid = id;
    std::strncpy(key.data, data, sizeof key.data - 1);
}

class ExecutorFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kMax = 8000;

    // Members are built before this body runs, so processState already exists when the setters
    // below change the process-wide state.
    ExecutorFixture()
    {
        platform::setWorkspace(&workspace);
        platform::setNotificationCenter(&center);
        platform::setProcesses(&processes);
        setActionSink(&sink);
        front(QStringLiteral("/usr/bin/krita"));

        identity.TabletType = 0x10;
        identity.vend_pid = 0x5201;
        identity.MaxX = kMax;
        identity.MaxY = kMax;
        identity.Width = 800;          // 8 inches
        identity.Height = 800;
        // Resolution, size and counts must agree: 8 inches at 1000 counts each make the 8000 of
        // kMax.
        identity.LDPI = 1000;
        identity.MaxPressure = 8192;
        summary.DevType = 0x10;

        settings = std::make_unique<tagDevicesXMLData>();
        settings->pTabletData = std::make_unique<tagTablet_XMLData>();
        tagTablet_XMLData &t = tablet();
        tagTabletConfig &c = t.TabletConfig;
        // The work area equals the whole tablet, so a point maps by its share of kMax: x 2000 of
        // 8000 lands at 480 of 1920.
        c.TW = 800;
        c.TH = 800;
        c.ScreenId = 1;
        c.SW = 1920;
        c.SH = 1080;
        c.DeviceKeyNum = 8;
        c.LargePen_Speed = c.ThinPen_Speed = 4;
        for (int i = 0; i < kProfileKeyCount; ++i)
            t.DefaultAppConfig.Keys[i].Motid = int16_t(i + 1);
        for (tagAppTabletConfigNode *p : {&t.CommonAppConfig}) {
            for (tagPenNode *pen : {&p->LargePen, &p->ThinPen}) {
                // A straight pressure curve and a tilt factor of 1, so a test sees a bend or
                // scaling only where it sets one.
                pen->PenCurve = pen->EraseCurve = {0, 0.5f, 0.5f, 1};
                pen->Tilt = 1;
            }
        }
        CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);
        CGlobalData::PrimaryID = 1;
    }

    tagTablet_XMLData &tablet() { return *settings->pTabletData; }

    // A profile of its own for an application, made from the common one.
    tagAppTabletConfigNode &addProfile(const QString &path)
    {
        // Copied at the time of the call, so later changes to the common profile do not reach this
        // one.
        auto p = std::make_shared<tagAppTabletConfigNode>(tablet().CommonAppConfig);
        tablet().AppConfigs.insert(path, p);
        return *p;
    }

    void front(const QString &path) { workspace.setFrontApplicationPath(path); }

    static TabletDataEX pen(uint8_t status, uint32_t x, uint32_t y, uint32_t pressure = 0, uint8_t mask = 0,
                            uint8_t down = 0)
    {
        TabletDataEX r;
        r.wFlags = mask ? 0x09 : 0x01;
        r.bStatus = status;
        r.nX = x;
        r.nY = y;
        r.nPressure = pressure;
        r.bBtnMask = mask;
        r.bBtnDown = down;
        return r;
    }

    // The number counts from 1, so key(3, true) sets CurKey[2] to 1 and PreKey[2] to 0. The two
    // are always opposite, which makes each record a change of that key and not a key held.
    static TabletDataEX key(int number, bool down)
    {
        TabletDataEX r;
        r.wFlags = 0x02;
        r.KeyData.CurKey[number - 1] = down ? 1 : 0;
        r.KeyData.PreKey[number - 1] = down ? 0 : 1;
        return r;
    }

    // Both steps, as the worker runs them for one record.
    tagMultiDriverData run(TabletDataEX record)
    {
        // The same flag and the same local copy of the record go through both steps; the caller's
        // record stays as it was.
        bool skip = false;
        const tagMultiDriverData data = action.AnalysisTabletData(record, identity, settings.get(), summary, skip);
        action.ActionTabletData(record, settings.get(), summary, skip);
        return data;
    }

    platform::TestWorkspace workspace;
    platform::LocalNotificationCenter center;
    platform::TestProcesses processes;
    RecordingSink sink;
    CAction action;
    tagDeviceAttributes identity;
    tagDeviceInfo summary;
    std::unique_ptr<tagDevicesXMLData> settings;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;
};

} // namespace quill::test
