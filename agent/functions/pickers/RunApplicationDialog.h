#pragma once
// The dialog of the run-application function: an application bundle or a
// file picked with a file dialog, and the assignment's name. The result is
// "6|1|name|path".

#include "agent/widgets/PentabletDialog.h"

namespace Ui { class RunApplicationDialog; }

class QFileDialog;

namespace quill {

class RunApplicationDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit RunApplicationDialog(QWidget *owner);
    ~RunApplicationDialog() override;

    void LoadDataForDialog(const QString &data);
    // The data string; returns the name.
    QString GetAppRunData(QString &data) const;

    // Takes a picked file as the PREVIEW button's file dialog does; false
    // (with the notice shown) for a path whose text cannot be stored.
    bool TakePickedFile(const QString &path);
    // The file dialog of the last PREVIEW click, while it is open.
    QFileDialog *fileDialog() const { return m_pFileDialog; }

    Ui::RunApplicationDialog *form() const { return ui; }

public slots:
    void on_RunAppDiaOKBtn_clicked();
    void on_RunAppPreviewBtn_clicked();

private:
    Ui::RunApplicationDialog *ui;
    QFileDialog *m_pFileDialog = nullptr;
};

} // namespace quill
