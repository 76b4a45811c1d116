/*
 * One dialog types a drive for installing, replacing or correcting. FormShow sets the mode, the
 * caption and the explanatory line, and refills all four boxes. The owner reads the mode back
 * through mode(). accept is overridden so that "ОК" (and Enter, as the default button) passes
 * input() to onOk. The dialog closes only when onOk is unset or returns true; "Отмена" closes it
 * without calling onOk.
 */
#include "fiskaledit.h"

#include "fieldbinding.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirav::field {

TFiskalEdit::TFiskalEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FiskalEdit"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    LabelAbout = new QLabel;
    LabelAbout->setObjectName(QStringLiteral("LabelAbout"));
    LabelAbout->setWordWrap(true);
    v->addWidget(LabelAbout);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(5);
    EditNumber = new QLineEdit;
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    // Sixteen digits, and the blanks a number copied from a label may carry.
    EditNumber->setMaxLength(kDriveDigits + 8);
    EditNumber->setMinimumWidth(170);
    EditNumber->setPlaceholderText(QStringLiteral("16 цифр"));
    ComboTerm = new QComboBox;
    ComboTerm->setObjectName(QStringLiteral("ComboTerm"));
    ComboTerm->setEditable(true);
    // The combo is editable, so any term can be typed. NoInsert keeps typed terms out of the list,
    // and currentText returns what was typed.
    ComboTerm->setInsertPolicy(QComboBox::NoInsert);
    for (int months : kDriveTerms) ComboTerm->addItem(QString::number(months));
    ComboTerm->setFixedWidth(70);
    EditDate = new QLineEdit;
    EditDate->setObjectName(QStringLiteral("EditDate"));
    FieldBinding::makeDateEdit(EditDate);
    EditDate->setFixedWidth(90);
    EditNote = new QLineEdit;
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setMaxLength(255);
    form->addRow(numberCaption(), EditNumber);
    form->addRow(termCaption(), ComboTerm);
    form->addRow(registeredCaption(), EditDate);
    form->addRow(QStringLiteral("Примечание"), EditNote);
    v->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("ОК"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, "ОК" is also pressed by Enter, which routes to the overridden accept.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TFiskalEdit::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TFiskalEdit::reject);
}

void TFiskalEdit::FormShow(Mode mode, const QString &about, const DriveInput &start)
{
    m_mode = mode;
    setWindowTitle(mode == Mode::Install   ? QStringLiteral("Установка ФН")
                   : mode == Mode::Replace ? QStringLiteral("Замена ФН")
                                           : QStringLiteral("Изменение ФН"));
    LabelAbout->setText(about);
    EditNumber->setText(start.number);
    // setEditText shows a term even when it is not in the list, such as 24.
    ComboTerm->setEditText(start.term);
    EditDate->setText(start.registered);
    EditNote->setText(start.note);
    EditNumber->setFocus();
    // Everything is selected, so typing replaces a prefilled number when correcting.
    EditNumber->selectAll();
}

DriveInput TFiskalEdit::input() const
{
    // Returns the raw text, blanks included; the opener does all checking.
    return {EditNumber->text(), ComboTerm->currentText(), EditDate->text(), EditNote->text()};
}

void TFiskalEdit::accept()
{
    if (!onOk || onOk(input())) QDialog::accept();
}

} // namespace mirav::field
