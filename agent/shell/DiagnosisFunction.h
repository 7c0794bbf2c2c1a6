#pragma once
// The diagnostic window: the system, driver and settings versions and the
// update-check choice. Its device list and live pen data come with the
// diagnostics of the device pages.

#include <QDialog>

class QLabel;
class QCheckBox;

namespace quill {

class DiagnosisFunction : public QDialog
{
    Q_OBJECT
public:
    explicit DiagnosisFunction(QWidget *parent = nullptr);

    void ReflashDeviceItem() {}
    void UpdateCheckUpdateDriver(bool notCheck);
    void UpSystemVersion(const QString &system);
    void UpDriverVersion(const QString &driver, const QString &config);

    QString systemText() const;
    QString driverText() const;

signals:
    void CheckUpdateDriver(bool notCheck);

private:
    QLabel *m_system = nullptr;
    QLabel *m_driver = nullptr;
    QCheckBox *m_notCheck = nullptr;
};

} // namespace quill
