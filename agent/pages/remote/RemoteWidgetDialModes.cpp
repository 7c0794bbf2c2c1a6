// The remote page's answers to its dial-mode tiles: the glow on the dial's
// circle while a tile is hovered, the click-sequence dialog for a clicked
// tile's mode, and the sort panel's moves of a mode in the click sequence.

#include "RemoteWidget.h"
#include "ui_RemoteWidget.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/remote/DiaClickSequenceSettings.h"
#include "agent/pages/remote/DialModeEditing.h"
#include "agent/store/GlobalData.h"

#include <QGraphicsDropShadowEffect>
#include <QMutexLocker>

#include <memory>

namespace quill {

// Links the dial-mode tiles to the circles of the remote picture, the click-sequence dialog and
// the sort panel. Edits go into the shown profile under RemoteMutex, since the device side reads
// it too; then the tiles are reloaded and the profile saved, with no lock held. Only the dialog
// path also sends a ring's colour and speed, and only if the shown profile is the live one.
QLabel *RemoteWidget::DialCircle(int orientation) const
{
    switch (orientation) {
    case 0: return ui->RemoteHorDeviceCircle0;
    case 1: return ui->RemoteHorDeviceCircle1;
    case 2: return ui->RemoteHorDeviceCircle2;
    default: return ui->RemoteHorDeviceCircle3;
    }
}

void RemoteWidget::onDialSeqWidgetHover(QString style)
{
    if (!m_pRemoteXml)
        return;
    const dialmodes::Glow glow = dialmodes::glowFor(style, m_pRemoteXml->rotation);
    if (glow.circle < 0) {
        m_pRemoteXml->rotation = 0;
        return;
    }
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setOffset(0, 0);
    effect->setColor(glow.colour);
    effect->setBlurRadius(glow.blur);
    QLabel *circle = DialCircle(glow.circle);
    circle->setGraphicsEffect(effect); // the earlier effect goes
    circle->setStyleSheet(glow.style);
}

void RemoteWidget::onDialSeqWidgetLeave()
{
    // All four circles are cleared, so the border goes even if the orientation changed since the
    // hover.
    for (int orientation = 0; orientation < 4; ++orientation)
        DialCircle(orientation)->setStyleSheet(m_strNoBorder);
}

void RemoteWidget::onDialSeqWidgetMousePress(int id)
{
    // id counts modes from 1.
    if (!m_pRemoteXml || !m_pCurAppConfig || id < 1 || id > kRemoteRingCount)
        return;
    auto dialog = std::make_unique<DiaClickSequenceSettings>(this);
    dialog->SetClickSeqSetDialWheelWidgetImage(m_pRemoteXml->DevType);
    connect(this, &RemoteWidget::DeleteWidget, dialog.get(), &DiaClickSequenceSettings::on_RemoteWidgetDelete);

    // defaults may point into maker, so maker has to stay in scope while the dialog runs.
    auto maker = std::make_unique<tagRemoteAppConfigNode>();
    const tagRingNode *defaults = GetDefalutRemoteAppConfig(maker.get()) ? maker->Rings : m_pRemoteXml->DefaultRings;
    {
        // The lock ends before exec; held through it, it would block other users of RemoteMutex
        // until the dialog closes.
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        dialog->InitUIForCurrenAPP(m_pCurAppConfig, defaults, id);
    }
    dialog->ShowDialogInCenter();
    if (dialog->exec() != QDialog::Accepted || !dialog->workingCopy())
        return;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        dialmodes::takeBackModes(*m_pCurAppConfig, *dialog->workingCopy());
    }
    LoadConfigToDialClickSequence();
    SaveShownProfile();
    // LiveAppConfig is null without a serving device, so nothing is sent then.
    if (LiveAppConfig() == m_pCurAppConfig)
        SendCurrentDialMode();
}

void RemoteWidget::SendCurrentDialMode()
{
    CTablet *device = ServingDevice();
    if (!device || !m_pCurAppConfig)
        return;
    tagRingNode ring;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        // DialMode counts from 1, so mode 3 reads Rings[2]. The ring is copied so that the reports
        // go out without the lock.
        ring = m_pCurAppConfig->Rings[remotestate::DialMode(*m_pCurAppConfig) - 1];
    }
    const tagRingColour colour = ringColour(ring.color, ring.colorbright);
    device->SetColor(colour.r, colour.g, colour.b, m_pRemoteXml->mac);
    device->SetRemoteLRSpeed(uint8_t(ring.speed), m_pRemoteXml->mac);
}

void RemoteWidget::SortDownClickSequence(int place)
{
    MoveClickSequence(place, true);
}

void RemoteWidget::SortUpClickSequence(int place)
{
    MoveClickSequence(place, false);
}

void RemoteWidget::MoveClickSequence(int place, bool down)
{
    // place counts from 1: moving place 2 down puts its mode at place 3, and moving place 3 up
    // puts it at place 2.
    if (!m_pCurAppConfig)
        return;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        // A refused move leaves without a reload or a save.
        if (!dialmodes::moveInSequence(*m_pCurAppConfig, place, down))
            return;
    }
    LoadConfigToDialClickSequence();
    SaveShownProfile();
}

void RemoteWidget::on_SortPushButton_clicked()
{
    ui->SortPushWidget->setHidden(!ui->SortPushWidget->isHidden());
}

} // namespace quill
