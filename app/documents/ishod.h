#pragma once
// `IshodMail`, the outgoing letters dialog: browse, create and delete letters, preview and print
// them. Changes of the letters are held until the dialog closes or a letter is previewed or
// printed, and are then stored together.

#include "datamodule.h"
#include "session.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace mirav {

class FieldBinding;
class TPechat;

class TIshodMail : public QDialog {
    Q_OBJECT
public:
    TIshodMail(DataModule &data, Session &session, TPechat &pechat, QWidget *parent = nullptr);

    QComboBox *DBComboBox1 = nullptr;     // "Кому:"
    QLineEdit *DBEdit1 = nullptr;         // "Дата:"
    QPlainTextEdit *DBMemo1 = nullptr;    // "Текст"
    QToolButton *First = nullptr, *Prior = nullptr, *Next = nullptr, *Last = nullptr;
    QToolButton *NewShet = nullptr;       // "Создать"
    QToolButton *DeleteSchet = nullptr;   // "Удалить"
    QToolButton *ToolButton38 = nullptr;  // preview
    QToolButton *ToolButton37 = nullptr;  // print
    QCheckBox *DBCheckBox1 = nullptr;     // "Оплату гарантируем"
    QLabel *CountSchets1 = nullptr;       // position counter

    void FormShow();
    void NewShetClick();
    void DeleteSchetClick();
    void ToolButton38Click();
    void ToolButton37Click();
    // Counter and the delete button after a move.
    void updateCounter();
    // Stores every pending change of the letters; a failure is told and the changes stay.
    bool storeChanges();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void move(void (Dataset::*step)());
    void produce(bool print);

    DataModule &m_data;
    Session &m_session;
    TPechat &m_pechat;
    QList<FieldBinding *> m_bindings;
};

} // namespace mirav
