#include "ishod.h"

#include "asker.h"
#include "clock.h"
#include "fieldbinding.h"
#include "journaltexts.h"
#include "letterform.h"
#include "pechat.h"
#include "pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav {

namespace {
const QString kTitle = QStringLiteral("Исходящие письма");
const QString kLayout = QStringLiteral("IshodPismo");
} // namespace

TIshodMail::TIshodMail(DataModule &data, Session &session, TPechat &pechat, QWidget *parent)
    : QDialog(parent), m_data(data), m_session(session), m_pechat(pechat)
{
    setObjectName(QStringLiteral("IshodMail"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *top = new QWidget(this);
    auto *form = new QFormLayout(top);
    form->setContentsMargins(0, 0, 0, 0);
    DBComboBox1 = new QComboBox(top);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setEditable(true);
    DBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DBEdit1 = new QLineEdit(top);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaximumWidth(110);
    form->addRow(QStringLiteral("Кому:"), DBComboBox1);
    form->addRow(QStringLiteral("Дата:"), DBEdit1);

    auto *group = new QGroupBox(QStringLiteral("Текст"), this);
    auto *groupLayout = new QVBoxLayout(group);
    DBMemo1 = new QPlainTextEdit(group);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groupLayout->addWidget(DBMemo1);

    // The tool bar along the bottom edge.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto separator = [bar, row]() {
        auto *line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addSpacing(4);
        row->addWidget(line);
        row->addSpacing(4);
    };
    const auto button = [bar, row](const char *name, const QString &text, const QIcon &icon) {
        auto *b = new QToolButton(bar);
        b->setAutoRaise(true);
        b->setIconSize(QSize(24, 24));
        b->setObjectName(QString::fromUtf8(name));
        b->setText(text);
        b->setToolTip(text);
        b->setIcon(icon);
        row->addWidget(b);
        return b;
    };
    First = button("First", QStringLiteral("Первый"), style()->standardIcon(QStyle::SP_MediaSkipBackward));
    Prior = button("Prior", QStringLiteral("Назад"), style()->standardIcon(QStyle::SP_MediaSeekBackward));
    Next = button("Next", QStringLiteral("Вперёд"), style()->standardIcon(QStyle::SP_MediaSeekForward));
    Last = button("Last", QStringLiteral("Последний"), style()->standardIcon(QStyle::SP_MediaSkipForward));
    separator();
    NewShet = button("NewShet", QStringLiteral("Создать"), style()->standardIcon(QStyle::SP_FileIcon));
    DeleteSchet = button("DeleteSchet", QStringLiteral("Удалить"), style()->standardIcon(QStyle::SP_TrashIcon));
    DeleteSchet->setEnabled(false);
    for (QToolButton *b : {NewShet, DeleteSchet}) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    separator();
    ToolButton38 = button("ToolButton38", QStringLiteral("Предварительный просмотр"),
                          QIcon::fromTheme(QStringLiteral("document-print-preview"), pictures::icon(pictures::Icon::Preview)));
    ToolButton37 = button("ToolButton37", QStringLiteral("Печать на принтер по умолчанию"),
                          QIcon::fromTheme(QStringLiteral("document-print"), pictures::icon(pictures::Icon::Print)));
    DBCheckBox1 = new QCheckBox(QStringLiteral("Оплату гарантируем"), bar);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    row->addSpacing(6);
    DBCheckBox1->setMinimumWidth(DBCheckBox1->sizeHint().width());
    row->addWidget(DBCheckBox1);
    row->addStretch(1);
    CountSchets1 = new QLabel(QStringLiteral("0/0"), this);
    CountSchets1->setObjectName(QStringLiteral("CountSchets1"));
    CountSchets1->setMinimumWidth(50);
    CountSchets1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(bar, 1);
    bottom->addWidget(CountSchets1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(group, 1);
    layout->addLayout(bottom);
    setFixedSize(680, 400);

    Dataset &d = m_data.Ishodiashie;
    m_bindings << new FieldBinding(&d, QStringLiteral("Кому"), DBComboBox1) << new FieldBinding(&d, QStringLiteral("Дата"), DBEdit1)
               << new FieldBinding(&d, QStringLiteral("Текст"), DBMemo1) << new FieldBinding(&d, QStringLiteral("ГлавБух"), DBCheckBox1);

    connect(First, &QToolButton::clicked, this, [this]() { move(&Dataset::first); });
    connect(Prior, &QToolButton::clicked, this, [this]() { move(&Dataset::prior); });
    connect(Next, &QToolButton::clicked, this, [this]() { move(&Dataset::next); });
    connect(Last, &QToolButton::clicked, this, [this]() { move(&Dataset::last); });
    connect(NewShet, &QToolButton::clicked, this, &TIshodMail::NewShetClick);
    connect(DeleteSchet, &QToolButton::clicked, this, &TIshodMail::DeleteSchetClick);
    connect(ToolButton38, &QToolButton::clicked, this, &TIshodMail::ToolButton38Click);
    connect(ToolButton37, &QToolButton::clicked, this, &TIshodMail::ToolButton37Click);
}

void TIshodMail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TIshodMail::FormShow()
{
    Dataset &d = m_data.Ishodiashie;
    if (!d.isEmpty()) {
        // The recipients as read when the program started.
        Dataset &to = m_data.Ishodiashie1;
        QStringList names;
        const int column = to.fieldIndex(QStringLiteral("Кому"));
        for (int i = 0; i < to.recordCount(); ++i) names << to.valueAt(i, column).toString();
        DBComboBox1->clear();
        DBComboBox1->addItems(names);
    }
    d.last();
    for (FieldBinding *b : std::as_const(m_bindings)) b->refresh();
    updateCounter();
    DBMemo1->setFocus();
}

void TIshodMail::updateCounter()
{
    const Dataset &d = m_data.Ishodiashie;
    if (d.isEmpty()) {
        CountSchets1->setText(QStringLiteral("0/0"));
        DeleteSchet->setEnabled(false);
        return;
    }
    CountSchets1->setText(QStringLiteral("%1/%2").arg(d.recNo()).arg(d.recordCount()));
    DeleteSchet->setEnabled(true);
}

void TIshodMail::move(void (Dataset::*step)())
{
    (m_data.Ishodiashie.*step)();
    updateCounter();
}

void TIshodMail::NewShetClick()
{
    Dataset &d = m_data.Ishodiashie;
    Status st = d.append();
    if (st) st = d.setValue(QStringLiteral("Дата"), Clock::today());
    if (st) st = d.setValue(QStringLiteral("ГлавБух"), false);
    if (!st) {
        Asker::current().error(this, kTitle, st.message());
        return;
    }
    DBComboBox1->setFocus();
}

void TIshodMail::DeleteSchetClick()
{
    Dataset &d = m_data.Ishodiashie;
    if (d.isEmpty()) return;
    if (!Asker::current().yes(this, QStringLiteral("Удаление"), QStringLiteral("Удалить исходящее письмо?"))) return;
    m_session.LOGwrite(journal::letterDeleted());
    if (Status st = d.remove(); !st) Asker::current().error(this, kTitle, st.message());
    updateCounter();
}

bool TIshodMail::storeChanges()
{
    const Status st = m_data.Ishodiashie.applyUpdates();
    if (st) return true;
    Asker::current().error(this, kTitle, QStringLiteral("Письма не сохранены: ") + st.message());
    return false;
}

void TIshodMail::produce(bool print)
{
    Dataset &d = m_data.Ishodiashie;
    if (d.isEmpty()) return;
    // A new letter gets its number here, before the page is laid out.
    if (!storeChanges()) return;
    documents::Letter letter;
    letter.date = DBEdit1->text();
    letter.number = d.value(QStringLiteral("№"));
    letter.recipient = DBComboBox1->currentText();
    letter.text = d.value(QStringLiteral("Текст")).toString();
    letter.guarantee = d.value(QStringLiteral("ГлавБух")).toBool();
    documents::prepareLetter(*m_pechat.layout(kLayout), m_data.Rekvesit, letter);
    if (print) m_pechat.Print(kLayout);
    else m_pechat.Preview(kLayout);
}

void TIshodMail::ToolButton38Click() { produce(false); }
void TIshodMail::ToolButton37Click() { produce(true); }

void TIshodMail::done(int result)
{
    // Closing stores the letters; when that fails the dialog stays open with the changes.
    if (!storeChanges()) return;
    QDialog::done(result);
}

} // namespace mirav
