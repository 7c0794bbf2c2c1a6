/*
 * Shows the system and driver versions above a check box, and passes the user's toggles of that
 * box on as a signal. The labels are the only store of the version texts: the setters write them
 * and the getters read them back, empty until a setter has run.
 */
#include "agent/shell/DiagnosisFunction.h"

#include "agent/widgets/LanguageText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace quill {

DiagnosisFunction::DiagnosisFunction(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DiagnosisFunction"));
    setWindowTitle(languageText(QStringLiteral("SettingMenu.6"), QStringLiteral("Diagnostics")));
    auto *layout = new QVBoxLayout(this);
    m_system = new QLabel(this);
    m_driver = new QLabel(this);
    m_notCheck = new QCheckBox(QStringLiteral("Do not check for driver updates"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(m_system);
    layout->addWidget(m_driver);
    layout->addWidget(m_notCheck);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_notCheck, &QCheckBox::toggled, this, &DiagnosisFunction::CheckUpdateDriver);
}

void DiagnosisFunction::UpdateCheckUpdateDriver(bool notCheck)
{
    // Setting the box from code would emit toggled, and so CheckUpdateDriver, as if the user had
    // chosen; the blocker holds that back until the function returns.
    const QSignalBlocker quiet(m_notCheck);
    m_notCheck->setChecked(notCheck);
}

void DiagnosisFunction::UpSystemVersion(const QString &system)
{
    m_system->setText(system);
}

void DiagnosisFunction::UpDriverVersion(const QString &driver, const QString &config)
{
    m_driver->setText(driver + QStringLiteral(" / ") + config);
}

QString DiagnosisFunction::systemText() const
{
    return m_system->text();
}

QString DiagnosisFunction::driverText() const
{
    return m_driver->text();
}

} // namespace quill
