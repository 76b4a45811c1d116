/*
 * Builds the modal archive dialog and reads back the choice made in it. The dialog offers three
 * exclusive radio buttons: the selected device, the whole contract, and complete deletion, which
 * stays hidden until offered. setArchiveView sets the title and question for moving to the archive
 * or restoring from it, and offerCompleteDeletion shows or hides the third choice. After the
 * dialog is accepted, wholeContract and completeDeletion report which choice is checked. The
 * widgets live as long as the dialog, so the last choice stays checked into the next showing
 * unless offerCompleteDeletion moves it.
 */
#include "deletus.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirav {

TDeletus::TDeletus(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Deletus"));
    setWindowTitle(QStringLiteral("Удаление в архив"));
    setModal(true);

    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    RadioButton1 = new QRadioButton(QStringLiteral("Выбраный аппарат"));
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Весь договор"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("Полностью удалить"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    auto *group = new QButtonGroup(this);
    // One exclusive group, so exactly one choice is checked at any time, starting with the
    // selected device.
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) group->addButton(r);
    RadioButton1->setChecked(true);
    RadioButton3->hide();

    btYes = new QPushButton(QStringLiteral("Да"));
    btYes->setObjectName(QStringLiteral("btYes"));
    btYes->setDefault(true);
    btYes->setAutoDefault(true);
    btNo = new QPushButton(QStringLiteral("Отмена"));
    btNo->setObjectName(QStringLiteral("btNo"));
    btNo->setAutoDefault(false);
    connect(btYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btNo, &QPushButton::clicked, this, &QDialog::reject);

    auto *choices = new QVBoxLayout;
    choices->setContentsMargins(16, 4, 0, 4);
    choices->setSpacing(6);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) choices->addWidget(r);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btYes);
    buttons->addWidget(btNo);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    v->addWidget(Label1);
    v->addLayout(choices);
    v->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so showing or hiding RadioButton3
    // resizes it.
    v->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeletus::setArchiveView(bool archiveView)
{
    if (archiveView) {
        setWindowTitle(QStringLiteral("Востановление данных"));
        Label1->setText(QStringLiteral("Востановить следующие данные из архива?"));
    } else {
        setWindowTitle(QStringLiteral("Удаление данных"));
        Label1->setText(QStringLiteral("Удалить следующие данные в архив?"));
    }
}

void TDeletus::offerCompleteDeletion(bool offered)
{
    RadioButton3->setVisible(offered);
    // What "Да" did with the hidden choice still checked: the whole contract.
    if (!offered && RadioButton3->isChecked()) RadioButton2->setChecked(true);
}

// True for RadioButton2 and also for RadioButton3, since the group always has one button checked;
// complete deletion therefore also covers the whole contract.
bool TDeletus::wholeContract() const { return !RadioButton1->isChecked(); }

// The hidden test covers RadioButton3 being checked while it is not on offer.
bool TDeletus::completeDeletion() const { return RadioButton3->isChecked() && !RadioButton3->isHidden(); }

} // namespace mirav
