#include "platform/Displays.h"
#include "platform/DisplaysX11.h"
#include "platform/TestDisplays.h"

#include "support/Xvfb.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

using namespace quill::platform;

TEST(Displays, SpecGivesSizeOriginRotationAndNameInItsOrder)
{
    struct Case {
        const char *spec;
        bool ok;
        int count;
        DisplayInfo last;
        const char *lastName;
    };
    const Case cases[] = {
        {"1920x1080+0+0", true, 1, {1, 0, 0, 1920, 1080, 0, true, true}, "Display 1"},
        {"1920x1080+0+0,2560x1440+1920+0@90:Pen Display", true, 2,
         {2, 1920, 0, 2560, 1440, 90, false, true}, "Pen Display"},
        {"1280x1024-1280+56:Left", true, 1, {1, -1280, 56, 1280, 1024, 0, true, true}, "Left"},
        {"1920x1080", false, 0, {}, ""},
        {"1920x1080+0+0@45", false, 0, {}, ""},
        {"0x1080+0+0", false, 0, {}, ""},
        {"1920x1080+0+0,garbage", false, 0, {}, ""},
    };
    for (const Case &c : cases) {
        std::vector<DisplayRecord> layout;
        ASSERT_EQ(parseDisplaySpec(QString::fromUtf8(c.spec), layout), c.ok) << c.spec;
        if (!c.ok)
            continue;
        ASSERT_EQ(int(layout.size()), c.count) << c.spec;
        const DisplayInfo &d = layout.back().info;
        EXPECT_EQ(d.id, c.last.id) << c.spec;
        EXPECT_EQ(d.x, c.last.x) << c.spec;
        EXPECT_EQ(d.y, c.last.y) << c.spec;
        EXPECT_EQ(d.width, c.last.width) << c.spec;
        EXPECT_EQ(d.height, c.last.height) << c.spec;
        EXPECT_EQ(d.rotation, c.last.rotation) << c.spec;
        EXPECT_EQ(d.main, c.last.main) << c.spec;
        EXPECT_EQ(layout.back().productName, QString::fromUtf8(c.lastName)) << c.spec;
        EXPECT_EQ(layout.back().uuid.size(), 36) << c.spec;
    }
}

TEST(Displays, ListsCopyIntoTheCallersArrayAndTellTheFullCount)
{
    auto inactive = TestDisplays::display(2, 1920, 0, 1280, 1024);
    inactive.info.active = false;
    TestDisplays displays({TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Main")),
                           inactive, TestDisplays::display(3, -800, 0, 800, 600)});
    DisplayInfo one[1];
    EXPECT_EQ(displays.onlineDisplays(one, 1), 3);
    EXPECT_EQ(one[0].id, 1u);
    DisplayInfo all[4];
    ASSERT_EQ(displays.activeDisplays(all, 4), 2);
    EXPECT_EQ(all[1].id, 3u);
    EXPECT_EQ(displays.mainDisplay(), 1u);
    EXPECT_EQ(displays.productName(1), QStringLiteral("Main"));
    EXPECT_TRUE(displays.productName(9).isEmpty());
    EXPECT_FALSE(displays.uuid(3).isEmpty());
}

TEST(Displays, EachCompletedChangeCallsEveryCallbackOnce)
{
    TestDisplays displays;
    int a = 0, b = 0;
    const int ha = displays.addReconfigurationCallback([&] { ++a; });
    int hb = 0;
    hb = displays.addReconfigurationCallback([&] {
        ++b;
        displays.removeReconfigurationCallback(hb); // removing itself while called is safe
    });

    displays.setLayout({TestDisplays::display(1, 0, 0, 1920, 1080),
                        TestDisplays::display(2, 1920, 0, 2560, 1440)});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);

    displays.setLayout(displays.layout()); // no change, no call
    EXPECT_EQ(a, 1);

    EXPECT_TRUE(displays.rotateDisplay(2, 90));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    DisplayInfo all[2];
    displays.onlineDisplays(all, 2);
    EXPECT_EQ(all[1].width, 1440);
    EXPECT_EQ(all[1].rotation, 90);

    displays.removeReconfigurationCallback(ha);
    displays.fireReconfiguration();
    EXPECT_EQ(a, 2);
}

