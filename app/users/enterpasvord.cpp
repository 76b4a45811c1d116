#include "enterpasvord.h"

#include "asker.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirav {

namespace {
// The header picture: a padlock.
QPixmap padlock()
{
    const qreal dpr = 2;
    QPixmap pm(QSize(48, 48) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 110), 5));
    p.drawArc(QRectF(13, 5, 22, 26), 0, 180 * 16);
    p.drawLine(QPointF(13, 18), QPointF(13, 24));
    p.drawLine(QPointF(35, 18), QPointF(35, 24));
    QLinearGradient g(0, 22, 0, 46);
    g.setColorAt(0, QColor(245, 200, 70));
    g.setColorAt(1, QColor(200, 140, 20));
    p.setPen(QPen(QColor(150, 100, 10), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(7, 22, 34, 23), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 10));
    p.drawEllipse(QPointF(24, 31), 3.5, 3.5);
    p.drawRect(QRectF(22.5, 32, 3, 8));
    return pm;
}
} // namespace

TePasvord::TePasvord(Session &session, LoginHost host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_session(session), m_host(std::move(host))
{
    setObjectName(QStringLiteral("ePasvord"));
    setWindowTitle(QStringLiteral("Выбор пользователя"));
    setModal(true);

    auto *header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(hp);
    header->setFrameShape(QFrame::NoFrame);
    auto *picture = new QLabel(header);
    picture->setPixmap(padlock());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Label1 = new QLabel(header);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setText(Session::startupText());
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 10, 12, 10);
    hl->setSpacing(12);
    hl->addWidget(picture);
    hl->addWidget(Label1, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMaxVisibleItems(10);
    // A very long account name must not stretch the dialog.
    DBLookupComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DBLookupComboBox1->setMinimumContentsLength(24);
    DBLookupComboBox1->installEventFilter(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    LabelWrong = new QLabel(this);
    LabelWrong->setObjectName(QStringLiteral("LabelWrong"));
    QPalette wp = LabelWrong->palette();
    wp.setColor(QPalette::WindowText, QColor(190, 20, 20));
    LabelWrong->setPalette(wp);
    // The line is there, empty, before a password is refused: the dialog does not jump.
    LabelWrong->setText(QStringLiteral("Неверный пароль"));
    LabelWrong->setFixedHeight(LabelWrong->sizeHint().height());
    LabelWrong->clear();
    auto *nameLabel = new QLabel(QStringLiteral("Пользователь:"), this);
    nameLabel->setBuddy(DBLookupComboBox1);
    auto *passwordLabel = new QLabel(QStringLiteral("Пароль доступа:"), this);
    passwordLabel->setBuddy(Edit1);

    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // No default button: Enter must never mean "Отмена".
    btnCancel->setAutoDefault(false);
    btnCancel->setDefault(false);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 12, 16, 4);
    grid->setHorizontalSpacing(10);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(DBLookupComboBox1, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(LabelWrong, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 4, 16, 12);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(header);
    v->addWidget(line);
    v->addLayout(grid);
    v->addLayout(buttons);
    header->setFixedWidth(400);
    Label1->setMinimumHeight(Label1->fontMetrics().lineSpacing() * 4);
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(DBLookupComboBox1, &QComboBox::activated, this, &TePasvord::nameChosen);
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        LabelWrong->clear();
        startCheck(false);
    });
    connect(Edit1, &QLineEdit::returnPressed, this, &TePasvord::passwordEntered);
    connect(btnCancel, &QPushButton::clicked, this, &TePasvord::reject);
    connect(&m_verifier, &PasswordVerifier::finished, this, &TePasvord::checkFinished);
}

void TePasvord::setExplanation(const QString &text) { Label1->setText(text); }

QString TePasvord::explanation() const { return Label1->text(); }

int TePasvord::showLogin()
{
    prepare();
    m_open = true;
    const int result = Asker::current().exec(this);
    m_open = false;
    m_ticket = 0;   // answers still on their way belong to this showing only
    return result;
}

void TePasvord::prepare()
{
    Edit1->clear();
    LabelWrong->clear();
    m_canClose = false;
    m_rememberedAccount = m_session.currentAccount();
    m_rememberedLabel = m_host.labelText ? m_host.labelText() : QString();
    DBLookupComboBox1->clear();
    DBLookupComboBox1->addItems(m_session.accountNames());
    DBLookupComboBox1->setCurrentIndex(m_session.currentAccount() - 1);
    DBLookupComboBox1->setFocus();
    // The empty box decides from now on whether the current user counts as authenticated.
    startCheck(true);
}

