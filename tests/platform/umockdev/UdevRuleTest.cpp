// The installed device access rule applied to an emulated kernel's devices,
// the way udev applies it: every rule line whose matches all hold on a device
// (ATTRS and SUBSYSTEMS looking up its parents) gives that device its tags
// and properties.

#include "EmulatedHidDevice.h"

#include "support/Programs.h"
#include "support/SampleDevices.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <fnmatch.h>
#include <libudev.h>

using namespace quill;

namespace {

// What the rules have given a device so far. It is filled line by line and read back by
// keyMatches, so a later line can match on a property that an earlier one set.
struct Outcome {
    QSet<QString> tags;
    QMap<QString, QString> env;
};

// udev's patterns: shell globs, alternatives split by "|".
bool globMatches(const QString &pattern, const QString &value)
{
    // An empty pattern splits into one empty alternative, which matches just an empty value.
    // "hidraw*|event*" takes "event3" at its second alternative.
    for (const QString &alternative : pattern.split(QLatin1Char('|'))) {
        if (fnmatch(alternative.toUtf8().constData(), value.toUtf8().constData(), 0) == 0)
            return true;
    }
    return false;
}

QString text(const char *value)
{
    // Null stands for a value the device does not have, which the parent walk in keyMatches relies
    // on. Trimming drops the newline that a sysfs attribute may end with.
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// Says whether the pattern fits; the caller applies == or !=. Apart from the parent walk, a
// missing value counts as empty, so != against a non-empty plain pattern holds for it.
bool keyMatches(udev_device *dev, const QString &key, const QString &pattern, const Outcome &so_far)
{
    // Splits a key with an argument: ATTRS{idVendor} gives ATTRS and idVendor. A plain key such as
    // KERNEL does not match and is used whole, with an empty argument.
    static const QRegularExpression braced(QStringLiteral(R"(^(\w+)\{([^}]+)\}$)"));
    const QRegularExpressionMatch m = braced.match(key);
    const QString name = m.hasMatch() ? m.captured(1) : key;
    const QByteArray arg = m.captured(2).toUtf8();
    if (name == QLatin1String("SUBSYSTEM"))
        return globMatches(pattern, text(udev_device_get_subsystem(dev)));
    if (name == QLatin1String("KERNEL"))
        return globMatches(pattern, text(udev_device_get_sysname(dev)));
    if (name == QLatin1String("ENV")) {
        // A property set by an earlier rule line hides the one the device came with.
        const QString value = so_far.env.contains(m.captured(2)) ? so_far.env.value(m.captured(2))
                                                                  : text(udev_device_get_property_value(dev, arg.constData()));
        return globMatches(pattern, value);
    }
    if (name == QLatin1String("ATTR"))
        return globMatches(pattern, text(udev_device_get_sysattr_value(dev, arg.constData())));
    if (name == QLatin1String("ATTRS") || name == QLatin1String("SUBSYSTEMS")) {
        // Starts at the device itself, then climbs. The parents belong to the child device, so
        // they are not released here.
        for (udev_device *d = dev; d; d = udev_device_get_parent(d)) {
            const QString value = name == QLatin1String("ATTRS") ? text(udev_device_get_sysattr_value(d, arg.constData()))
                                                                  : text(udev_device_get_subsystem(d));
            // A level without the attribute is skipped; otherwise a pattern like "*" would match
            // on its absence.
            if (!value.isNull() && globMatches(pattern, value))
                return true;
        }
        return false;
    }
    // Fails the test, so a rule that starts using another key is noticed instead of quietly not
    // matching.
    ADD_FAILURE() << "the test does not know the match key " << key.toStdString();
    return false;
}

// Runs the rule lines in order over one device and returns what they gave it. A path that udev
// cannot open fails the test and gives an empty outcome.
Outcome apply(const QString &rules, udev *context, const QByteArray &syspath)
{
    Outcome out;
    udev_device *dev = udev_device_new_from_syspath(context, syspath.constData());
    EXPECT_NE(dev, nullptr) << syspath.constData();
    if (!dev)
        return out;
    // Takes one part of a line into key, operator and quoted value: SUBSYSTEM=="hidraw" gives
    // SUBSYSTEM, == and hidraw.
    static const QRegularExpression item(QStringLiteral(R"re(^\s*([\w{}./-]+)\s*(==|!=|\+=|=)\s*"([^"]*)"\s*$)re"));
    for (const QString &line : rules.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        bool matches = true;
        QList<QRegularExpressionMatch> assignments;
        // The split does not look at quotes, so a value with a comma in it would be cut and fail
        // the expectation below.
        for (const QString &part : line.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = item.match(part);
            EXPECT_TRUE(m.hasMatch()) << part.toStdString();
            const QString op = m.captured(2);
            // The pattern's result must equal "the operator is ==": a fitting pattern under !=
            // gives true against false, and the line fails. Once a key has failed, the && skips
            // the look-up for the rest.
            if (op == QLatin1String("==") || op == QLatin1String("!="))
                matches = matches && (keyMatches(dev, m.captured(1), m.captured(3), out) == (op == QLatin1String("==")));
            else
                assignments << m;
        }
        // Assignments wait until the whole line is read, because a match key may also stand after
        // them.
        if (!matches)
            continue;
        // Tags and properties are what the test looks at; other assignments are passed over. Both
        // = and += add a tag, while a property set again takes the new value.
        for (const QRegularExpressionMatch &m : assignments) {
            if (m.captured(1) == QLatin1String("TAG"))
                out.tags << m.captured(3);
            else if (m.captured(1).startsWith(QLatin1String("ENV{")))
                out.env.insert(m.captured(1).mid(4).chopped(1), m.captured(3));
        }
    }
    udev_device_unref(dev);
    return out;
}

} // namespace

TEST(UdevRule, TheFamilysNodesAreTheSeatUsersAndNoInputNodeIsHiddenFromTheDesktop)
{
    if (!test::EmulatedKernel::available())
        GTEST_SKIP() << "umockdev's preload library is not active (run under umockdev-wrapper): no emulated devices";
    test::EmulatedKernel kernel;
    if (!kernel.isWorking())
        GTEST_SKIP() << "umockdev's test bed does not redirect /sys here: no emulated devices";

    QTemporaryDir root;
    // The rule is read from an installed tree, so the test also fails when the install step leaves
    // the file out.
    ASSERT_TRUE(test::installBuild(root.path()));
    QFile file(root.filePath(QStringLiteral("lib/udev/rules.d/70-quillmere.rules")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString rules = QString::fromUtf8(file.readAll());

    test::EmulatedHidDevice tablet(kernel, test::sampleDevice("5201"),
                                   test::EmulatedHidDevice::vendorReportDescriptor(64, 64));
    ASSERT_TRUE(tablet.plugIn());
    // The driver's pen: a uinput device, with no USB parent, that says it is
    // the family's.
    GError *error = nullptr;
    // The event node sits below input90, so an ATTRS match on id/vendor finds 28bd at its parent.
    // The uinput node is added here as well, for the last row of the table.
    ASSERT_TRUE(umockdev_testbed_add_from_string(kernel.testbed(),
        "P: /devices/virtual/input/input90\nE: SUBSYSTEM=input\nE: PRODUCT=6/28bd/0/0\nA: name=Pen Tablet Tarn Pen\n"
        "A: id/vendor=28bd\nA: id/product=0000\n\n"
        "P: /devices/virtual/input/input90/event90\nN: input/event90\nE: DEVNAME=/dev/input/event90\n"
        "E: SUBSYSTEM=input\nA: dev=13:154\n\n"
        "P: /devices/virtual/misc/uinput\nN: uinput\nE: DEVNAME=/dev/uinput\nE: SUBSYSTEM=misc\nA: dev=10:223\n",
        &error)) << (error ? error->message : "");

    udev *context = udev_new();
    ASSERT_NE(context, nullptr);
    // What the rules must give: `uaccess` is the tag, `ignored` is LIBINPUT_IGNORE_DEVICE set to
    // 1, which no row expects. The kernel's input device is the pen node's path cut at its last
    // slash, so .../input5/event5 becomes .../input5.
    const struct {
        const char *what;
        QByteArray syspath;
        bool uaccess;
        bool ignored;
    } cases[] = {
        {"the hidraw node", tablet.hidrawSyspath(), true, false},
        {"the USB device", tablet.usbSyspath(), true, false},
        // The kernel's own nodes: the desktop's while the driver does not
        // serve the device, the seat user's for the driver to hold them.
        {"the kernel's node of the hidraw node's interface", tablet.eventSyspaths().at(0), true, false},
        {"the kernel's pen node", tablet.eventSyspaths().at(1), true, false},
        {"the kernel's input device", tablet.eventSyspaths().at(1).left(tablet.eventSyspaths().at(1).lastIndexOf('/')), false, false},
        {"the driver's pen node", "/sys/devices/virtual/input/input90/event90", false, false},
        {"the driver's input device", "/sys/devices/virtual/input/input90", false, false},
        {"uinput", "/sys/devices/virtual/misc/uinput", true, false},
    };
    for (const auto &c : cases) {
        const Outcome o = apply(rules, context, c.syspath);
        EXPECT_EQ(o.tags.contains(QStringLiteral("uaccess")), c.uaccess) << c.what;
        // Looks at properties set by the rules alone; one that was not set reads as an empty
        // string and so counts as not ignored.
        EXPECT_EQ(o.env.value(QStringLiteral("LIBINPUT_IGNORE_DEVICE")) == QLatin1String("1"), c.ignored) << c.what;
    }
    udev_unref(context);
}
