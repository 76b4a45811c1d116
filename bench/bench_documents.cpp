// Contracts and letters in the assembled program, on a demo database of 300 clients plus one
// client with 50 devices in each register: "Договор" from the command to the preview being
// shown, the same contract into a PDF file, "Заявление", and a letter from its preview button
// to the preview. Each figure is the median of several runs.
//
//     bench_documents            figures
//     bench_documents --pdf DIR  also writes the forms as PDF files and a picture of the letters
//                                dialog into DIR, to look at them

#include "benchutil.h"
#include "documents.h"
#include "ishod.h"
#include "pechat.h"
#include "programfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {

// Notes when the preview would have been shown.
class TimedOutput : public report::ReportOutput {
public:
    // Converts the time since the shared timer was last started into milliseconds, or 0 when no
    // timer is set. Because each benchmark step restarts that timer just before its command,
    // shownAt becomes the delay from the command to the preview. The page count is kept for the
    // contract line of the report.
    void preview(const report::Document &doc) override
    {
        shownAt = timer ? ms(*timer) : 0;
        pages = static_cast<int>(doc.pages.size());
    }
    // Printing returns Done at once and produces no output, so nothing here waits on a printer.
    report::RunResult print(const report::Document &) override { return report::RunResult::Done; }
    const QElapsedTimer *timer = nullptr;
    double shownAt = 0;
    int pages = 0;
};