void TePasvord::nameChosen(int index)
{
    // Keyed by name: of two accounts with one name, the first is chosen.
    LabelWrong->clear();
    m_session.chooseUser(DBLookupComboBox1->itemText(index));
    DBLookupComboBox1->setCurrentIndex(m_session.currentAccount() - 1);
    Edit1->setFocus();
    startCheck(false);
}

void TePasvord::startCheck(bool onShow)
{
    if (!onShow && m_host.setLabelText && m_session.currentAccount() > 0) m_host.setLabelText(m_session.userLabel());
    m_session.setAuthenticated(false);
    m_answered = false;
    m_passed = false;
    m_ticketOnShow = onShow;
    m_ticketAccount = m_session.currentAccount();
    // No account: nothing can pass.
    m_ticket = m_ticketAccount > 0 ? m_verifier.request(Edit1->text(), m_session.storedPassword()) : 0;
}

void TePasvord::checkFinished(quint64 ticket, bool ok, const QString &upgrade)
{
    if (!m_open || ticket == 0 || ticket != m_ticket || m_answered) return;   // an older text or showing
    m_answered = true;
    m_passed = ok;
    if (!ok) return;
    accepted(upgrade);
    if (m_ticketOnShow) return;   // showing the dialog neither closes it nor changes the window
    m_canClose = true;
    if (m_host.applyRights) m_host.applyRights(m_session.role());
    done(QDialog::Accepted);
}

void TePasvord::accepted(const QString &upgrade)
{
    // A plain-text password that passed is replaced by a record; if writing fails the login
    // still stands and the next check tries again.
    if (!upgrade.isEmpty()) m_session.storePasswordRecord(m_ticketAccount, upgrade);
    m_session.setAuthenticated(true);
}

void TePasvord::passwordEntered()
{
    if (!m_open) return;
    // Enter means "this is my password": the answer for the text is waited for here.
    if (m_ticket != 0 && !m_answered) {
        const quint64 ticket = m_ticket;
        const Passwords::Verdict verdict = m_verifier.wait(ticket);
        checkFinished(ticket, verdict.ok, verdict.upgrade);
    }
    if (m_canClose) return;   // the password was right: the dialog has closed
    if (m_ticket != 0 && m_passed) {
        // Right for the user shown (an empty password, checked on showing): showing does not
        // close the dialog, Enter does.
        m_canClose = true;
        if (m_host.applyRights) m_host.applyRights(m_session.role());
        if (m_host.setLabelText) m_host.setLabelText(m_session.userLabel());
        done(QDialog::Accepted);
        return;
    }
    LabelWrong->setText(QStringLiteral("Неверный пароль"));
    Edit1->selectAll();
}

void TePasvord::reject()
{
    if (!m_open) return;
    if (m_askBeforeEnding && explanation().contains(QStringLiteral("завер")) &&
        Asker::current().ask(this, windowTitle(), QStringLiteral("Завершить работу программы?"), Asker::Icon::Question,
                             Asker::Buttons::YesNo) != Asker::Answer::Yes) {
        Edit1->setFocus();
        return;
    }
    // Does the text in the box pass for the current user? A check still running is waited for.
    if (m_ticket != 0 && !m_answered) {
        const Passwords::Verdict verdict = m_verifier.wait(m_ticket);
        m_answered = true;
        m_passed = verdict.ok;
        if (verdict.ok) {
            accepted(verdict.upgrade);
            if (!m_ticketOnShow && m_host.applyRights) m_host.applyRights(m_session.role());
        }
    }
    if (!(m_ticket != 0 && m_passed)) {
        m_session.setCurrentAccount(m_rememberedAccount);
        m_session.setAuthenticated(false);
        if (m_host.setLabelText) m_host.setLabelText(m_rememberedLabel);
    }
    m_canClose = true;
    if (explanation().contains(QStringLiteral("завер"))) {
        // Ends the program through the main window's own closing; if that is refused (unsaved
        // work kept), the dialog stays.
        if (m_host.closeMainWindow && !m_host.closeMainWindow()) return;
    }
    done(QDialog::Rejected);
}

void TePasvord::closeEvent(QCloseEvent *event)
{
    if (m_canClose) event->accept();
    else event->ignore();
}

bool TePasvord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBLookupComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirav
