// quillmere-simulator: plays one device of the family over a virtual-device
// socket, sends the input reports of a script and prints every output report
// it receives as hex, one per line.

#include "SimulatorScript.h"

#include "common/DeviceKey.h"
#include "platform/VirtualHidDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <deque>
#include <unistd.h>

using namespace quill;
using namespace quill::platform;
using namespace quill::tools;

namespace {

// Pipe from the signal handler to the event loop: [0] is the end a notifier in main reads, [1] the
// end onSignal writes. It is global because a signal handler receives no context pointer. main
// installs the handlers only after pipe() has filled both ends.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls, allocation and stdio are off limits. write() is
// async-signal-safe, so one byte wakes the event loop and the notifier in main does the real
// shutdown there.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Messages go to stderr so that they don't mix with the hex lines on stdout.
void say(const QString &text)
{
    QTextStream(stderr) << "simulator: " << text << Qt::endl;
}

// Runs the script as a state machine on the event loop. next() carries out steps until one has to
// wait, sets m_waiting and returns; a device signal or m_timer then ends the wait through
// finishStep(), which posts next() again. A Sleep ends normally when the timer fires, while for
// the other waits the timer means failure. Exit codes are 0 for a normal end, 1 when plugging in
// fails and 2 for a timeout.
class Player : public QObject
{
public:
    Player(VirtualHidDevice &device, QString folder, QString name, int timeoutMs, bool exitAtEnd)
        : m_device(device), m_folder(std::move(folder)), m_name(std::move(name)), m_timeoutMs(timeoutMs),
          m_exitAtEnd(exitAtEnd)
    {
        connect(&m_device, &VirtualHidDevice::outputReport, this, [this](const QByteArray &r) {
            const QString line = toHex(reinterpret_cast<const uint8_t *>(r.constData()), size_t(r.size()));
            std::fputs(line.toLatin1().constData(), stdout);
            std::fputc('\n', stdout);
            // A piped stdout is block-buffered, so without the flush a reading program would get
            // the line late.
            std::fflush(stdout);
            // Stored even when no step is waiting, so a later WaitOutput can still match a report
            // that came early. It must be stored before advanceWhenSeen(), which reads only
            // m_outputs.
            m_outputs.push_back(r);
            if (m_waiting && m_current.kind == ScriptStep::WaitOutput)
                advanceWhenSeen();
        });
        connect(&m_device, &VirtualHidDevice::hostConnected, this, [this] {
            say(QStringLiteral("a program opened the device"));
            if (m_waiting && m_current.kind == ScriptStep::WaitHost)
                finishStep();
        });
        connect(&m_device, &VirtualHidDevice::hostDisconnected, this,
                [] { say(QStringLiteral("a program closed the device")); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
    }

    // Appends steps and may be called while the script is running. During a wait nothing is
    // posted, since finishStep() will call next(). An empty list still posts next(), which lets
    // the exit-at-end check run for an empty script.
    void add(const std::vector<ScriptStep> &steps)
    {
        m_steps.insert(m_steps.end(), steps.begin(), steps.end());
        if (!m_waiting)
            QTimer::singleShot(0, this, [this] { next(); });
    }
    void setInputOpen(bool open) { m_inputOpen = open; }

    // Used for the first plug-in and for the PlugIn step, so a device that returns after Unplug
    // has the same folder and socket name as before.
    bool plugIn()
    {
        if (!m_device.plugIn(m_folder, m_name))
            return false;
        const HidDeviceProperties &p = m_device.identity().properties;
        say(QStringLiteral("plugged in %1 (%2:%3) at %4")
                .arg(p.product)
                .arg(p.vendorId, 4, 16, QLatin1Char('0'))
                .arg(p.productId, 4, 16, QLatin1Char('0'))
                .arg(m_device.socketPath()));
        return true;
    }

    // Unplugs before asking the event loop to stop. exit() only has an effect while the loop runs,
    // so this must not be used for failures before app.exec().
    void finish(int code)
    {
        m_device.unplug();
        QCoreApplication::exit(code);
    }

private:
    void next()
    {
        // add() and finishStep() can each have posted a call. A second one arriving during a wait
        // would overwrite m_current and lose the step being waited for.
        if (m_waiting)
            return;
        while (!m_steps.empty()) {
            m_current = m_steps.front();
            m_steps.pop_front();
            switch (m_current.kind) {
            case ScriptStep::Report:
                // With no program connected the report is dropped, not queued, and the script
                // carries on. A script that needs it delivered has to wait for the host first.
                if (m_device.sendInputReport(m_current.bytes) == 0)
                    say(QStringLiteral("no program has the device open; not sent: %1").arg(m_current.text));
                continue;
            case ScriptStep::Unplug:
                m_device.unplug();
                say(QStringLiteral("unplugged"));
                continue;
            case ScriptStep::PlugIn:
                if (!plugIn())
                    return finish(1);
                continue;
            case ScriptStep::Quit:
                return finish(0);
            case ScriptStep::Sleep:
                m_waiting = true;
                m_timer.start(m_current.ms);
                return;
            case ScriptStep::WaitHost:
                // A program that already has the device open satisfies the step at once;
                // hostConnected would not come again for it.
                if (m_device.hostCount() > 0)
                    continue;
                m_waiting = true;
                m_timer.start(m_timeoutMs);
                return;
            case ScriptStep::WaitOutput:
                m_waiting = true;
                // The timer must start before the stored reports are searched. On an immediate
                // match finishStep() stops it; started afterwards, it would run on and report a
                // timeout for a finished step.
                m_timer.start(m_timeoutMs);
                advanceWhenSeen();
                return;
            }
        }
        // An empty queue is not the end while standard input can still supply commands.
        if (m_exitAtEnd && !m_inputOpen)
            finish(0);
    }

    // Looks for a report that starts with the step's bytes, moving m_seen past every report it
    // examines, matching or not. Each report can therefore satisfy one wait at most, and skipped
    // ones are not looked at again. With reports A, B, A, a first wait for A leaves m_seen at 1; a
    // second skips B, matches the last and leaves it at 3.
    void advanceWhenSeen()
    {
        while (m_seen < m_outputs.size()) {
            if (m_outputs[m_seen++].startsWith(m_current.bytes))
                return finishStep();
        }
    }

    // Stops the timer so that it can't fire into the following step. next() is posted instead of
    // called because this may be running inside next() itself, by way of advanceWhenSeen().
    void finishStep()
    {
        m_timer.stop();
        m_waiting = false;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void onTimer()
    {
        if (m_current.kind == ScriptStep::Sleep)
            return finishStep();
        say(QStringLiteral("timed out: %1").arg(m_current.text));
        // m_waiting stays true, so a next() still pending returns without running more steps.
        finish(2);
    }

    // Not owned; main declares the device before the player, so it is destroyed after it.
    VirtualHidDevice &m_device;
    QString m_folder, m_name;
    int m_timeoutMs;
    bool m_exitAtEnd;
    bool m_inputOpen = false;
    std::deque<ScriptStep> m_steps;
    ScriptStep m_current;
    bool m_waiting = false;
    QTimer m_timer;
    std::vector<QByteArray> m_outputs;
    // Index of the first report in m_outputs that no wait has examined. It stays valid because
    // m_outputs only grows.
    size_t m_seen = 0;
};

bool loadIdentity(const QString &path, VirtualDeviceIdentity &id)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    QString error;
    if (!identityFromJson(f.readAll(), id, &error)) {
        say(QStringLiteral("%1 is not a device identity: %2").arg(path, error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmere-simulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays one Quillmere device over a virtual-device socket in QUILLMERE_VIRTUAL_HID_DIR.\n"
                       "Every output report the device receives is printed as hex, one per line.\n\n")
        + scriptHelp());
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("commands"), QStringLiteral("Script commands, each one argument."));
    QCommandLineOption product(QStringLiteral("product"), QStringLiteral("Product id of a built-in sample device (e.g. 0x520C)."), QStringLiteral("id"));
    QCommandLineOption identity(QStringLiteral("identity"), QStringLiteral("A device identity JSON file."), QStringLiteral("file"));
    QCommandLineOption dirOpt(QStringLiteral("dir"), QStringLiteral("The virtual-device folder (default: $QUILLMERE_VIRTUAL_HID_DIR)."), QStringLiteral("folder"));
    QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("The socket's file name."), QStringLiteral("name"));
    QCommandLineOption stringOpt(QStringLiteral("string"), QStringLiteral("Replace a string descriptor: INDEX=HEX (empty HEX removes it)."), QStringLiteral("index=hex"));
    QCommandLineOption addressOpt(QStringLiteral("address"), QStringLiteral("The device's address (descriptor 103), twelve hex digits."), QStringLiteral("hex"));
    QCommandLineOption scriptOpt(QStringLiteral("script"), QStringLiteral("Read commands from a file ('-': standard input, as typed)."), QStringLiteral("file"));
    QCommandLineOption exitOpt(QStringLiteral("exit"), QStringLiteral("Unplug and exit when the script ends."));
    QCommandLineOption timeoutOpt(QStringLiteral("timeout"), QStringLiteral("Milliseconds a wait command waits (default 10000)."), QStringLiteral("ms"), QStringLiteral("10000"));
    QCommandLineOption listOpt(QStringLiteral("list"), QStringLiteral("List the built-in sample devices."));
    parser.addOptions({product, identity, dirOpt, nameOpt, stringOpt, addressOpt, scriptOpt, exitOpt, timeoutOpt, listOpt});
    parser.process(app);

    if (parser.isSet(listOpt)) {
        // Only --list uses these ids; --product looks up the resource file directly. A new sample
        // needs an entry here to be listed.
        for (const char *pid : {"5201", "5202", "5203", "5204", "5205", "520A", "520B", "520C", "520D", "5211", "5214"}) {
            VirtualDeviceIdentity id;
            if (loadIdentity(QStringLiteral(":/devices/%1.json").arg(QLatin1String(pid)), id))
                std::printf("0x%s  %s\n", pid, qPrintable(id.properties.product));
        }
        return 0;
    }

    VirtualDeviceIdentity id;
    if (parser.isSet(identity)) {
        if (!loadIdentity(parser.value(identity), id))
            return 1;
    } else if (parser.isSet(product)) {
        bool ok = false;
        // Base 0 takes the base from the prefix: "0x520C" and "21004" both give 0x520C and so
        // ":/devices/520C.json", while "520" is read as decimal and looks for 0208.json.
        const uint pid = parser.value(product).toUInt(&ok, 0);
        const QString file = QStringLiteral(":/devices/%1.json").arg(QString::number(pid, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        if (!ok || !QFile::exists(file) || !loadIdentity(file, id)) {
            say(QStringLiteral("no sample device for product %1 (see --list)").arg(parser.value(product)));
            return 1;
        }
    } else {
        say(QStringLiteral("give --product or --identity"));
        return 1;
    }
    for (const QString &s : parser.values(stringOpt)) {
        const int eq = s.indexOf(QLatin1Char('='));
        bool ok = false;
        const int index = s.left(eq).toInt(&ok, 0);
        std::vector<uint8_t> bytes;
        // The test for a missing '=' is needed because left(-1) returns the whole string, so a
        // bare "5" would otherwise pass as index 5.
        if (eq < 0 || !ok || index < 0 || index > 255 || !parseHexBytes(s.mid(eq + 1), bytes)) {
            say(QStringLiteral("--string takes INDEX=HEX, not %1").arg(s));
            return 1;
        }
        if (bytes.empty())
            id.strings.erase(index);
        else
            id.strings[index] = bytes;
    }
    // Handled after --string, so the address wins if both set descriptor 103.
    if (parser.isSet(addressOpt)) {
        std::array<uint8_t, 6> mac{};
        if (!addressFromDeviceKey(("M" + parser.value(addressOpt).toLower()).toStdString(), mac)) {
            say(QStringLiteral("--address takes twelve hex digits"));
            return 1;
        }
        // A USB string descriptor starts with its total length and type 3; two header bytes and
        // six address bytes make 8.
        id.strings[103] = {8, 3, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]};
    }

    const QString folder = parser.isSet(dirOpt) ? parser.value(dirOpt) : qEnvironmentVariable("QUILLMERE_VIRTUAL_HID_DIR");
    if (folder.isEmpty()) {
        say(QStringLiteral("set QUILLMERE_VIRTUAL_HID_DIR or give --dir"));
        return 1;
    }
    // The process id keeps simulators of the same product apart in one folder, as in
    // 520c-1234.sock.
    const QString name = parser.isSet(nameOpt)
                             ? parser.value(nameOpt)
                             : QStringLiteral("%1-%2.sock").arg(id.properties.productId, 4, 16, QLatin1Char('0')).arg(QCoreApplication::applicationPid());
    // Keeps the length within 12 to 64: 8 becomes 12, 20 stays 20 and 100 becomes 64.
    const int reportLength = std::max(12, std::min(64, id.properties.maxInputReportSize));

    std::vector<ScriptStep> steps;
    // Script file lines come first, then the command-line arguments. Both are parsed before the
    // device is plugged in, so a bad command ends the program before a socket appears.
    auto addLine = [&](const QString &line, const QString &where) {
        QString error;
        if (!parseScriptLine(line, reportLength, steps, error)) {
            say(QStringLiteral("%1: %2").arg(where, error));
            return false;
        }
        return true;
    };
    const bool fromStdin = parser.value(scriptOpt) == QLatin1String("-");
    if (parser.isSet(scriptOpt) && !fromStdin) {
        QFile f(parser.value(scriptOpt));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            say(QStringLiteral("cannot read %1").arg(f.fileName()));
            return 1;
        }
        int lineNo = 0;
        while (!f.atEnd()) {
            if (!addLine(QString::fromUtf8(f.readLine()), QStringLiteral("%1:%2").arg(f.fileName()).arg(++lineNo)))
                return 1;
        }
    }
    for (const QString &c : parser.positionalArguments()) {
        if (!addLine(c, QStringLiteral("command")))
            return 1;
    }

    VirtualHidDevice device(id);
    Player player(device, folder, name, parser.value(timeoutOpt).toInt(), parser.isSet(exitOpt));

    if (::pipe(g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
            player.finish(0);
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    if (!player.plugIn())
        return 1;
    // Only posts next(), which can't run until app.exec(). The setInputOpen(true) below therefore
    // takes effect before the first end-of-script check.
    player.add(steps);

    // What standard input gave after its last whole line; it lives as long
    // as the loop that fills it.
    QByteArray pendingInput;
    if (fromStdin) {
        player.setInputOpen(true);
        auto *in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QByteArray *pending = &pendingInput;
        // in and pending are captured by value because both pointers are local to this block,
        // which ends before the loop starts. The objects they point to live on.
        QObject::connect(in, &QSocketNotifier::activated, &app, [&, in, pending] {
            char buf[4096];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                // At end of input the descriptor stays readable, so an enabled notifier would fire
                // without pause.
                in->setEnabled(false);
                player.setInputOpen(false);
                if (parser.isSet(exitOpt))
                    player.add({ScriptStep{ScriptStep::Quit, {}, 0, QStringLiteral("end of input")}});
                return;
            }
            pending->append(buf, int(n));
            int nl;
            // One read may hold several lines or part of one: "a\nb\nc" runs a and b and keeps "c"
            // for the next read to complete.
            while ((nl = pending->indexOf('\n')) >= 0) {
                std::vector<ScriptStep> more;
                QString error;
                if (!parseScriptLine(QString::fromUtf8(pending->left(nl)), reportLength, more, error))
                    say(error);
                pending->remove(0, nl + 1);
                player.add(more);
            }
        });
    }
    return app.exec();
}
