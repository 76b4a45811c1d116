#pragma once
// The one painter of the page model, for every device: printer, PDF, image and preview.

#include "pagemodel.h"
#include "status.h"

#include <QImage>
#include <QPageLayout>
#include <functional>

class QPainter;
class QPrinter;

namespace mirav::report {

class DocumentPainter {
public:
    // Paints a page with the painter's origin at the paper's corner; unitsToDevice is the
    // device's pixels per 0.01 mm. Lines and frames are drawn no thinner than `thinnest` (in
    // 0.01 mm) nor than one pixel of the device, so that a page drawn small keeps its borders.
    static void paintPage(QPainter &painter, const Page &page, double unitsToDevice, double thinnest = 0);

    static QPageLayout pageLayout(const Page &page);

    static Status writePdf(const Document &doc, const QString &path);
    static QImage renderPage(const Page &page, int dotsPerInch);

    enum class Outcome { Done, Cancelled, Failed };
    // Pages go to the printer as they are (its page range is honoured); progress(done, total)
    // is asked before every page and returning false stops the job, which is then aborted.
    using Progress = std::function<bool(int done, int total)>;
    // thinnest: as for paintPage, for a printer that only records the pages for a screen.
    static Outcome print(QPrinter &printer, const Document &doc, const Progress &progress = {}, double thinnest = 0);
};

} // namespace mirav::report
