// Billing forms in the assembled program on the demo database of 10,000 clients, with a 200-line
// invoice for the client shown at start: the preparation (save, reload and filter of the lines,
// titles and texts), the preview button to the preview window shown and painted, and the invoice
// in its two copies into a PDF file. Each figure is the median of several runs.
//
//     bench_billingforms            figures
//     bench_billingforms --pdf DIR  also writes each of the five forms of a three-line document and
//                                   the 200-line invoice as PDF files into DIR, to look at them

#include "benchutil.h"
#include "billingforms.h"
#include "documents.h"
#include "pechat.h"
#include "programfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {

const int kRuns = 7;
const int kBigCode = 900000001;

void addDocument(Database &db, int code, int client, int kind, int number, int lines, const QDate &date)
{
    db.exec(QStringLiteral("INSERT INTO \"Счёт\" (\"Код\", \"Номер\", \"Дата\", \"№Заказчика\", \"Тип\", \"нНДС\", \"нНСП\", "
                           "\"Довереность№\", \"ДовереностьДата\", \"Выдана\") VALUES (?, ?, ?, ?, ?, 18, 5, ?, ?, ?)"),
            {code, number, date.toString(Qt::ISODate), client, kind, kind == 0 || kind == 4 ? QVariant(41) : QVariant(0),
             date.addDays(-3).toString(Qt::ISODate), kind == 4 ? QStringLiteral("Кладовщику Петровой А. В.") : QString()});
    static const char *names[] = {"ТО ККМ за Март-26", "Пуск (фискализация ККМ) с выездом специалиста к заказчику",
                                  "Обучение кассира-операциониста", "Голограмма «Сервисное обслуживание»"};
    static const qint64 prices[] = {1500, 1234, 350, 45};
    for (int i = 0; i < lines; ++i)
        db.exec(QStringLiteral("INSERT INTO \"ДанныеСчётов\" (\"Код\", \"Услуги\", \"Количество\", \"Цена\") VALUES (?, ?, ?, ?)"),
                {code, QString::fromUtf8(names[i % 4]), 1 + i % 3, prices[i % 4] * Money::Scale + (i % 7) * 500});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString pdfDir = bench::pdfFolder(app.arguments());

    test::ProgramFixture fx({.now = {}, .demoClients = 10000, .demoSeed = 5});
    const QDate today = QDate::currentDate();
    out << QStringLiteral("demo 10000 clients: %1 billing documents, %2 lines\n").arg(fx.demo.bills).arg(fx.demo.lines);
    fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}});
    Database &db = fx.t.db();
    ScriptedAsker &asker = fx.asker;
    TBaza &baza = fx.open();
    TPechat &pechat = fx.program->pechat();
    TDocuments &docs = fx.program->documents();
    DataModule &d = baza.data();
    const int client = d.Klient.value(QStringLiteral("№")).toInt();

    // A three-line document of every kind, then the 200-line invoice, which the page shows last.
    for (int kind = 0; kind < 5; ++kind) addDocument(db, kBigCode + 1 + kind, client, kind, 9000 + kind, 3, today);
    addDocument(db, kBigCode, client, 0, 9100, 200, today);
    baza.updateStatus();
    baza.btnSchetClick();
    if (d.Schet.value(QStringLiteral("Код")).toInt() != kBigCode) {
        out << "the 200-line invoice is not the document shown\n";
        return 1;
    }

    QElapsedTimer t;
    QVector<double> prepare, preview, pdf;
    int pages = 0;
    double shownAt = 0;
    asker.onDialog = [&](QDialog *dialog) {
        dialog->show();
        QApplication::processEvents();
        (void)dialog->grab();   // painted at least once
        shownAt = ms(t);
        dialog->close();
        return 0;
    };
    const QString pdfPath = fx.t.folder() + QStringLiteral("/shet.pdf");
    for (int i = 0; i < kRuns; ++i) {
        t.start();
        const bool saved = baza.SchetSaveClick();
        const auto name = docs.billingForms().prepare();
        prepare << ms(t);
        if (!saved || !name) {
            out << "preparation failed: " << (name ? QString() : name.status().toString()) << '\n';
            return 1;
        }
        shownAt = 0;
        t.start();
        docs.ToolButton38Click();
        preview << shownAt;

        t.start();
        if (Status st = pechat.SavePdf(name.value(), pdfPath); !st) {
            out << st.toString() << '\n';
            return 1;
        }
        pdf << ms(t);
        if (i == 0) pages = static_cast<int>(pechat.produce(name.value())->pages.size());
    }
    out << QStringLiteral("200-line invoice, two copies (%1 pages, PDF %2 KB):\n").arg(pages).arg(QFileInfo(pdfPath).size() / 1024);
    out << QStringLiteral("  preparation (save, reload, filter, texts)   %1 ms\n").arg(median(prepare), 0, 'f', 1);
    out << QStringLiteral("  preview button to window shown              %1 ms\n").arg(median(preview), 0, 'f', 1);
    out << QStringLiteral("  PDF                                         %1 ms\n").arg(median(pdf), 0, 'f', 1);

    if (!pdfDir.isEmpty()) {
        const char *files[] = {"shet", "akt", "trebovanie", "schet1", "nakladnaia"};
        for (int kind = 0; kind <= 5; ++kind) {
            const int code = kind == 5 ? kBigCode : kBigCode + 1 + kind;
            d.Schet.locate(QStringLiteral("Код"), code);
            d.Uslugi.setFilter(QStringLiteral("Код = %1").arg(code));
            const auto name = docs.billingForms().prepare();
            const QString file = QDir(pdfDir).filePath(kind == 5 ? QStringLiteral("shet200.pdf")
                                                                  : QString::fromLatin1(files[kind]) + QStringLiteral(".pdf"));
            const Status st = name ? pechat.SavePdf(name.value(), file) : name.status();
            out << file << ": " << (st ? QStringLiteral("written") : st.toString()) << '\n';
        }
    }
    return 0;
}