TEST(Displays, ACallbackGoesWithItsContext)
{
    TestDisplays displays;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    displays.addReconfigurationCallback(context.get(), [&] { ++calls; });
    displays.fireReconfiguration();
    EXPECT_EQ(calls, 1);
    context.reset();
    displays.fireReconfiguration();
    EXPECT_EQ(calls, 1);
}

TEST(Displays, FixedLayoutCannotRotate)
{
    std::vector<DisplayRecord> layout;
    ASSERT_TRUE(parseDisplaySpec(QStringLiteral("1920x1080+0+0"), layout));
    StaticDisplays displays(layout);
    EXPECT_FALSE(displays.rotateDisplay(1, 90));
    DisplayInfo d[1];
    displays.onlineDisplays(d, 1);
    EXPECT_EQ(d[0].rotation, 0);
}

TEST(Displays, X11BackendReadsTheServersLayout)
{
    quill::test::Xvfb xvfb(1600, 900);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    std::unique_ptr<Displays> displays = createX11Displays();
    ASSERT_TRUE(displays);
    DisplayInfo d[4];
    ASSERT_EQ(displays->onlineDisplays(d, 4), 1);
    EXPECT_EQ(d[0].x, 0);
    EXPECT_EQ(d[0].y, 0);
    EXPECT_EQ(d[0].width, 1600);
    EXPECT_EQ(d[0].height, 900);
    EXPECT_TRUE(d[0].main);
    // Displays are numbered from 1, as the driver's rotation rule expects.
    EXPECT_EQ(d[0].id, 1u);
    EXPECT_FALSE(displays->productName(d[0].id).isEmpty());
    EXPECT_EQ(displays->uuid(d[0].id).size(), 36);
    // The virtual server's one output turns only to 0 degrees.
    EXPECT_FALSE(displays->rotateDisplay(d[0].id, 90));
    // An angle that is no quarter turn is refused, not taken as upright.
    EXPECT_FALSE(displays->rotateDisplay(d[0].id, 45));
    EXPECT_TRUE(displays->rotateDisplay(d[0].id, 0));
}

TEST(Displays, OnlyQuarterTurnsRotateTheTestLayout)
{
    struct Case { int degrees; bool done; double rotation; };
    const Case cases[] = {{90, true, 90}, {45, false, 0}, {-90, true, 270}, {450, true, 90}, {1, false, 0}};
    for (const Case &c : cases) {
        TestDisplays displays;
        EXPECT_EQ(displays.rotateDisplay(1, c.degrees), c.done) << c.degrees;
        DisplayInfo d[1];
        displays.onlineDisplays(d, 1);
        EXPECT_EQ(d[0].rotation, c.rotation) << c.degrees;
    }
}

