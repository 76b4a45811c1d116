#pragma once
// The one place that touches fonts. Fonts are sized in pixels of 0.01 mm, so that text is
// measured once in the engine's own unit and painted the same on any device (the painter scales
// the device to that unit). The family names the forms use map to installed metric twins.

#include "layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <vector>

namespace mirav::report {

class TextMetrics {
public:
    struct Face {
        FontSpec wanted;
        QFont font;
        QFontMetricsF metrics;
        int ascent = 0;
        int lineHeight = 0;
        // Widths already measured: forms repeat the same short texts (amounts, dates, names) on
        // every line, and shaping is the dearest step of a run.
        mutable QHash<QString, int> widths;
        // The last long text measured: wrapping a long word asks for its width more than once.
        mutable QString longText;
        mutable int longWidth = 0;
    };

    static TextMetrics &instance();

    // "Arial" → "Liberation Sans", "Times New Roman" → "Liberation Serif", "Verdana" → "DejaVu Sans",
    // "Courier New" → "Liberation Mono"; any other name is used as it is.
    static QString installedFamily(const QString &family);

    const Face &face(const FontSpec &wanted);
    int width(const Face &face, const QString &text) const;
    // A paragraph broken at blanks into lines no wider than width. A word too long for the room
    // left on its line moves to the next one; a word wider than a whole line is broken after its
    // hyphens, and a part still too wide stands alone on a line wider than width, or with
    // breakLetters is broken between letters. Blanks inside a line are kept.
    QStringList wrap(const Face &face, const QString &paragraph, int width, bool breakLetters = false) const;

private:
    TextMetrics() = default;
    std::vector<std::unique_ptr<Face>> m_faces;
};

} // namespace mirav::report
