#pragma once
// A language file of the test's own (none set: the English fallbacks) and
// device objects placed straight into the device slots.

#include "agent/devicelink/CTablet.h"
#include "agent/store/GlobalData.h"
#include "support/ProcessStateGuard.h"
#include "support/TempEnvironment.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace quill::test {

class ProfilesTest : public ::testing::Test
{
protected:
    TempEnvironment env;
    std::unique_ptr<QSettings> texts;
    // Last, so the process-wide state goes back before the members it names go.
    ProcessStateGuard processState;

    void TearDown() override
    {
        for (CTablet *&t : CGlobalData::TabletArray) {
            delete t;
            t = nullptr;
        }
    }

    // Translations for the keys given; every other key has none.
    void translate(const QList<QPair<QString, QString>> &values)
    {
        texts = std::make_unique<QSettings>(env.path() + QStringLiteral("/language.ini"), QSettings::IniFormat);
        texts->beginGroup(QStringLiteral("language"));
        for (const auto &kv : values)
            texts->setValue(kv.first, kv.second);
        CGlobalData::Language_Config = texts.get();
    }

    // A device object in `slot` with a product name, type code and device key.
    CTablet *place(int slot, const char *product, int type, const char *key = "M5c1028bd5201")
    {
        auto *t = new CTablet;
        t->m_nIndex = slot;
        tagDeviceAttributes &a = t->m_DeviceAttributes;
        std::snprintf(a.ProductName, sizeof a.ProductName, "%s", product);
        std::snprintf(a.mac, sizeof a.mac, "%s", key);
        std::snprintf(a.Pid, sizeof a.Pid, "%s", "PID_5201");
        std::snprintf(a.ICVersion, sizeof a.ICVersion, "%s", "QM_5201_V1.01");
        std::snprintf(a.ICData, sizeof a.ICData, "%s", "2024-05-11(101)");
        a.TabletType = int16_t(type);
        a.DeviceType[1] = uint8_t(type);
        delete CGlobalData::TabletArray[slot];
        CGlobalData::TabletArray[slot] = t;
        return t;
    }
};

} // namespace quill::test
