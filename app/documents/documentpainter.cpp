/*
 * Paints the page model onto printers, PDF files and images. paintPage draws one page's items in
 * 0.01 mm units scaled to the device. The paged path picks pages by range, gives each its A4
 * layout, asks the progress callback before every page, and turns pages whose orientation differs
 * from a printer job's first page. writePdf drives that path at 1200 dpi with no range or
 * progress. print reads the printer's page range and passes thinnest through. renderPage paints a
 * single page onto a white image sized from the page.
 */
#include "documentpainter.h"

#include "textmetrics.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

namespace mirav::report {
namespace {

// Only the sides that are set are drawn. The right and bottom edges sit at x + width and y +
// height, one unit past QRect::right() and bottom().
void drawFrame(QPainter &p, const QRect &r, const Sides &sides)
{
    const int x1 = r.x(), y1 = r.y(), x2 = r.x() + r.width(), y2 = r.y() + r.height();
    if (sides.top) p.drawLine(x1, y1, x2, y1);
    if (sides.bottom) p.drawLine(x1, y2, x2, y2);
    if (sides.left) p.drawLine(x1, y1, x1, y2);
    if (sides.right) p.drawLine(x2, y1, x2, y2);
}

// Paints pages on any paged device; pages beyond `from`…`to` (1-based, 0 = all) are skipped.
// A PDF writer takes each page's paper; a printer keeps the paper of the job's first page, so a
// page of the other orientation is painted turned onto it.
DocumentPainter::Outcome paintPaged(QPagedPaintDevice &device, const Document &doc, int from, int to,
                                    const DocumentPainter::Progress &progress, double thinnest = 0)
{
    // Page numbers are 1-based and 0 or less leaves that end open: from = 2, to = 3 of five pages
    // keeps the second and third.
    QVector<const Page *> pages;
    for (int i = 0; i < doc.pages.size(); ++i)
        if ((from <= 0 || i + 1 >= from) && (to <= 0 || i + 1 <= to)) pages.append(&doc.pages[i]);
    // An empty selection reports Done without beginning the painter, so nothing is written to the
    // device.
    if (pages.isEmpty()) return DocumentPainter::Outcome::Done;
    // Only a QPrinter is aborted on cancel and keeps one paper for the job; any other device gets
    // its layout changed page by page.
    auto *printer = dynamic_cast<QPrinter *>(&device);
    const bool jobLandscape = pages.first()->landscape;
    // The first page's layout is set before begin(), so the device's first page is opened with it.
    device.setPageLayout(DocumentPainter::pageLayout(*pages.first()));
    QPainter painter;
    if (!painter.begin(&device)) return DocumentPainter::Outcome::Failed;
    // Page coordinates are 0.01 mm and an inch is 2540 of them: at 1200 dpi the scale is 1200 /
    // 2540 ≈ 0.47 device pixels per unit.
    const double scale = device.logicalDpiX() / 2540.0;
    for (int i = 0; i < pages.size(); ++i) {
        if (progress && !progress(i, static_cast<int>(pages.size()))) {
            if (printer) printer->abort();
            painter.end();
            return DocumentPainter::Outcome::Cancelled;
        }
        const Page &page = *pages[i];
        if (i > 0) {
            // A non-printer device takes the next page's layout before newPage(), so the new page
            // opens with that page's orientation.
            if (!printer) device.setPageLayout(DocumentPainter::pageLayout(page));
            if (!device.newPage()) return DocumentPainter::Outcome::Failed;
        }
        // After the shift by the page's width and the -90 degree turn, a page point (x, y) lands
        // at (y, width − x) on the paper, in page units.
        if (printer && page.landscape != jobLandscape) {
            painter.save();
            // The page's top edge runs up the paper's left edge.
            painter.translate(0, page.width * scale);
            painter.rotate(-90);
            DocumentPainter::paintPage(painter, page, scale, thinnest);
            painter.restore();
        } else {
            DocumentPainter::paintPage(painter, page, scale, thinnest);
        }
    }
    // A last call reports every page done; its answer is ignored because nothing is left to
    // cancel.
    if (progress) progress(static_cast<int>(pages.size()), static_cast<int>(pages.size()));
    // Finishing the painter can still fail, and that turns the whole job into Failed.
    return painter.end() ? DocumentPainter::Outcome::Done : DocumentPainter::Outcome::Failed;
}

} // namespace

QPageLayout DocumentPainter::pageLayout(const Page &page)
{
    // Every page is A4 with zero margins, and only the orientation comes from the page, so page
    // coordinates start at the paper's corner.
    return QPageLayout(QPageSize(QPageSize::A4), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void DocumentPainter::paintPage(QPainter &p, const Page &page, double unitsToDevice, double thinnest)
{
    TextMetrics &tm = TextMetrics::instance();
    // The floor is the largest of 1 unit, the caller's thinnest and one device pixel: at 96 dpi
    // the scale is 96 / 2540 ≈ 0.0378, so no pen is thinner than about 26.5 units.
    thinnest = std::max({1.0, thinnest, unitsToDevice > 0 ? 1 / unitsToDevice : 0.0});
    p.save();
    p.scale(unitsToDevice, unitsToDevice);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setBrush(Qt::NoBrush);
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::SquareCap);
    // penWidth and font remember what was last given to the painter, so runs of items with the
    // same pen or font don't set it again; -1 and null force the first set.
    int penWidth = -1;
    const FontSpec *font = nullptr;
    const auto usePen = [&](int width) {
        if (width == penWidth) return;
        penWidth = width;
        pen.setWidthF(std::max<double>(thinnest, width));
        p.setPen(pen);
    };
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (!item.lines.isEmpty()) {
                // Fonts are compared by spec, not by address, so equal specs on different items
                // reuse the current font.
                if (!font || !(*font == item.font)) {
                    font = &item.font;
                    p.setFont(tm.face(item.font).font);
                }
                usePen(item.penWidth);
                // The clip sits inside save/restore so it doesn't carry over to later items.
                if (item.clip) {
                    p.save();
                    p.setClipRect(item.rect);
                }
                for (const TextLine &l : item.lines) p.drawText(QPoint(l.x, l.baseline), l.text);
                if (item.clip) p.restore();
            }
            if (item.frame.any()) {
                usePen(item.penWidth);
                drawFrame(p, item.rect, item.frame);
            }
            break;
        case PageItem::Kind::Line:
            usePen(item.penWidth);
            p.drawLine(item.line);
            break;
        case PageItem::Kind::Rect:
            // An invalid colour means no fill; the frame is drawn after the fill so it stays on
            // top.
            if (item.fill.isValid()) p.fillRect(item.rect, item.fill);
            usePen(item.penWidth);
            drawFrame(p, item.rect, item.frame);
            break;
        case PageItem::Kind::Image:
            p.drawImage(QRectF(item.rect), item.image);
            break;
        }
    }
    p.restore();
}

