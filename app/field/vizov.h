#pragma once
// `Vizov`, "Вызов электромеханика": a service call for the current device, stored in `Вызов`
// and journalled, with its act in two copies.

#include "calllogic.h"
#include "fieldreports.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace mirav {
class DataModule;
class Session;
class TPechat;
}

namespace mirav::field {

class TVizov : public QDialog {
    Q_OBJECT
public:
    TVizov(DataModule &data, Session &session, TPechat &pechat, QWidget *parent = nullptr);

    // The current device's mechanic, the time now, today, no reason.
    void FormShow();
    // Stores the call and closes; a field that does not check out keeps the dialog open with
    // the focus in it.
    void SaveClick();
    // The act in the preview; nothing is stored.
    void PreviewClick();
    // The act to the printer; the call is stored and the dialog closed only when it printed.
    void PrintClick();

    // What the act prints, from the dialog and the firm record.
    CallAct act() const;
    CallInput input() const;

    QLineEdit *Meh, *TimeV, *DataV;
    QComboBox *ComboBox1;
    QToolButton *ToolButtonSave, *ToolButtonPreview, *ToolButtonPrint;

private:
    bool checked();
    bool store();

    DataModule &m_data;
    Session &m_session;
    TPechat &m_pechat;
};

} // namespace mirav::field
