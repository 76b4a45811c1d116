#include "paymentpage.h"

#include "dates.h"
#include "fieldbinding.h"
#include "pictures.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav::payments {

namespace {
QLineEdit *edit(const QString &name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setFixedHeight(19);
    return e;
}

QToolButton *button(const QString &name, const QString &text, pictures::Icon icon)
{
    return pictures::toolButton(name, text, pictures::icon(icon));
}
} // namespace

QStringList TPaymentPage::documentKinds()
{
    return {QStringLiteral("Кассовый чек"), QStringLiteral("Приходный кассовый ордер"), QStringLiteral("Платёжное требование"),
            QStringLiteral("Платёжное поручение"), QStringLiteral("Служебный документ")};
}

TPaymentPage::TPaymentPage(DataModule &data, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    auto *fields = new QFrame;
    fields->setObjectName(QStringLiteral("PanelOplata"));
    fields->setFrameShape(QFrame::StyledPanel);
    fields->setFrameShadow(QFrame::Raised);
    auto *g = new QGridLayout(fields);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    DocumentPlata = new QComboBox;
    DocumentPlata->setObjectName(QStringLiteral("DocumentPlata"));
    DocumentPlata->setEditable(true);
    DocumentPlata->setInsertPolicy(QComboBox::NoInsert);
    DocumentPlata->addItems(documentKinds());
    DocumentPlata->setFixedHeight(20);
    NomerPlata = edit(QStringLiteral("NomerPlata"));
    DataPlata = edit(QStringLiteral("DataPlata"));
    summaOplats = edit(QStringLiteral("summaOplats"));
    SummaWork = edit(QStringLiteral("SummaWork"));
    SummaPusk = edit(QStringLiteral("SummaPusk"));
    SummaObuch = edit(QStringLiteral("SummaObuch"));
    SummaGologramma = edit(QStringLiteral("SummaGologramma"));
    QFont bold = summaOplats->font();
    bold.setBold(true);
    summaOplats->setFont(bold);

    // Typed input: 1 to 9999999, amounts with at most four decimals; a leading zero (and so 0
    // itself) cannot be typed. The zeros written at creation stay until typed over.
    auto *whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([1-9]\\d{0,6})?")), this);
    auto *money = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([1-9]\\d{0,6}([.,]\\d{0,4})?)?")), this);
    for (QLineEdit *e : {NomerPlata, SummaPusk, SummaObuch, SummaGologramma}) e->setValidator(whole);
    for (QLineEdit *e : {summaOplats, SummaWork}) e->setValidator(money);
    FieldBinding::makeDateEdit(DataPlata);

    const struct {
        const char *label;
        QWidget *control;
        const char *field;
        int row, col;
    } layout[] = {
        {"Докум.", DocumentPlata, "Документ", 0, 0},   {"Номер", NomerPlata, "Номер", 1, 0},
        {"Дата", DataPlata, "Дата", 1, 2},             {"Сумма", summaOplats, "Сумма", 2, 0},
        {"Работы", SummaWork, "Ремонт", 2, 2},          {"Пуск (фиск.)", SummaPusk, "Пуск", 3, 0},
        {"Обучение", SummaObuch, "Обучение", 3, 2},     {"Голограмма", SummaGologramma, "Голограмма", 4, 0},
    };
    for (const auto &l : layout) {
        auto *caption = new QLabel(QString::fromUtf8(l.label));
        caption->setObjectName(l.control->objectName() + QStringLiteral("Label"));
        caption->setBuddy(l.control);
        g->addWidget(caption, l.row, l.col);
        g->addWidget(l.control, l.row, l.col + 1, 1, l.control == DocumentPlata ? 3 : 1);
        new FieldBinding(&data.Plata, QString::fromUtf8(l.field), l.control);
    }
    g->setRowStretch(5, 1);
    v->addWidget(fields, 1);

    ToolBar3 = new QToolBar;
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setIconSize(QSize(16, 16));
    using I = pictures::Icon;
    ToolButton8 = button(QStringLiteral("ToolButton8"), QStringLiteral("Первый"), I::First);
    ToolButton9 = button(QStringLiteral("ToolButton9"), QStringLiteral("Назад"), I::Prior);
    ToolButton10 = button(QStringLiteral("ToolButton10"), QStringLiteral("Вперёд"), I::Next);
    ToolButton12 = button(QStringLiteral("ToolButton12"), QStringLiteral("Последний"), I::Last);
    ToolButton27 = button(QStringLiteral("ToolButton27"), QStringLiteral("Создать"), I::NewClient);
    SavePlata = button(QStringLiteral("SavePlata"), QStringLiteral("Сохранить"), I::Save);
    DeletaPlata = button(QStringLiteral("DeletaPlata"), QStringLiteral("Удалить"), I::Delete);
    for (QToolButton *b : {ToolButton8, ToolButton9, ToolButton10, ToolButton12}) ToolBar3->addWidget(b);
    ToolBar3->addSeparator();
    for (QToolButton *b : {ToolButton27, SavePlata, DeletaPlata}) ToolBar3->addWidget(b);
    SavePlata->setEnabled(false);
    CountSchets1 = new QLabel(QStringLiteral("0/0"));
    CountSchets1->setObjectName(QStringLiteral("CountSchets1"));
    CountSchets1->setMinimumWidth(48);
    CountSchets1->setAlignment(Qt::AlignCenter);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(ToolBar3);
    bar->addWidget(CountSchets1);
    bar->addStretch(1);
    v->addLayout(bar);

    connect(NomerPlata, &QLineEdit::textChanged, this, &TPaymentPage::numberOrDateChanged);
    connect(DataPlata, &QLineEdit::textChanged, this, &TPaymentPage::numberOrDateChanged);
    setControlsEnabled(false);
}

QList<QWidget *> TPaymentPage::controls() const
{
    return {DocumentPlata, NomerPlata, DataPlata, summaOplats, SummaWork, SummaPusk, SummaObuch, SummaGologramma};
}

void TPaymentPage::setControlsEnabled(bool enabled)
{
    for (QWidget *w : controls()) w->setEnabled(enabled);
}

bool TPaymentPage::controlsEnabled() const { return DocumentPlata->isEnabled(); }

bool TPaymentPage::numberAndDateGiven() const
{
    return !NomerPlata->text().trimmed().isEmpty() && parseDate(DataPlata->text().trimmed()).has_value();
}

QList<QToolButton *> TPaymentPage::toolBar3Buttons() const
{
    return {ToolButton8, ToolButton9, ToolButton10, ToolButton12, ToolButton27, SavePlata, DeletaPlata};
}

} // namespace mirav::payments
