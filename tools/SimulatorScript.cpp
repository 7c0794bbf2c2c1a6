/*
 * Turns a line of simulator script into steps, each holding the bytes of a report or an action.
 * parseScriptLine() cuts off the comment, splits the words and reads the arguments as numbers,
 * unless the command takes hex bytes or an address, then fills a zeroed buffer through put().
 * Finished steps go to the end of the caller's vector and a rejected line leaves it untouched, so
 * lines can be parsed one after another into the same vector. No state is kept between calls.
 * scriptHelp() lists the commands by hand, so a new command has to be added in both places.
 */
#include "SimulatorScript.h"

#include "common/DeviceKey.h"
#include "platform/HidManager.h"

#include <QStringList>
#include <array>

namespace quill::tools {

namespace {

// The base is given outright, so 010 reads as ten and not as octal eight; 0x1F gives 31. Text that
// is no number, or a number beyond 64 bits, returns false and leaves `out` at 0.
bool number(const QString &s, long long &out)
{
    bool ok = false;
    out = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toLongLong(&ok, 16) : s.toLongLong(&ok, 10);
    return ok;
}

QByteArray zeroed(int length)
{
    return QByteArray(length, '\0');
}

// Keeps the low eight bits: -5 is stored as 0xFB. An offset past the end is dropped silently; `at`
// must not be negative.
void put(QByteArray &r, int at, long long v)
{
    if (at < r.size())
        r[at] = static_cast<char>(v & 0xFF);
}

// A pen report: status, 24-bit X and Y (high bytes at 10 and 11), pressure, tilts.
QByteArray penReport(int length, int status, long long x, long long y, long long pressure, long long tx, long long ty)
{
    // Twelve bytes is the least that holds the high coordinate bytes, so a shorter length is
    // raised instead of losing them in put(). With x = 0x12345, byte 2 gets 0x45, byte 3 gets 0x23
    // and byte 10 gets 0x01.
    QByteArray r = zeroed(std::max(length, 12));
    put(r, 0, 2);
    put(r, 1, status);
    put(r, 2, x);
    put(r, 3, x >> 8);
    put(r, 4, y);
    put(r, 5, y >> 8);
    put(r, 6, pressure);
    put(r, 7, pressure >> 8);
    put(r, 8, tx);
    put(r, 9, ty);
    put(r, 10, x >> 16);
    put(r, 11, y >> 16);
    return r;
}

bool address(const QString &text, std::array<uint8_t, 6> &out)
{
    QString key = text;
    // Bare digits get the leading M of a device key, and a key pasted whole keeps its own. The
    // test is case-sensitive.
    if (!key.startsWith(QLatin1Char('M')))
        key.prepend(QLatin1Char('M'));
    return addressFromDeviceKey(key.toStdString(), out);
}

} // namespace

QString scriptHelp()
{
    return QStringLiteral(
        "Script commands (one per line or argument; numbers decimal or 0x hex; # starts a comment):\n"
        "  hover X Y [TILTX TILTY]         pen in range, tip up (status A0)\n"
        "  touch X Y PRESSURE [TX TY]      tip down (status A1)\n"
        "  move X Y PRESSURE [TX TY]       the same as touch, at a new point\n"
        "  lift X Y                        tip up again (status A0, pressure 0)\n"
        "  leave                           the pen leaves (status C0)\n"
        "  pen STATUS X Y PRESSURE [TX TY] any pen status, e.g. 0xA2 (barrel button), 0x20 (second pen), 0xE1 (eraser)\n"
        "  keys [K ...]                    key report 0xF0 with keys K (1-20) down; none: all up\n"
        "  dial INDEX STEPS                dial 0 or 1 turned STEPS (negative: back), one report a step\n"
        "  status CAT SUB LEN [V ...]      pen-display status reply 02 B5 00 CAT SUB LEN V...\n"
        "  connect SLOT TYPE ADDRESS       dongle report 0xF8: a device of class TYPE connects in SLOT\n"
        "  disconnect SLOT TYPE ADDRESS    dongle report 0xF8: it disconnects\n"
        "  battery LEVEL [CHARGING]        battery reply 02 F2 01 LEVEL CHARGING\n"
        "  report HEX...                   any report, zero-filled to the report length\n"
        "  raw HEX...                      exactly these bytes\n"
        "  sleep MS                        wait\n"
        "  wait-host                       wait until a program opened the device\n"
        "  wait-output HEX...              wait for an output report starting with these bytes\n"
        "  unplug | plug | quit\n");
}

bool parseScriptLine(const QString &lineIn, int reportLength, std::vector<ScriptStep> &out, QString &error)
{
    QString line = lineIn;
    const int hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        line.truncate(hash);
    const QStringList t = line.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Blank and comment-only lines succeed without adding a step, so steps and lines need not
    // match in number.
    if (t.isEmpty())
        return true;
    const QString cmd = t[0].toLower();
    std::vector<long long> n;
    // Words such as A0 or a hex address would fail number(), so for these commands `n` stays empty
    // and the branches below read `t` themselves.
    const bool hexArgs = cmd == QLatin1String("report") || cmd == QLatin1String("raw")
                         || cmd == QLatin1String("wait-output") || cmd == QLatin1String("connect")
                         || cmd == QLatin1String("disconnect");
    if (!hexArgs) {
        for (int i = 1; i < t.size(); ++i) {
            long long v;
            if (!number(t[i], v)) {
                error = QStringLiteral("\"%1\" is not a number").arg(t[i]);
                return false;
            }
            n.push_back(v);
        }
    }
    auto need = [&](size_t lo, size_t hi) {
        if (n.size() < lo || n.size() > hi) {
            error = QStringLiteral("%1 takes %2 to %3 numbers").arg(cmd).arg(lo).arg(hi);
            return false;
        }
        return true;
    };
    // Gives 0 for an optional argument that was left out, such as a tilt. Required ones are read
    // as n[i] directly, which is valid only after need() has passed.
    auto arg = [&](size_t i) { return i < n.size() ? n[i] : 0; };
    ScriptStep step;
    step.text = lineIn.trimmed();

    if (cmd == QLatin1String("hover")) {
        if (!need(2, 4))
            return false;
        step.bytes = penReport(reportLength, 0xA0, n[0], n[1], 0, arg(2), arg(3));
    } else if (cmd == QLatin1String("touch") || cmd == QLatin1String("move")) {
        if (!need(3, 5))
            return false;
        step.bytes = penReport(reportLength, 0xA1, n[0], n[1], n[2], arg(3), arg(4));
    } else if (cmd == QLatin1String("lift")) {
        if (!need(2, 2))
            return false;
        step.bytes = penReport(reportLength, 0xA0, n[0], n[1], 0, 0, 0);
    } else if (cmd == QLatin1String("leave")) {
        if (!need(0, 0))
            return false;
        step.bytes = penReport(reportLength, 0xC0, 0, 0, 0, 0, 0);
    } else if (cmd == QLatin1String("pen")) {
        if (!need(4, 6))
            return false;
        step.bytes = penReport(reportLength, static_cast<int>(n[0]), n[1], n[2], n[3], arg(4), arg(5));
    } else if (cmd == QLatin1String("keys")) {
        step.bytes = zeroed(std::max(reportLength, 8));
        put(step.bytes, 0, 2);
        put(step.bytes, 1, 0xF0);
        for (long long k : n) {
            if (k < 1 || k > 20) {
                error = QStringLiteral("keys are 1 to 20");
                return false;
            }
            // Eight keys to a byte from byte 2 on, lowest bit first: key 1 is bit 0 of byte 2, key
            // 9 bit 0 of byte 3, key 20 bit 3 of byte 4. The OR keeps keys already set, so a
            // repeated key changes nothing. The range check has to come first, as key 0 would
            // shift by -1.
            step.bytes[int(2 + (k - 1) / 8)] = static_cast<char>(step.bytes[int(2 + (k - 1) / 8)] | (1 << ((k - 1) % 8)));
        }
    } else if (cmd == QLatin1String("dial")) {
        if (!need(2, 2) || n[0] < 0 || n[0] > 1) {
            error = QStringLiteral("dial INDEX(0 or 1) STEPS");
            return false;
        }
        // The code tells only dial and direction; the amount is the number of reports. "dial 1 -3"
        // appends three reports with 0x08 in byte 7, and 0 steps appends none and still succeeds.
        const int code = n[0] == 0 ? (n[1] > 0 ? 0x01 : 0x02) : (n[1] > 0 ? 0x04 : 0x08);
        for (long long i = 0; i < std::llabs(n[1]); ++i) {
            ScriptStep s = step;
            s.bytes = zeroed(std::max(reportLength, 8));
            put(s.bytes, 0, 2);
            put(s.bytes, 1, 0xF0);
            put(s.bytes, 7, code);
            out.push_back(s);
        }
        // The loop has appended its own steps; going on to the end would add one more with no
        // bytes.
        return true;
    } else if (cmd == QLatin1String("status")) {
        // Thirteen numbers written from byte 3 end at byte 15, the last of the 16-byte minimum
        // below.
        if (!need(3, 3 + 10))
            return false;
        step.bytes = zeroed(std::max(reportLength, 16));
        put(step.bytes, 0, 2);
        put(step.bytes, 1, 0xB5);
        for (size_t i = 0; i < n.size(); ++i)
            put(step.bytes, int(3 + i), n[i]);
    } else if (cmd == QLatin1String("battery")) {
        if (!need(1, 2))
            return false;
        step.bytes = zeroed(std::max(reportLength, 8));
        put(step.bytes, 0, 2);
        put(step.bytes, 1, 0xF2);
        put(step.bytes, 2, 1);
        put(step.bytes, 3, n[0]);
        put(step.bytes, 4, arg(1));
    } else if (cmd == QLatin1String("connect") || cmd == QLatin1String("disconnect")) {
        long long slot = 0, type = 0;
        std::array<uint8_t, 6> mac{};
        // The count is tested first, so t[1] to t[3] are read only when they exist.
        if (t.size() != 4 || !number(t[1], slot) || !number(t[2], type) || !address(t[3], mac)) {
            error = QStringLiteral("%1 SLOT TYPE ADDRESS (twelve hex digits)").arg(cmd);
            return false;
        }
        step.bytes = zeroed(std::max(reportLength, 16));
        put(step.bytes, 0, 2);
        put(step.bytes, 1, 0xF8);
        put(step.bytes, 2, cmd == QLatin1String("connect") ? 0x02 : 0x01);
        put(step.bytes, 3, slot);
        put(step.bytes, 4, type);
        for (int i = 0; i < 6; ++i)
            put(step.bytes, 10 + i, mac[size_t(i)]);
    } else if (cmd == QLatin1String("report") || cmd == QLatin1String("raw") || cmd == QLatin1String("wait-output")) {
        std::vector<uint8_t> bytes;
        if (!platform::parseHexBytes(t.mid(1).join(QLatin1Char(' ')), bytes) || bytes.empty()) {
            error = QStringLiteral("%1 takes hex bytes").arg(cmd);
            return false;
        }
        step.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
        // A report already longer than `reportLength` is kept whole. The prefix for wait-output
        // must stay unpadded, or the zeros would become part of what is waited for.
        if (cmd == QLatin1String("report") && step.bytes.size() < reportLength)
            step.bytes.append(QByteArray(reportLength - step.bytes.size(), '\0'));
        if (cmd == QLatin1String("wait-output"))
            step.kind = ScriptStep::WaitOutput;
    } else if (cmd == QLatin1String("sleep")) {
        if (!need(1, 1) || n[0] < 0) {
            error = QStringLiteral("sleep MS");
            return false;
        }
        step.kind = ScriptStep::Sleep;
        // Capped at one hour before the cast, so a huge number cannot overflow the int.
        step.ms = static_cast<int>(std::min(n[0], 3600000LL));
    } else if (cmd == QLatin1String("wait-host")) {
        step.kind = ScriptStep::WaitHost;
    } else if (cmd == QLatin1String("unplug")) {
        step.kind = ScriptStep::Unplug;
    } else if (cmd == QLatin1String("plug")) {
        step.kind = ScriptStep::PlugIn;
    } else if (cmd == QLatin1String("quit")) {
        step.kind = ScriptStep::Quit;
    } else {
        error = QStringLiteral("unknown command \"%1\"").arg(t[0]);
        return false;
    }
    out.push_back(step);
    return true;
}

} // namespace quill::tools