TEST(Displays, EdidMonitorNameComesFromItsNameDescriptors)
{
    struct Case {
        const char *what;
        QByteArray edid;
        const char *name;
    };
    const Case cases[] = {
        {"one name descriptor", quill::test::edidBlock({{0xFC, "QMD2412"}}), "QMD2412"},
        {"after a serial and a range descriptor",
         quill::test::edidBlock({{0xFF, "SN123"}, {0xFD, QByteArray(13, '\x10')}, {0xFC, "Pen DisplayNe"}}), "Pen DisplayNe"},
        {"a long name goes on in a second descriptor", quill::test::edidBlock({{0xFC, "Pen DisplayNe"}, {0xFC, "ssa"}}),
         "Pen DisplayNessa"},
        {"no name descriptor", quill::test::edidBlock({{0xFF, "SN123"}}), ""},
        {"a short block", quill::test::edidBlock({{0xFC, "QMD2412"}}).left(127), ""},
        {"control bytes are damage", quill::test::edidBlock({{0xFC, QByteArray("QMD\x01" "2412", 8)}}), "QMD 2412"},
        {"an extension block after the base block", quill::test::edidBlock({{0xFC, "QMD2412"}}) + QByteArray(128, '\x02'),
         "QMD2412"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edidMonitorName(c.edid), QString::fromLatin1(c.name)) << c.what;
}

TEST(Displays, X11BackendNamesAnOutputAfterItsEdid)
{
    quill::test::Xvfb xvfb(1600, 900);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    // The test's own server: its one output gets the EDID a pen display sends.
    ASSERT_TRUE(xvfb.setMonitorName("Pen DisplayNessa"));

    std::unique_ptr<Displays> displays = createX11Displays();
    ASSERT_TRUE(displays);
    DisplayInfo d[2];
    ASSERT_EQ(displays->onlineDisplays(d, 2), 1);
    EXPECT_EQ(displays->productName(d[0].id), QStringLiteral("Pen DisplayNessa"));
}

TEST(Displays, TheScreenIsTheBoundingBoxOfTheTurnedLayout)
{
    // The test layout: 1920x1080 and, to its right, 2560x1440 turned to
    // portrait (1440x2560); the screen is their bounding box, as xrandr
    // makes it, neither kept at the old landscape width nor left grown.
    const DisplayInfo turned[] = {TestDisplays::display(1, 0, 0, 1920, 1080).info,
                                  TestDisplays::display(2, 1920, 0, 1440, 2560, QString(), 90).info};
    const ScreenSize screen = boundingScreen(turned, 2);
    EXPECT_EQ(screen.width, 1920 + 1440);
    EXPECT_EQ(screen.height, 2560);
    // Turned back: the screen shrinks to the landscape box again.
    const DisplayInfo back[] = {TestDisplays::display(1, 0, 0, 1920, 1080).info,
                                TestDisplays::display(2, 1920, 0, 2560, 1440).info};
    EXPECT_EQ(boundingScreen(back, 2).width, 4480);
    EXPECT_EQ(boundingScreen(back, 2).height, 1440);
    EXPECT_EQ(boundingScreen(nullptr, 0).width, 0);
}

#ifdef QUILLMERE_HAVE_X11LIBS
TEST(Displays, AfterATurnTheX11ScreenIsTheOutputsBoundingBox)
{
    // Xvfb's one output cannot turn, but it takes smaller modes: with its
    // output at 800x600 on a 1600x900 screen, a turn (to upright) leaves the
    // screen at the output's box, where the old code only ever grew it.
    quill::test::Xvfb xvfb(1600, 900);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    ::Display *dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const Window root = DefaultRootWindow(dpy);
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root);
    ASSERT_TRUE(res && res->ncrtc >= 1 && res->noutput >= 1);
    XRRModeInfo mode{};
    char name[] = "800x600";
    mode.width = 800;
    mode.height = 600;
    mode.dotClock = 800 * 600 * 60;
    mode.hTotal = 800;
    mode.vTotal = 600;
    mode.name = name;
    mode.nameLength = sizeof name - 1;
    const RRMode id = XRRCreateMode(dpy, root, &mode);
    XRRAddOutputMode(dpy, res->outputs[0], id);
    RROutput output = res->outputs[0];
    const Status set = XRRSetCrtcConfig(dpy, res, res->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0, &output, 1);
    XSync(dpy, False);
    XRRFreeScreenResources(res);
    if (set != RRSetConfigSuccess) {
        XCloseDisplay(dpy);
        GTEST_SKIP() << "this Xvfb takes no second mode";
    }
    EXPECT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), 1600);

    std::unique_ptr<Displays> displays = createX11Displays();
    ASSERT_TRUE(displays);
    DisplayInfo d[2];
    ASSERT_EQ(displays->onlineDisplays(d, 2), 1);
    EXPECT_EQ(d[0].width, 800);
    EXPECT_TRUE(displays->rotateDisplay(d[0].id, 0));

    XSync(dpy, False);
    int w = 0, h = 0;
    // Another client sees the new size once its connection hears of it.
    XRRSelectInput(dpy, root, RRScreenChangeNotifyMask);
    res = XRRGetScreenResources(dpy, root); // asks the server afresh
    XRRFreeScreenResources(res);
    Window r;
    int x, y;
    unsigned rw, rh, border, depth;
    XGetGeometry(dpy, root, &r, &x, &y, &rw, &rh, &border, &depth);
    w = int(rw);
    h = int(rh);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    XCloseDisplay(dpy);
}
#endif
