#pragma once
// `txtDogovors`, "Содержимое договора": one text box over the firm record's contract text, and
// the same editor over the text of a reminder of a debt. Closing it keeps the text in the firm
// record; the settings dialog stores or drops it.

#include "dataset.h"

#include <QDialog>

class QPlainTextEdit;

namespace mirav {

class FieldBinding;

class TtxtDogovors : public QDialog {
    Q_OBJECT
public:
    // firm: `Rekvesit`; centred on `mainWindow` at every showing.
    TtxtDogovors(Dataset &firm, QWidget *mainWindow);
    // The editor of another memo of the firm record.
    TtxtDogovors(Dataset &firm, QWidget *mainWindow, const QString &field, const QString &caption, const QString &name);

    // Shows the editor modally (through the asker).
    void showEditor();

    QPlainTextEdit *Memo1;

public Q_SLOTS:
    void done(int result) override;

private:
    QWidget *m_mainWindow;
    FieldBinding *m_binding;
};

} // namespace mirav