Status DocumentPainter::writePdf(const Document &doc, const QString &path)
{
    if (doc.isEmpty()) return Status::failure(QStringLiteral("В документе нет страниц."), path);
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Мирав"));
    // No progress callback is passed, so writing a PDF can fail but can't be cancelled.
    if (paintPaged(writer, doc, 0, 0, {}) != Outcome::Done)
        return Status::failure(QStringLiteral("Не удалось записать файл PDF «%1».").arg(QFileInfo(path).fileName()), path);
    return {};
}

QImage DocumentPainter::renderPage(const Page &page, int dotsPerInch)
{
    const double scale = dotsPerInch / 2540.0;
    // The image size is the page size scaled and rounded: an A4 portrait page of 21000 × 29700
    // units at 96 dpi gives 794 × 1123 pixels.
    QImage image(qRound(page.width * scale), qRound(page.height * scale), QImage::Format_RGB32);
    // The resolution is also stored in the image: 96 dpi becomes 96 / 0.0254 ≈ 3780 dots per
    // metre.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // The white fill comes first because an RGB32 image starts uninitialised and paintPage paints
    // no background.
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, page, scale);
    return image;
}

DocumentPainter::Outcome DocumentPainter::print(QPrinter &printer, const Document &doc, const Progress &progress,
                                                double thinnest)
{
    // Full-page mode puts the painter's origin at the paper's corner, which is what the
    // zero-margin layout and paintPage expect.
    printer.setFullPage(true);
    int from = 0, to = 0;
    // Only an explicit page range is passed on; every other print range prints all pages.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    return paintPaged(printer, doc, from, to, progress, thinnest);
}

} // namespace mirav::report
