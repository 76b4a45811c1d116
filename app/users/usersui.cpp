#include "usersui.h"

#include "asker.h"

#include <QAction>
#include <QEvent>
#include <QLabel>

namespace mirav {

UsersUi::UsersUi(Session &session, MainWindowControls controls, QObject *parent)
    : QObject(parent), m_session(session), m_controls(std::move(controls))
{
    QWidget *window = m_controls.window;
    LoginHost host;
    host.labelText = [this] { return m_controls.Polzovatel ? m_controls.Polzovatel->text() : QString(); };
    host.setLabelText = [this](const QString &text) {
        if (m_controls.Polzovatel) m_controls.Polzovatel->setText(text);
    };
    host.applyRights = [this](const QString &role) { applyRights(role); };
    host.closeMainWindow = [this] { return m_controls.closeMainWindow ? m_controls.closeMainWindow() : true; };
    m_ePasvord = new TePasvord(session, std::move(host), window);
    m_addPolz = new TAddPolz(session.data(), window);
    m_monitor = new TMonitorReport(session.data(), window);

    for (QAction *a : {m_controls.mnSystem, m_controls.btnSystem, m_controls.sprSystem})
        if (a) a->setVisible(false);
    if (QLabel *label = m_controls.Polzovatel) {
        label->clear();
        label->setToolTip(QStringLiteral("Дважды кликните для смены"));
        if (m_controls.labelDoubleClick) label->installEventFilter(this);
    }
    if (QAction *a = m_controls.SmenaPolzovatela) {
        if (a->shortcut().isEmpty()) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        // The shortcut works while the menu is closed, wherever the menu hangs.
        if (window && !window->actions().contains(a)) window->addAction(a);
        connect(a, &QAction::triggered, this, &UsersUi::changeUser);
    }
    if (QAction *a = m_controls.N7) connect(a, &QAction::triggered, this, &UsersUi::showMonitor);

    m_session.showLogin = [this](const QString &text) {
        m_ePasvord->setExplanation(text);
        m_ePasvord->setAskBeforeEnding(false);
        m_ePasvord->showLogin();
    };
}

UsersUi::~UsersUi() { m_session.showLogin = nullptr; }

void UsersUi::startupLogin()
{
    // The dialog's own text, set when it was created.
    if (!m_session.hasAccounts()) return;
    m_ePasvord->setAskBeforeEnding(false);
    m_ePasvord->showLogin();
}

void UsersUi::changeUser()
{
    // An empty list has nobody to choose, and its "Отмена" would end the program.
    if (!m_session.hasAccounts()) {
        Asker::current().inform(m_controls.window, QStringLiteral("Смена пользователя"),
                                QStringLiteral("В базе нет учётных записей, сменить пользователя не на кого. Учётные записи "
                                               "заводятся в настройках, на странице «Учётные записи»."));
        return;
    }
    m_ePasvord->setExplanation(Session::changeUserText());
    // Somebody is at work: "Отмена" asks before it ends the program.
    m_ePasvord->setAskBeforeEnding(true);
    m_ePasvord->showLogin();
}

void UsersUi::showMonitor() { m_monitor->showMonitor(); }

TAccountsPage *UsersUi::createAccountsPage(QWidget *parent) { return new TAccountsPage(m_session, *m_addPolz, parent); }

void UsersUi::applyRights(const QString &role)
{
    const SystemMenuRights rights = systemMenuRights(role);
    for (QAction *a : {m_controls.mnSystem, m_controls.btnSystem, m_controls.sprSystem})
        if (a) a->setVisible(rights.visible);
    if (rights.visible && m_controls.N8) m_controls.N8->setEnabled(rights.allDataEnabled);
}

bool UsersUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.Polzovatel && event->type() == QEvent::MouseButtonDblClick) {
        changeUser();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirav
