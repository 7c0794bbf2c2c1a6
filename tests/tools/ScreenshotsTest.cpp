// `make screenshots`: every registered window becomes one PNG at its form's
// size.

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

QString run(const QStringList &args, int *exitCode)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLMERE_SCREENSHOTS), args);
    if (!tool.waitForFinished(120000)) {
        tool.kill();
        tool.waitForFinished();
    }
    *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(Screenshots, EveryRegisteredWindowIsWrittenAtItsFormsSize)
{
    int code = 0;
    const QStringList names = run({QStringLiteral("--list")}, &code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(code, 0);

    QTemporaryDir out;
    run({out.path()}, &code);
    ASSERT_EQ(code, 0);

    // The boxes are transparent windows of exactly their form's size.
    const std::map<QString, QSize> formSizes = {
        {"ApplyToAllAPP_mode0", {432, 275}},     {"ApplyToAllAPP_mode4", {432, 275}},
        {"TitleMessageBox_mode1", {420, 275}},   {"SaveRemoteSettingDialog", {590, 275}},
        {"TurningOffKeyvaneScreen", {590, 304}}, {"RenameControllerDialog_remote", {643, 262}},
        {"ExportSuccessMessageBox", {420, 270}}, {"ExportSuccessMessageBox_wide", {590, 270}},
        {"DifferentKeyboard_kind1", {590, 275}}, {"MissAppDialog", {590, 387}},
        {"WireHPMessage", {590, 357}},           {"ChangeScreenNameTips", {520, 100}},
    };
    for (const auto &[name, size] : formSizes)
        EXPECT_TRUE(names.contains(name)) << qPrintable(name) << " is not registered";

    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QImage image(out.path() + QLatin1Char('/') + name + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        const auto form = formSizes.find(name);
        if (form != formSizes.end()) {
            EXPECT_EQ(image.size(), form->second);
        }
        // Something is drawn: not a single colour.
        bool varied = false;
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height() && !varied; y += 2) {
            for (int x = 0; x < image.width() && !varied; x += 2)
                varied = image.pixel(x, y) != first;
        }
        EXPECT_TRUE(varied);
    }
}
