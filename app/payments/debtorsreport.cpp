/*
 * Builds the printed list of debtors and fills it in for one printing. dolzhnikiLayout describes
 * the page once: a title band with three labels, a column header band and a detail band cut into
 * the columns of kColumns, a summary band and a page footer. debtorRows turns the window's lines
 * into rows of the DolzhnikiRows source that the detail band reads. prepareDolzhniki then writes
 * the heading and the totals into the labels that the layout leaves empty. These parts are tied
 * together only by the source name and the label names, so each name must match on both sides.
 */
#include "debtorsreport.h"

#include "dates.h"
#include "layoutbuilder.h"

namespace mirav::payments {

using namespace report;

namespace {

const QString kArial = QStringLiteral("Arial");

// One printed column: its header text, the expression its detail cell shows and its width in
// millimetres. The seven widths add up to 277 mm, the width of the body.
struct Column {
    const char *heading;
    const char *cell;
    double width;   // mm
};
const Column kColumns[] = {
    {"№", "sum(1) + '.'", 10},
    {"Заказчик", "[Имя]", 62},
    {"Договор", "[Договор]", 30},
    {"Контакты", "[Контакты]", 58},
    {"Аппараты", "[Аппараты]", 38},
    {"Месяцы долга", "[МесяцыДолга]", 52},
    {"Долг, р.", "[Долг]", 27},
};

} // namespace

QString debtorsTitle(const QDate &today)
{
    return QStringLiteral("Задолженность по техническому обслуживанию на ") + formatDate(today);
}

QString debtorsTotalText(int count, Money total)
{
    return QStringLiteral("Должников: %1, долг %2 р.").arg(count).arg(total.toFixed2());
}

MemorySource debtorRows(const DebtorList &list, const QVector<DebtorLine> &lines)
{
    // The field names are in the same order as the values each addRow below passes, and the cell
    // expressions of kColumns refer to these fields.
    MemorySource rows(QStringLiteral("DolzhnikiRows"),
                      QStringList{QStringLiteral("Имя"), QStringLiteral("Договор"), QStringLiteral("Контакты"), QStringLiteral("Аппараты"),
                                  QStringLiteral("МесяцыДолга"), QStringLiteral("Долг")});
    for (const DebtorLine &l : lines) {
        const Debtor &d = list.debtors()[l.debtor];
        const QVariant number = d.value(QStringLiteral("Договор№"));
        const QDate date = d.value(QStringLiteral("ДоговорДата")).toDate();
        // The contract reads "№ 15 от " plus the date when both are known. It holds only the part
        // that is known when the other is missing, and stays empty when both are missing.
        QString contract = number.isNull() ? QString() : QStringLiteral("№ ") + QString::number(number.toLongLong());
        if (date.isValid()) contract += (contract.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("от ") + formatDate(date);
        rows.addRow({d.name(), contract, d.value(QStringLiteral("Контакты")).toString(), l.share.devices.join(QStringLiteral(", ")),
                     debtMonthsText(l.share.months), l.share.debt.toFixed2()});
    }
    return rows;
}

Layout dolzhnikiLayout()
{
    LayoutBuilder b(QStringLiteral("Dolzhniki"));
    b.title(QStringLiteral("Задолженность по техническому обслуживанию")).landscape().margins(mm(10), mm(10), mm(10), mm(8)).font(kArial, 8);
    b.dataSource(QStringLiteral("DolzhnikiRows"));
    // Equal to the sum of the column widths. The firm label takes what the 200 mm title leaves,
    // which is 77 mm.
    const int body = mm(277);

    b.band(BandKind::Title, QStringLiteral("QRBandTitle"), mm(15));
    b.text(QStringLiteral("QRLabelTitle"), {0, 0, mm(200), mm(6)}, {}).size(12).bold();
    b.text(QStringLiteral("QRLabelRegister"), {0, mm(7), mm(200), mm(5)}, {}).size(9);
    b.text(QStringLiteral("QRLabelFirm"), {mm(200), 0, body - mm(200), mm(6)}, {}).size(10).bold().right();

    b.band(BandKind::ColumnHeader, QStringLiteral("QRBandHead"), mm(5));
    // Each column starts where the previous one ended, so header cells and detail cells line up as
    // long as both loops walk kColumns in the same order.
    double x = 0;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        b.text(QStringLiteral("QRLabelHead%1").arg(i), {mm(x), 0, mm(kColumns[i].width), mm(5)}, QString::fromUtf8(kColumns[i].heading))
            .fixed().center().bold().frame(Sides::all());
        x += kColumns[i].width;
    }

    b.band(BandKind::Detail, QStringLiteral("QRBandRow"), mm(4.5));
    x = 0;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        b.expression(QStringLiteral("QRDetail%1").arg(i), {mm(x), 0, mm(kColumns[i].width), mm(4.5)}, QString::fromUtf8(kColumns[i].cell))
            .wrap().frame(Sides::all()).stretchToBand();
        // Only the first column, the running number, is centred, and only the last column, the
        // debt, is right-aligned.
        if (i == 0) b.center();
        if (i == int(std::size(kColumns)) - 1) b.right();
        x += kColumns[i].width;
    }

    b.band(BandKind::Summary, QStringLiteral("QRBandTotal"), mm(7));
    b.text(QStringLiteral("QRLabelTotal"), {0, mm(1.5), body, mm(5)}, {}).size(9).bold().right();

    b.band(BandKind::PageFooter, QStringLiteral("QRBandFooter"), mm(6));
    b.expression(QStringLiteral("QRExprData"), {0, mm(1.5), mm(100), mm(4)}, QStringLiteral("'Данные от ' + DATE + ' г.'"));
    b.pageNumber(QStringLiteral("QRPageNumber"), {body - mm(60), mm(1.5), mm(60), mm(4)}, QStringLiteral("Страница ")).right();
    return b.build();
}

void prepareDolzhniki(Layout &l, const DebtorsHeading &h)
{
    // Labels are looked up by name, so the layout must come from dolzhnikiLayout. The window calls
    // this before each preview or print, so the date and totals are current.
    l.element(QStringLiteral("QRLabelTitle")).setText(debtorsTitle(h.today));
    l.element(QStringLiteral("QRLabelRegister")).setText(QStringLiteral("Реестр: ") + h.registers);
    l.element(QStringLiteral("QRLabelFirm")).setText(h.firm);
    l.element(QStringLiteral("QRLabelTotal")).setText(QStringLiteral("Итого: должников %1, долг %2 р.").arg(h.count).arg(h.total.toFixed2()));
}

} // namespace mirav::payments
