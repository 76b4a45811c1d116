/*
 * A modal, fixed-size dialog that records a call-out of a mechanic for the current client and
 * device. The constructor builds a toolbar with save, preview and print and a form with mechanic,
 * time, date and reason; FormShow fills the form from the current device's mechanic and the clock.
 * Every toolbar action first runs checked(), which validates the typed fields with checkCall and
 * points at the bad one. store() turns the fields into a Call, writes it with storeCall, adds a
 * journal entry and closes the dialog. Printing stores only after the report has run to the end.
 */
#include "vizov.h"

#include "asker.h"
#include "clock.h"
#include "dates.h"
#include "journaltexts.h"
#include "pechat.h"
#include "pictures.h"
#include "fieldpictures.h"
#include "session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav::field {

namespace {

const QString kTitle = QStringLiteral("Вызов электромеханика");

QLineEdit *edit(const QString &name, int width)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setFixedWidth(width);
    return e;
}

} // namespace

TVizov::TVizov(DataModule &data, Session &session, TPechat &pechat, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_data(data), m_session(session), m_pechat(pechat)
{
    setObjectName(QStringLiteral("Vizov"));
    setWindowTitle(kTitle);
    setModal(true);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(6);
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(16, 16));
    ToolButtonSave = mirav::pictures::toolButton(QStringLiteral("ToolButtonSave"), QStringLiteral("Сохранить"), mirav::pictures::icon(mirav::pictures::Icon::Save));
    ToolButtonPreview = mirav::pictures::toolButton(QStringLiteral("ToolButtonPreview"), QStringLiteral("Просмотр акта"), mirav::pictures::icon(mirav::pictures::Icon::Preview));
    ToolButtonPrint = mirav::pictures::toolButton(QStringLiteral("ToolButtonPrint"), QStringLiteral("Печать акта"), mirav::pictures::icon(mirav::pictures::Icon::Print));
    bar->addWidget(ToolButtonSave);
    bar->addSeparator();
    bar->addWidget(ToolButtonPreview);
    bar->addWidget(ToolButtonPrint);
    v->addWidget(bar);
    connect(ToolButtonSave, &QToolButton::clicked, this, &TVizov::SaveClick);
    connect(ToolButtonPreview, &QToolButton::clicked, this, &TVizov::PreviewClick);
    connect(ToolButtonPrint, &QToolButton::clicked, this, &TVizov::PrintClick);

    auto *form = new QFormLayout;
    form->setContentsMargins(10, 0, 10, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(5);
    Meh = edit(QStringLiteral("Meh"), 40);
    Meh->setAlignment(Qt::AlignCenter);
    TimeV = edit(QStringLiteral("TimeV"), 80);
    DataV = edit(QStringLiteral("DataV"), 80);
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The combo is editable, but NoInsert keeps typed text out of the list. currentText() still
    // returns what was typed, and both input() and act() read it.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(callReasons());
    ComboBox1->setMinimumWidth(220);
    form->addRow(QStringLiteral("Механик"), Meh);
    form->addRow(QStringLiteral("Время"), TimeV);
    form->addRow(QStringLiteral("Дата"), DataV);
    form->addRow(QStringLiteral("Причина"), ComboBox1);
    v->addLayout(form);
    // SetFixedSize sizes the dialog to its layout and keeps that size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TVizov::FormShow()
{
    const QVariant mechanic = m_data.KKM.value(QStringLiteral("Механик"));
    // If the device has no mechanic the field stays empty, and checkCall refuses it until a number
    // is typed.
    Meh->setText(mechanic.isNull() ? QString() : QString::number(mechanic.toLongLong()));
    const QDateTime now = Clock::current().now();
    // Seconds are included; the call checks accept both hh:mm and hh:mm:ss.
    TimeV->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    DataV->setText(formatDate(now.date()));
    // The dialog opens with no reason selected and an empty edit text.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    Meh->setFocus();
}

CallInput TVizov::input() const { return {Meh->text(), TimeV->text(), DataV->text(), ComboBox1->currentText()}; }

// The act takes the trimmed texts as typed rather than the parsed Call. It adds the firm's name,
// the user and the price text from the services list.
CallAct TVizov::act() const
{
    CallAct a;
    a.firm = m_data.Rekvesit.text(QStringLiteral("Название"));
    a.user = m_session.userName();
    a.reason = ComboBox1->currentText();
    a.mechanic = Meh->text().trimmed();
    a.date = DataV->text().trimmed();
    a.time = TimeV->text().trimmed();
    a.price = callPriceText(m_data.ListUslugi);
    return a;
}

bool TVizov::checked()
{
    const auto problem = checkCall(input());
    if (!problem) return true;
    Asker::current().inform(this, kTitle, problem->message);
    // Any field other than Mechanic and Time maps to the date edit.
    QLineEdit *e = problem->field == CallField::Mechanic ? Meh : problem->field == CallField::Time ? TimeV : DataV;
    e->setFocus();
    e->selectAll();
    return false;
}

bool TVizov::store()
{
    Call c = callFrom(input());
    // The client and the device come from the current rows of Klient and KKM, so those rows must
    // be on the call's client and device when saving.
    c.client = m_data.Klient.value(QStringLiteral("№")).toLongLong();
    c.device = m_data.KKM.value(QStringLiteral("№")).toLongLong();
    c.user = m_session.userName();
    // On failure the error is shown and the dialog stays open with its input, and no journal entry
    // is written.
    if (Status st = storeCall(m_data.visovM, c); !st) {
        Asker::current().error(this, kTitle, st.message());
        return false;
    }
    m_session.LOGwrite(journal::mechanicCalled(Meh->text().trimmed()));
    // The dialog closes with accept only after both the write and the journal entry.
    accept();
    return true;
}

void TVizov::SaveClick()
{
    if (checked()) store();
}

void TVizov::PreviewClick()
{
    // Preview needs only valid input and stores nothing.
    if (checked()) m_pechat.Preview(QStringLiteral("QRCompositeReportVizov"));
}

void TVizov::PrintClick()
{
    if (!checked()) return;
    // Without a printer, or with the print run cancelled, the act is not out: the call waits.
    if (m_pechat.Print(QStringLiteral("QRCompositeReportVizov")) == report::RunResult::Done) store();
}

} // namespace mirav::field
