#include "txtdogovors.h"

#include "asker.h"
#include "fieldbinding.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mirav {

TtxtDogovors::TtxtDogovors(Dataset &firm, QWidget *mainWindow)
    : TtxtDogovors(firm, mainWindow, QStringLiteral("ДоговорККМ"), QStringLiteral("Содержимое договора"), QStringLiteral("txtDogovors"))
{
}

TtxtDogovors::TtxtDogovors(Dataset &firm, QWidget *mainWindow, const QString &field, const QString &caption, const QString &name)
    : QDialog(mainWindow), m_mainWindow(mainWindow)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(620, 460);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_binding = new FieldBinding(&firm, field, Memo1);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Memo1);
}

void TtxtDogovors::showEditor()
{
    if (m_mainWindow) {
        const QRect main = m_mainWindow->frameGeometry();
        move(main.center() - QPoint(width() / 2, height() / 2));
    }
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
    Asker::current().exec(this);
}

void TtxtDogovors::done(int result)
{
    // The text goes into the firm record however the window is closed.
    m_binding->flush();
    QDialog::done(result);
}

} // namespace mirav
