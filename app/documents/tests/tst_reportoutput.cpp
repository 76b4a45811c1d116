/*
 * Tests the report output paths: printing with no default printer, stopping a print through its
 * progress callback, paging and PDF saving in the preview window, and whether thin frame lines
 * stay visible when a page is drawn small. Each test builds its own document, from the sample
 * helpers or by hand, and checks outcomes and the messages that lambdas collect.
 */
#include "documentpainter.h"
#include "pechat.h"
#include "previewwindow.h"
#include "samplereport.h"
#include "screenoutput.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace mirav;
using namespace mirav::report;

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void noDefaultPrinterPrintsNothing();
    void cancelledPrintStops();
    void previewWindowPages();
    void thinFramesStayVisibleWhenDrawnSmall();
};

void TestReportOutput::noDefaultPrinterPrintsNothing()
{
    auto rows = sample::rows(5);
    auto firm = sample::firm();
    TPechat pechat;
    sample::install(pechat, *rows, *firm);
    QStringList told;
    const Messenger messenger = [&told](const QString &title, const QString &text) { told << title + u'|' + text; };
    pechat.setMessenger(messenger);
    // The second callable yields an empty string, and the test expects Print to answer NoPrinter
    // for it.
    ScreenOutput screen(messenger, [] { return QString(); });
    pechat.setOutput(&screen);

    QCOMPARE(pechat.Print(QStringLiteral("Sample")), RunResult::NoPrinter);
    QCOMPARE(told, QStringList{QStringLiteral("Печать|") + ScreenOutput::noPrinterMessage()});
    QVERIFY(ScreenOutput::noPrinterMessage().contains(QStringLiteral("Принтер по умолчанию не найден")));
}

void TestReportOutput::cancelledPrintStops()
{
    auto rows = sample::rows(150);
    auto firm = sample::firm();
    TPechat pechat;
    sample::install(pechat, *rows, *firm);
    const auto doc = pechat.produce(QStringLiteral("Sample"));
    QVERIFY(doc.ok() && doc->pages.size() >= 3);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("cancel.pdf")));
    QList<int> asked;
    // The callback gets the count of pages done and returns whether to go on: at 0 it returns true
    // and a page is printed, at 1 it returns false, so the outcome is Cancelled and asked is {0,
    // 1}.
    const auto outcome = DocumentPainter::print(printer, *doc, [&asked](int done, int) {
        asked << done;
        return done < 1;   // the user presses "Отмена" after the first page
    });
    QCOMPARE(outcome, DocumentPainter::Outcome::Cancelled);
    QCOMPARE(asked, (QList<int>{0, 1}));

    QPrinter all(QPrinter::HighResolution);
    all.setOutputFormat(QPrinter::PdfFormat);
    all.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
    asked.clear();
    QCOMPARE(DocumentPainter::print(all, *doc, [&asked](int done, int) { asked << done; return true; }),
             DocumentPainter::Outcome::Done);
    // When every call returns true, the callback runs once before each page and once after the
    // last, so 3 pages give 0, 1, 2, 3.
    QCOMPARE(asked.size(), doc->pages.size() + 1);
    QCOMPARE(asked.last(), doc->pages.size());
}

void TestReportOutput::previewWindowPages()
{
    // A portrait and a landscape page in one document.
    Document doc;
    doc.title = QStringLiteral("Проба");
    for (bool landscape : {false, true}) {
        Page p;
        p.landscape = landscape;
        p.width = landscape ? mm(297) : mm(210);
        p.height = landscape ? mm(210) : mm(297);
        // Page numbers start at 1.
        p.number = static_cast<int>(doc.pages.size()) + 1;
        PageItem text;
        text.lines = {{QStringLiteral("Страница просмотра"), mm(20), mm(20)}};
        text.rect = QRect(mm(20), mm(15), mm(100), mm(6));
        p.items.append(text);
        doc.pages.append(p);
    }
    QStringList told;
    PreviewWindow window(doc, [&told](const QString &, const QString &text) { told << text; });
    QCOMPARE(window.pageCount(), 2);
    QCOMPARE(window.currentPage(), 1);
    // A number past the end is clamped to the last page.
    window.setCurrentPage(5);
    QCOMPARE(window.currentPage(), 2);
    QVERIFY(window.windowTitle().contains(QStringLiteral("Проба")));
    QTemporaryDir dir;
    QVERIFY(window.savePdf(dir.filePath(QStringLiteral("preview.pdf"))).ok());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("preview.pdf"))).size() > 0);
    // Saving reported no message through the window's messenger.
    QVERIFY(told.isEmpty());
}

namespace {

// A page holding nothing but a frame of the usual thin line.
Page framedPage()
{
    Page p;
    p.width = mm(210);
    p.height = mm(297);
    p.number = 1;
    PageItem cell;
    cell.kind = PageItem::Kind::Rect;
    cell.rect = QRect(mm(30), mm(40), mm(120), mm(60));
    cell.frame = Sides::all();
    cell.penWidth = mm(0.26);
    p.items.append(cell);
    return p;
}

// How wide, in pixels of the shot, the frame's lines came out: the ink inside the white of the
// page (the view's background and shadows left out) spread over the frame's length.
double lineWidth(const QImage &shot, double pixelsPerUnit)
{
    // The page is taken as the bounding box of the pure white pixels.
    QRect page;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 255, 255)) page |= QRect(x, y, 1, 1);
    double ink = 0;
    // Two pixels inside each edge of that box are skipped when the ink is summed.
    for (int y = page.top() + 2; y < page.bottom() - 2; ++y)
        for (int x = page.left() + 2; x < page.right() - 2; ++x) ink += (255 - qGray(shot.pixel(x, y))) / 255.0;
    // The frame's perimeter is 2 × (120 + 60) mm, turned into pixels. Dividing the summed ink by
    // it gives the mean stroke width, where 1.0 means one fully black pixel across.
    return ink / (2 * (mm(120) + mm(60)) * pixelsPerUnit);
}

} // namespace

void TestReportOutput::thinFramesStayVisibleWhenDrawnSmall()
{
    // At 20 dpi a line of 0.26 mm is a fifth of a pixel: drawn as it is, it would be a faint grey.
    QVERIFY(lineWidth(DocumentPainter::renderPage(framedPage(), 20), 20 / 2540.0) > 0.8);

    // The preview shows the page small, and smaller still after "Мельче".
    Document doc;
    doc.title = QStringLiteral("Рамки");
    doc.pages.append(framedPage());
    // An empty messenger is passed, since nothing here is expected to report.
    PreviewWindow window(doc, {});
    window.resize(300, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<QPrintPreviewWidget *>();
    // 1 / screenPixel serves as pixels per unit, so screenPixel is units per screen pixel.
    // Requiring it to exceed mm(0.26) makes sure a pixel is wider than the line, which is the case
    // under test. QTRY_VERIFY retries until the preview has been drawn.
    QTRY_VERIFY(window.screenPixel() > mm(0.26) && lineWidth(view->grab().toImage(), 1 / window.screenPixel()) > 0.8);
    QAction *smaller = nullptr;
    for (QAction *a : window.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Мельче")) smaller = a;
    QVERIFY(smaller);
    const double pixel = window.screenPixel();
    // Eight steps of "Мельче" must at least double the units per pixel, so the line is drawn at
    // well under half its former pixel width.
    for (int i = 0; i < 8; ++i) smaller->trigger();
    QVERIFY(window.screenPixel() > 2 * pixel);
    QTest::qWait(300);   // drawn again for the new zoom
    QVERIFY(lineWidth(view->grab().toImage(), 1 / window.screenPixel()) > 0.8);
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
