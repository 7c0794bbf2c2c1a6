#pragma once
// The tablet preferences page's tablet-to-screen mapping: what the window
// calls on it when a device is chosen or its pop-ups must close.

#include <QWidget>

namespace quill {

class CTablet;

class PreferencesMapping : public QWidget
{
    Q_OBJECT
public:
    explicit PreferencesMapping(QWidget *parent = nullptr);

    void InitTablet(CTablet *tablet, bool keepArea);
    void UpdateUI();
    CTablet *Tablet() const { return m_pTablet; }

public slots:
    void OnHideDialog() {}

private:
    CTablet *m_pTablet = nullptr;
};

} // namespace quill
