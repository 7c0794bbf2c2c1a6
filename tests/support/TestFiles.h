#pragma once
// Files a test lays out and reads back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace quill::test {

// Writes `bytes` to `path`, its folder made when missing; a test failure
// when it cannot.
inline void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size()) << qPrintable(path);
}

// The file's bytes, or "<missing>" when there is none to read.
inline QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The first line in which two versions of a text differ, for a failure's
// message; empty when they are the same.
inline std::string firstDifference(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return "line " + std::to_string(i + 1) + ": " + a.value(i).trimmed().toStdString() + " became "
                   + b.value(i).trimmed().toStdString();
    return {};
}

} // namespace quill::test
