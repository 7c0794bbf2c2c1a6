#pragma once
// Opening an application or document by path: a bundle runs its
// Contents/MacOS executable and a desktop entry the program of its Exec
// line; any other existing path opens with the desktop's default
// application for it, and a missing path does nothing.

#include <QList>
#include <QString>

namespace quill::platform {

// Hands a document to the desktop's default application.
class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    virtual bool openDocument(const QString &path) = 0;
};

// The desktop's handler (QDesktopServices with a local-file URL).
class DesktopDocumentOpener final : public DocumentOpener
{
public:
    bool openDocument(const QString &path) override;
};

// Records what would have been opened.
class TestDocumentOpener final : public DocumentOpener
{
public:
    bool openDocument(const QString &path) override
    {
        opened << path;
        return true;
    }
    QList<QString> opened;
};

DocumentOpener &documentOpener();
void setDocumentOpener(DocumentOpener *opener); // nullptr restores the desktop's

// False with a log line when nothing was opened.
bool openPath(const QString &path);

// Whether `path` names a bundle or a desktop entry: told by its suffix
// before anything else, so an executable entry still starts the program of
// its Exec line and never runs its own text. Such a path goes to openPath.
bool namesLaunchable(const QString &path);

} // namespace quill::platform
