#pragma once
// The login dialog `ePasvord` ("Выбор пользователя"): a list of account names and a password box,
// no confirm button. It closes by itself once the typed password is right; "Отмена" does what the
// explanation text promises.

#include "passwordverifier.h"
#include "session.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirav {

// What the dialog touches on the main window.
struct LoginHost {
    std::function<QString()> labelText;                  // the user label `Polzovatel`
    std::function<void(const QString &)> setLabelText;
    std::function<void(const QString &role)> applyRights;   // the "Система" menu after a login
    std::function<bool()> closeMainWindow;              // true when the main window closed
};

class TePasvord : public QDialog {
    Q_OBJECT
public:
    TePasvord(Session &session, LoginHost host, QWidget *parent = nullptr);

    // The explanation text stays until the next caller sets another; at creation it is the
    // start-up text.
    void setExplanation(const QString &text);
    QString explanation() const;

    // Shows the dialog modally (through the asker) and returns when it has closed.
    int showLogin();

    // Whether "Отмена" that would end the program asks first. The change of user asks; the
    // start-up login ends at once.
    void setAskBeforeEnding(bool ask) { m_askBeforeEnding = ask; }

    // True while a password check for the current name and text is running.
    bool checkRunning() const { return m_ticket != 0 && !m_answered; }

    QLabel *Label1;
    QComboBox *DBLookupComboBox1;
    QLineEdit *Edit1;
    QLabel *LabelWrong;   // "Неверный пароль" under the box after Enter
    QPushButton *btnCancel;

public Q_SLOTS:
    void reject() override;   // "Отмена" and Escape

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepare();
    void nameChosen(int index);
    void startCheck(bool onShow);
    void checkFinished(quint64 ticket, bool ok, const QString &upgrade);
    void accepted(const QString &upgrade);
    void passwordEntered();

    Session &m_session;
    LoginHost m_host;
    PasswordVerifier m_verifier;
    bool m_open = false;
    bool m_askBeforeEnding = false;
    bool m_canClose = false;
    quint64 m_ticket = 0;       // the check for the current name and text
    bool m_ticketOnShow = false;   // that check is the one made when the dialog was shown
    int m_ticketAccount = 0;
    bool m_answered = false;
    bool m_passed = false;
    int m_rememberedAccount = 0;
    QString m_rememberedLabel;
};

} // namespace mirav
