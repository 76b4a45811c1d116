#include "textmetrics.h"

#include <algorithm>
#include <cmath>

namespace mirav::report {

TextMetrics &TextMetrics::instance()
{
    static TextMetrics metrics;
    return metrics;
}

QString TextMetrics::installedFamily(const QString &family)
{
    static const QList<QPair<QString, QString>> twins = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
    };
    for (const auto &[name, twin] : twins)
        if (family.compare(name, Qt::CaseInsensitive) == 0) return twin;
    return family;
}

const TextMetrics::Face &TextMetrics::face(const FontSpec &wanted)
{
    for (const auto &f : m_faces)
        if (f->wanted == wanted) return *f;
    QFont font(installedFamily(wanted.family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(wanted.size * 2540.0 / 72.0))));
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    auto f = std::make_unique<Face>(Face{wanted, font, QFontMetricsF(font), 0, 0, {}, {}, 0});
    f->ascent = static_cast<int>(std::ceil(f->metrics.ascent()));
    f->lineHeight = static_cast<int>(std::ceil(f->metrics.height()));
    m_faces.push_back(std::move(f));
    return *m_faces.back();
}

int TextMetrics::width(const Face &face, const QString &text) const
{
    if (text.size() > 64) {
        if (text != face.longText) {
            face.longText = text;
            face.longWidth = static_cast<int>(std::ceil(face.metrics.horizontalAdvance(text)));
        }
        return face.longWidth;
    }
    const auto it = face.widths.constFind(text);
    if (it != face.widths.cend()) return *it;
    if (face.widths.size() > 100000) face.widths.clear();
    const int w = static_cast<int>(std::ceil(face.metrics.horizontalAdvance(text)));
    face.widths.insert(text, w);
    return w;
}

namespace {

bool isHyphen(QChar c) { return c == u'-' || c == QChar(0x2010); }

bool isBlank(const QString &s)
{
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}

// A word cut after each hyphen that joins two parts ("Ростов-на-Дону": "Ростов-", "на-", "Дону").
QStringList hyphenParts(const QString &word)
{
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 1; i + 1 < word.size(); ++i)
        if (isHyphen(word[i]) && !isHyphen(word[i + 1])) {
            parts << word.mid(from, i + 1 - from);
            from = i + 1;
        }
    parts << word.mid(from);
    return parts;
}

} // namespace

QStringList TextMetrics::wrap(const Face &face, const QString &paragraph, int width, bool breakLetters) const
{
    QStringList out;
    const auto fits = [&](const QString &s) { return this->width(face, s) <= width; };
    // Emits the front of a text too long for a line, one line at a time; returns the rest. The
    // longest prefix that fits (at least one letter) is bracketed by doubling from the front, so
    // a line costs measurements of about its own length, not of the whole rest of the text.
    const auto breakLong = [&](QString word) {
        while (word.size() > 1) {
            const int n = static_cast<int>(word.size());
            int lo = 1, probe = 2;
            while (probe < n && fits(word.left(probe))) {
                lo = probe;
                probe *= 2;
            }
            int hi = std::min(probe, n);
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (fits(word.left(mid))) lo = mid; else hi = mid - 1;
            }
            if (lo == n) break;   // the rest fits on one line
            out << word.left(lo);
            word = word.mid(lo);
        }
        return word;
    };

    QString line;
    const auto endLine = [&] {
        while (line.endsWith(u' ')) line.chop(1);
        out << line;
        line.clear();
    };
    // Puts a piece after the line, or on the next line when it does not fit there. A line of
    // blanks only takes the piece whatever its width: a blank line is no use to anyone.
    const auto add = [&](const QString &joint, const QString &piece) {
        QString candidate = line + joint + piece;
        if (!fits(candidate) && !isBlank(line)) {
            endLine();
            candidate = piece;
        }
        line = breakLetters && !fits(candidate) ? breakLong(std::move(candidate)) : std::move(candidate);
    };

    const QStringList words = paragraph.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const QString joint = i == 0 ? QString() : QStringLiteral(" ");
        if (i > 0 && word.isEmpty()) {   // a run of blanks: kept inside the line, dropped at its end
            line += u' ';
            continue;
        }
        if (fits(word)) {
            add(joint, word);
            continue;
        }
        // Wider than a whole line: its hyphens are where it may break.
        const QStringList parts = hyphenParts(word);
        for (qsizetype k = 0; k < parts.size(); ++k) add(k == 0 ? joint : QString(), parts[k]);
    }
    while (line.endsWith(u' ') && !isBlank(line)) line.chop(1);
    out << line;
    return out;
}

} // namespace mirav::report
