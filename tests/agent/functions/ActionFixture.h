#pragma once
// The function runners against the in-process driver: every key posted, every
// mouse command sent to the driver, every pause and every window message
// lands, in order, in one trace ("55v" key 55 down, "55^" up, "m5v" mouse
// command 5 pressed, "p200" a pause, "msg 0 409 1" a message).

#include "agent/devicelink/TabletFixture.h"

#include "agent/functions/ActionFunctions.h"
#include "agent/store/GlobalData.h"
#include "platform/EventSink.h"
#include "platform/NotificationCenter.h"
#include "platform/Opener.h"
#include "support/ProcessStateGuard.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace quill::test {

struct Trace
{
    QStringList entries;
    QString text() const { return entries.join(QLatin1Char(' ')); }
    void clear() { entries.clear(); }
};

class TraceSink final : public platform::EventSink
{
public:
    explicit TraceSink(Trace &trace) : m_trace(trace) {}
    void postMouse(const platform::MouseEvent &) override {}
    void postScroll(const platform::ScrollEvent &) override {}
    void postKey(const platform::KeyEvent &e, int64_t) override
    {
        m_trace.entries << QString::number(e.keyCode) + (e.down ? QLatin1Char('v') : QLatin1Char('^'));
    }
    void postSystemKey(const platform::SystemKeyEvent &e) override
    {
        m_trace.entries << QStringLiteral("s%1").arg(e.keyType) + (e.down ? QLatin1Char('v') : QLatin1Char('^'));
    }
    platform::PointerLocation pointerLocation() const override { return {}; }
    bool naturalScrolling() const override { return false; }

private:
    Trace &m_trace;
};

// Takes the mouse commands the agent posts for the driver.
class TraceCenter final : public platform::NotificationCenter
{
public:
    using NotificationCenter::post;
    explicit TraceCenter(Trace &trace) : m_trace(trace) {}
    void post(const platform::Notification &n) override
    {
        if (n.name == QLatin1String("OnPostMouseDataToDriver"))
            m_trace.entries << QLatin1Char('m') + n.userInfo.value(QStringLiteral("MouseFlag")).toString() +
                                   (n.userInfo.value(QStringLiteral("MouseState")).toInt() ? QLatin1Char('v')
                                                                                           : QLatin1Char('^'));
    }
    int addObserver(const QString &, const QString &, Observer) override { return 0; }
    void removeObserver(int) override {}

private:
    Trace &m_trace;
};

struct TraceSleeper : devicelink::Sleeper
{
    Trace *trace = nullptr;
    void sleepUs(unsigned long us) override { trace->entries << QStringLiteral("p%1").arg(us); }
};

class Runner final : public ActionFunctions
{
public:
    explicit Runner(Trace &trace) : m_trace(trace) {}

protected:
    void postActionMessage(int slot, int message, int value) override
    {
        m_trace.entries << QStringLiteral("msg %1 %2 %3").arg(slot).arg(message).arg(value);
    }

private:
    Trace &m_trace;
};

// What the reports to a remote say, one entry each: "colour r g b",
// "speed n" or "text kind index 'label'" (a label sent in several chunks is
// one entry); "other" for anything else.
inline QStringList describeRemoteReports(const QList<QByteArray> &reports)
{
    QStringList out;
    bool continues = false;
    for (const QByteArray &r : reports) {
        const auto at = [&](int i) { return r.size() > i ? int(uint8_t(r.at(i))) : 0; };
        QString line = QStringLiteral("other");
        QString text;
        if (at(1) == 0xB4 && at(2) == 0x01)
            line = QStringLiteral("colour %1 %2 %3").arg(at(6)).arg(at(7)).arg(at(8));
        else if (at(1) == 0xB4 && at(2) == 0x04)
            line = QStringLiteral("speed %1").arg(at(5));
        else if (at(1) == 0xB1 && at(2) != 0x0A) {
            const QByteArray bytes = r.mid(16, at(5));
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
            line = QStringLiteral("text %1 %2 '%3'").arg(at(2)).arg(at(3)).arg(text);
        }
        if (continues) {
            out.last().chop(1);
            out.last() += text + QLatin1Char('\'');
        } else {
            out << line;
        }
        continues = at(1) == 0xB1 && at(2) != 0x0A && at(6) > 0 && at(6) != 0xFF;
    }
    return out;
}

class ActionTest : public TabletTest
{
protected:
    Trace trace;
    TraceSink sink{trace};
    TraceCenter center{trace};
    TraceSleeper sleeps;
    platform::TestDocumentOpener opener;
    std::unique_ptr<Runner> runner;
    std::vector<std::unique_ptr<CTablet>> others;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;

    void SetUp() override
    {
        TabletTest::SetUp();
        platform::setEventSink(&sink);
        platform::setNotificationCenter(&center);
        platform::setDocumentOpener(&opener);
        sleeps.trace = &trace;
        devicelink::setSleeper(&sleeps);
        CGlobalData::g_key_select = 0;
        CGlobalData::TabletArray[0] = tablet.get();
        runner = std::make_unique<Runner>(trace);
        runner->m_nProductId = kProductId;
    }

    void TearDown() override
    {
        runner.reset();
        for (CTablet *&slot : CGlobalData::TabletArray)
            slot = nullptr;
        others.clear();
        TabletTest::TearDown(); // the fake driver restores the centre
    }

    // A further device object in `slot`, of type code `type`, with a
    // settings record when `record` is set.
    CTablet *addDevice(int slot, uint8_t type, bool record, int productId)
    {
        others.push_back(std::make_unique<CTablet>());
        CTablet *device = others.back().get();
        device->m_DeviceAttributes.DeviceType[1] = type;
        device->m_DeviceAttributes.vend_pid = int16_t(productId);
        device->m_nPid = productId;
        if (record)
            device->m_pDevicesXMLData = tabletRecord();
        CGlobalData::TabletArray[slot] = device;
        return device;
    }

    // Runs an assignment's press and release; the trace of each.
    std::pair<QString, QString> pressAndRelease(int16_t group, int16_t id, const char *data, bool remote = false)
    {
        trace.clear();
        runner->ParseKeyCustomFunction(group, id, data, true, remote);
        const QString press = trace.text();
        trace.clear();
        runner->ParseKeyCustomFunction(group, id, data, false, remote);
        const QString release = trace.text();
        trace.clear();
        return {press, release};
    }
};

} // namespace quill::test
