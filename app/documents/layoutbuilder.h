#pragma once
// Layouts are written in C++ with this builder: page and data first, then bands, each followed by
// its elements; a style call applies to the element added last.
//
//   LayoutBuilder b("Akt");
//   b.title("Акт проведённых работ").dataSource("ReportSchet").reads({"Rekvesit"}).font("Arial", 9);
//   b.band(BandKind::Title, "QRBand1", mm(30));
//   b.field("Firm", {0, 0, mm(100), mm(5)}, "Rekvesit", "Название").bold();
//   b.band(BandKind::Detail, "QRBand2", mm(6));
//   b.expression("Num", {0, 0, mm(10), mm(6)}, "sum(1)").fixed().frame(Sides::all()).right();
//   pechat.addLayout(b.build());

#include "layout.h"

namespace mirav::report {

class LayoutBuilder {
public:
    explicit LayoutBuilder(QString name);

    // Page and data.
    LayoutBuilder &title(QString title);
    LayoutBuilder &landscape();
    LayoutBuilder &margins(int left, int top, int right, int bottom);
    LayoutBuilder &dataSource(QString name);
    LayoutBuilder &reads(QStringList datasets);
    // The font of the elements added after this call.
    LayoutBuilder &font(QString family, double size);

    LayoutBuilder &band(BandKind kind, QString name, int height);
    LayoutBuilder &forceNewPage();
    LayoutBuilder &keepWithNext();

    // Elements of the band added last.
    LayoutBuilder &text(QString name, Box box, QString text);
    LayoutBuilder &field(QString name, Box box, QString dataset, QString field);
    LayoutBuilder &expression(QString name, Box box, const QString &expression);
    LayoutBuilder &textBlock(QString name, Box box, QStringList lines);
    LayoutBuilder &templateBlock(QString name, Box box, QStringList lines);
    LayoutBuilder &hline(QString name, Box box);
    LayoutBuilder &vline(QString name, Box box);
    LayoutBuilder &rect(QString name, Box box);
    LayoutBuilder &picture(QString name, Box box, QImage image);
    LayoutBuilder &pictureField(QString name, Box box, QString dataset, QString field);
    LayoutBuilder &pageNumber(QString name, Box box, QString before = {});

    // Style of the element added last.
    LayoutBuilder &size(double points);
    LayoutBuilder &family(QString family);
    LayoutBuilder &bold(bool on = true);
    LayoutBuilder &italic(bool on = true);
    LayoutBuilder &underline(bool on = true);
    LayoutBuilder &left();
    LayoutBuilder &center();
    LayoutBuilder &right();
    LayoutBuilder &frame(Sides sides);
    LayoutBuilder &frameWidth(int width);
    LayoutBuilder &fixed();          // fixed width, no wrapping: too wide, set smaller, then cut
    LayoutBuilder &wrap();           // fixed width, wrapped at blanks and hyphens
    LayoutBuilder &hidden();
    LayoutBuilder &stretchToBand();
    LayoutBuilder &stretchImage();
    LayoutBuilder &fill(QColor colour);

    Layout build() const { return m_layout; }

private:
    Element &add(ElementKind kind, QString name, Box box);
    Element &last();

    Layout m_layout;
    FontSpec m_font;
};

} // namespace mirav::report