// Builds a 114×98 logo in memory and returns it as PNG bytes; it is stored in the firm's "Логотип"
// setting so the forms have an image to lay out.
QByteArray logoPng()
{
    QImage image(114, 98, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(25, 60, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(8, 4, 98, 90);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("ТС"));
    // Painting is ended before the image is encoded, so the PNG holds the finished drawing.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform so the benchmark runs without a display, unless the caller has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString pdfDir = bench::pdfFolder(app.arguments());

    // A fixed seed keeps the 300 demo clients the same from one run to the next.
    test::ProgramFixture fx({.now = {}, .demoClients = 300, .demoSeed = 3});
    const QDate today = QDate::currentDate();
    fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"Логотип", logoPng()}});
    // The big client: first in every register, 50 devices of each kind.
    fx.client(1, {{"Имя", QStringLiteral("ООО «Торговый дом „Волга“»")}, {"ИНН", "1655098765"},
                  {"Контакты", QStringLiteral("Петрова А. В., (843) 555-10-20, ул. Кремлёвская, 9")}, {"Договор№", 4711},
                  {"ДоговорДата", today.addYears(-1).toString(Qt::ISODate)}, {"Тариф", qint64(150) * Money::Scale}, {"ЮРлицо", 1},
                  {"РасСчёт", "40702810400000012345"}, {"КорСчёт", "30101810000000000805"}, {"Банк", QStringLiteral("ПАО «Ак Барс» Банк")},
                  {"Бик", "049205805"}});
    // Three kinds (0, 1, 2) times 50 gives client 1 a total of 150 devices. Each kind's model name
    // is picked by the kind number, and each serial number is 700000 plus i, for example 700001 to
    // 700050.
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 1; i <= 50; ++i)
            fx.device(1, {{"Тип", kind},
                          {"Модель", QStringLiteral("%1 №%2").arg(kind == 0 ? QStringLiteral("Меркурий-115Ф") : kind == 1 ? QStringLiteral("Магнер 150") : QStringLiteral("CAS AD-10")).arg(700000 + i)},
                          {"Версия", "02"}, {"Рег№", QStringLiteral("%1").arg(31000 + i)},
                          {"ДатаИзготовления", today.addYears(-3).addDays(i).toString(Qt::ISODate)},
                          {"ДатаТО", today.addMonths(-6).toString(Qt::ISODate)},
                          {"Установка", QStringLiteral("ул. Баумана, %1, магазин «Продукты»").arg(i)}, {"Механик", 1}});

    TBaza &baza = fx.assemble();
    TPechat &pechat = fx.program->pechat();
    TDocuments &docs = fx.program->documents();
    TimedOutput output;
    // Previews from the print module now go to TimedOutput instead of being shown.
    pechat.setOutput(&output);
    baza.FormActivate();
    DataModule &d = baza.data();
    QElapsedTimer t;
    // The output reads this timer, so each t.start() below sets the zero point for the next
    // preview.
    output.timer = &t;
    const int runs = 7;

    // Pairs a register's base type with the menu command that opens it, so one loop can time the
    // contract for every register.
    struct Kind {
        BaseType base;
        const char *name;
        void (TBaza::*open)();
    };
    const Kind kinds[] = {{BaseType::KKM, "ККМ", &TBaza::mnKKMClick},
                          {BaseType::Schetchiki, "Счётчики", &TBaza::mnSchetchikClick},
                          {BaseType::Vesy, "Весы", &TBaza::mnVesuClick}};
    for (const Kind &k : kinds) {
        (baza.*k.open)();
        d.Klient.first();
        // Selects client №1, the big client; the benchmark exits with 1 if it is missing.
        if (!d.Klient.locate(QStringLiteral("№"), 1)) return 1;
        baza.updateStatus();
        QVector<double> shown, pdf;
        for (int i = 0; i < runs; ++i) {
            t.start();
            docs.N15Click();
            // Every run is kept, including the first. Its time is also reported on its own as the
            // "first time" figure, next to the median.
            shown << output.shownAt;
            // The contract is prepared before the timer is restarted, so the PDF figure measures
            // only the saving.
            const auto composite = docs.forms().prepareContract(k.base);
            // The temporary folder is deleted at the end of each run, so the PDF files do not pile
            // up.
            QTemporaryDir pdfs;
            t.start();
            if (Status st = pechat.SavePdf(composite.value(), pdfs.filePath(QStringLiteral("c.pdf"))); !st) {
                out << st.toString() << '\n';
                return 1;
            }
            pdf << ms(t);
        }
        out << QStringLiteral("Договор %1, %2 аппаратов, %3 страниц: до просмотра %4 мс (первый раз %5 мс), PDF %6 мс\n")
                   .arg(QString::fromUtf8(k.name)).arg(d.KKM.recordCount()).arg(output.pages)
                   .arg(median(shown), 0, 'f', 1).arg(shown.first(), 0, 'f', 1).arg(median(pdf), 0, 'f', 1);
        // Only with --pdf, the contract of each register is also saved under its base type number,
        // for example dogovor_0.pdf.
        if (!pdfDir.isEmpty())
            (void)pechat.SavePdf(docs.forms().prepareContract(k.base).value(),
                                 QDir(pdfDir).filePath(QStringLiteral("dogovor_%1.pdf").arg(int(k.base))));
    }

    // The application form is timed in the KKM register, again with client №1 selected.
    baza.mnKKMClick();
    if (!d.Klient.locate(QStringLiteral("№"), 1)) return 1;
    baza.updateStatus();
    {
        QVector<double> shown;
        for (int i = 0; i < runs; ++i) {
            t.start();
            docs.N18Click();
            shown << output.shownAt;
        }
        out << QStringLiteral("Заявление: до просмотра %1 мс\n").arg(median(shown), 0, 'f', 1);
        if (!pdfDir.isEmpty()) {
            // The KKM register is moved to its first record before the application form is saved.
            d.KKM.first();
            (void)pechat.SavePdf(documents::ContractForms::zajavlenie(), QDir(pdfDir).filePath(QStringLiteral("zajavlenie.pdf")));
        }
    }

    // Each run writes a new letter: the preview button stores it (its number) and lays it out.
    TIshodMail &mail = *docs.ishodMail();
    // The dialog must be visible for the grab at the end.
    mail.show();
    {
        QVector<double> shown;
        for (int i = 0; i < runs; ++i) {
            mail.NewShetClick();
            mail.DBComboBox1->setEditText(QStringLiteral("Руководителю ООО «Торговый дом „Волга“» Петровой А. В."));
            // The edit text is copied into the "Кому" field by hand, so the stored letter has the
            // addressee.
            d.Ishodiashie.setValue(QStringLiteral("Кому"), mail.DBComboBox1->currentText());
            d.Ishodiashie.setValue(QStringLiteral("Текст"),
                                   QStringLiteral("    Сообщаем, что с 1 числа следующего месяца стоимость ежемесячного технического "
                                                  "обслуживания контрольно-кассовых машин составит 180 рублей.\n    Просим подписать "
                                                  "дополнительное соглашение к договору о техническом обслуживании."));
            d.Ishodiashie.setValue(QStringLiteral("ГлавБух"), true);
            t.start();
            mail.ToolButton38Click();
            shown << output.shownAt;
        }
        out << QStringLiteral("Новое письмо: от кнопки просмотра до просмотра %1 мс\n").arg(median(shown), 0, 'f', 1);
    }
    // The letter is saved twice, before and after the firm's "ЗаголовокПисьма" setting is set to
    // 0. The registers are refreshed and the preview button pressed again, so the second file is
    // laid out with the changed setting.
    if (!pdfDir.isEmpty()) {
        (void)pechat.SavePdf(QStringLiteral("IshodPismo"), QDir(pdfDir).filePath(QStringLiteral("pismo.pdf")));
        fx.firm({{"ЗаголовокПисьма", 0}});
        d.Rekvesit.refresh();
        mail.ToolButton38Click();
        (void)pechat.SavePdf(QStringLiteral("IshodPismo"), QDir(pdfDir).filePath(QStringLiteral("pismo_bez_blanka.pdf")));
        // Pending events are handled before the grab, so the picture shows the dialog's current
        // state.
        QApplication::processEvents();
        mail.grab().save(QDir(pdfDir).filePath(QStringLiteral("ishodmail.png")));
        out << QStringLiteral("PDF: %1\n").arg(pdfDir);
    }
    mail.hide();
    return 0;
}
