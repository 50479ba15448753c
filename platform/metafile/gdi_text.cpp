// Text records: the font chosen from the installed faces, glyphs placed along the
// escapement at the advances the record gives.
#include "platform/metafile/costs.h"
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/record_types.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QSet>
#include <QVarLengthArray>

#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

constexpr double maxTextPixels = 20000;
// Above this many pixels glyphs are filled as outlines. Qt renders some glyphs as images
// whatever their size (the boxes for characters no face has, colour glyphs): at the largest
// text sizes one such image takes gigabytes and seconds.
constexpr double maxGlyphImagePixels = 512;

QString installedFamily(const QString &name)
{
    static const QSet<QString> families = [] {
        QSet<QString> all;
        for (const QString &f : QFontDatabase::families())
            all.insert(f.toLower());
        return all;
    }();
    return families.contains(name.toLower()) ? name : QString();
}

/// A face that is installed for the one the record names, by name where the metrics match,
/// else by the pitch and family the record gives.
QString familyFor(const Font &font)
{
    static const QHash<QString, QString> metricTwins = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("swiss"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("tahoma"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("ms serif"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("georgia"), QStringLiteral("DejaVu Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("lucida console"), QStringLiteral("DejaVu Sans Mono")},
        {QStringLiteral("consolas"), QStringLiteral("DejaVu Sans Mono")},
        {QStringLiteral("symbol"), QStringLiteral("Standard Symbols PS")},
        // their text is mapped to Unicode dingbats, which DejaVu Sans has most of
        {QStringLiteral("wingdings"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("wingdings 2"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("bookman old style"), QStringLiteral("URW Bookman")},
        {QStringLiteral("century gothic"), QStringLiteral("URW Gothic")},
    };
    const QString face = font.face.trimmed();
    const auto twin = metricTwins.constFind(face.toLower());
    if (twin != metricTwins.constEnd() && !installedFamily(*twin).isEmpty())
        return *twin;
    if (!face.isEmpty() && !installedFamily(face).isEmpty())
        return face;
    switch (font.pitchAndFamily & 0xf0) {
    case 0x10: // roman
        return QStringLiteral("Liberation Serif");
    case 0x30: // modern: fixed pitch
        return QStringLiteral("Liberation Mono");
    case 0x40: // script
        return QStringLiteral("Z003");
    default:
        return (font.pitchAndFamily & 3) == 1 ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    }
}

double length(QPointF p)
{
    return std::hypot(p.x(), p.y());
}

} // namespace

GdiContext::SizedFont *GdiContext::fontAtSize(const Font &font, double pixelSize)
{
    const int weight = font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000);
    // Sizes are kept to quarter pixels, and each size made once: a font at a new size is a
    // new font engine with an empty glyph cache.
    const double size = std::max(0.25, std::round(pixelSize * 4) / 4);
    const QString key = font.face + QLatin1Char('|') + QString::number(font.pitchAndFamily) + QLatin1Char('|')
        + QString::number(weight) + QLatin1String(font.italic ? "|i|" : "|r|") + QString::number(size);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        // each size is a font engine with its own glyph cache, kept while playing
        PlaybackBudget::Kept kept = m_budget.keep(cost::sizedFontBytes);
        if (!kept || !m_budget.spend(cost::sizedFont))
            return nullptr;
        m_fontsKept.push_back(std::move(kept));
        QFont qfont(familyFor(font));
        qfont.setPixelSize(64);
        qfont.setWeight(QFont::Weight(weight));
        qfont.setItalic(font.italic);
        SizedFont sized;
        sized.raw = QRawFont::fromFont(qfont);
        sized.raw.setPixelSize(size);
        sized.ascent = sized.raw.ascent();
        sized.descent = sized.raw.descent();
        sized.averageCharWidth = sized.raw.averageCharWidth();
        found = m_fonts.emplace(key, std::move(sized)).first;
    }
    return found->second.raw.isValid() ? &found->second : nullptr;
}

GdiContext::SizedFont *GdiContext::sizedFont(const Font &font, double em)
{
    if (m_lastFont.em == em && m_lastFont.font == font)
        return m_lastFont.sized;
    SizedFont *sized = fontAtSize(font, em);
    if (sized && font.height > 0) {
        // a positive height is the cell's: ascent and descent together
        const double cell = sized->ascent + sized->descent;
        if (cell > 0)
            sized = fontAtSize(font, std::min(em * em / cell, maxTextPixels));
    }
    m_lastFont = {font, em, sized};
    return sized;
}

void GdiContext::text(const TextRun &run)
{
    // Text ignores the mix mode, as in GDI.
    if (recording())
        return;
    const bool updateCp = (m_s.textAlign & TaUpdateCp) != 0;
    const QPointF reference = updateCp ? m_s.position : run.reference;
    const QTransform &t = full();

    applyClip();
    // Glyphs are smoothed by the text hint, whatever the antialiasing of shapes.
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if ((run.options & EtoOpaque) && !run.rect.isNull()) {
        setPainterTransform(t);
        m_painter.fillRect(run.rect.normalized(), m_s.bkColor);
    }
    if (run.text.isEmpty() || !m_budget.spend(run.text.size() * cost::textCharacter))
        return;

    const Font &f = m_s.font;
    const QPointF origin = t.map(QPointF(0, 0));
    const double sx = length(t.map(QPointF(1, 0)) - origin);
    const double sy = length(t.map(QPointF(0, 1)) - origin);
    const double deviceScale = std::sqrt(std::abs(m_deviceToTarget.determinant()));
    // A font without a height gets twelve points on the reference device.
    double em = f.height == 0 ? 12.0 / 72 * 25.4 * m_mf.unitsPerMm.y() * deviceScale : std::abs(f.height) * sy;
    if (!std::isfinite(em) || em < 0.5)
        return;
    em = std::min(em, maxTextPixels);
    SizedFont *sized = sizedFont(f, em);
    if (!sized)
        return;
    const QRawFont &raw = sized->raw;

    // The escapement is counter-clockwise on the page, as GDI turns text: a mapping that
    // mirrors one axis turns it the other way (a flipped y axis makes 270 degrees rise from
    // the reference point), and text is never mirrored. Under a turning world transform it
    // is counter-clockwise in world units. `along` is the baseline's direction in target
    // pixels for one logical unit of advance.
    const double angle = f.escapement / 10.0 * M_PI / 180;
    QPointF along;
    if (t.isRotating()) {
        along = t.map(QPointF(std::cos(angle), -std::sin(angle))) - origin;
    } else {
        const double turn = t.determinant() < 0 ? -angle : angle;
        along = QPointF(std::cos(turn) * sx, -std::sin(turn) * sy);
    }
    const double perLogical = length(along);
    if (!std::isfinite(perLogical) || perLogical <= 0)
        return;
    // the same direction in logical units, for the current position
    const QPointF d = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0).inverted().map(along);
    along /= perLogical;
    const QPointF glyphUp(along.y(), -along.x());
    double stretch = 1;
    if (f.width != 0 && sized->averageCharWidth > 0)
        stretch = std::clamp(std::abs(f.width) * sx / sized->averageCharWidth, 0.05, 20.0);

    // The buffers are the context's, so that a chart's thousands of labels reuse them.
    QList<quint32> &glyphs = m_glyphs;
    QVarLengthArray<double, 64> natural;
    const bool ascii = std::all_of(run.text.begin(), run.text.end(), [](QChar c) {
        return c.unicode() < 128;
    });
    if (ascii) {
        glyphs.resize(run.text.size());
        natural.resize(run.text.size());
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            const char16_t c = run.text[i].unicode();
            if (!sized->known[c]) {
                const QList<quint32> one = raw.glyphIndexesForString(QString(QChar(c)));
                sized->glyph[c] = one.value(0);
                sized->advance[c] = raw.advancesForGlyphIndexes(one).value(0).x();
                sized->known[c] = true;
            }
            glyphs[i] = sized->glyph[c];
            natural[i] = sized->advance[c];
        }
    } else {
        glyphs = raw.glyphIndexesForString(run.text);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        for (const QPointF &a : advances)
            natural.append(a.x());
    }
    const qsizetype count = glyphs.size();
    QList<QPointF> &positions = m_positions;
    positions.resize(count);
    const double extra = m_s.charExtra * perLogical / stretch;
    const size_t step = run.pdy ? 2 : 1;
    double x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        positions[i] = QPointF(x, 0);
        const size_t k = size_t(i) * step;
        if (k < run.dx.size())
            x += std::clamp(run.dx[k], -1e7, 1e7) * perLogical / stretch;
        else if (i < natural.size())
            x += natural[i] + extra;
    }
    const double width = x;
    double x0 = 0;
    switch (m_s.textAlign & TaHorizontalMask) {
    case TaRight:
        x0 = -width;
        break;
    case TaCenter:
        x0 = -width / 2;
        break;
    default:
        break;
    }
    double baseline = 0;
    switch (m_s.textAlign & TaVerticalMask) {
    case TaBottom:
        baseline = -sized->descent;
        break;
    case TaBaseline:
        break;
    default: // top
        baseline = sized->ascent;
    }

    const QPointF p = t.map(reference);
    const QTransform glyphSpace(along.x() * stretch, along.y() * stretch, -glyphUp.x(), -glyphUp.y(), p.x(), p.y());
    if (!std::isfinite(glyphSpace.determinant()))
        return;
    if (run.options & EtoClipped) {
        setPainterTransform(t);
        m_painter.setClipRect(run.rect.normalized(), m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        m_clipDirty = true;
    }
    // Upright text without stretching is drawn in target pixels, so the painter keeps the
    // transform that rectangles and other text use: changing it costs as much as the text.
    QPointF at(x0, baseline);
    if (glyphSpace.type() <= QTransform::TxTranslate) {
        // Whole pixels, as GDI places glyphs: sharper, and each glyph is rendered once
        // rather than once for every fraction of a pixel it lands on.
        setPainterTransform(QTransform());
        at = QPointF(std::round(at.x() + p.x()), std::round(at.y() + p.y()));
        for (QPointF &g : positions)
            g.setX(std::round(g.x()));
    } else {
        setPainterTransform(glyphSpace);
    }
    if (m_s.bkOpaque) {
        const QRectF cell(at.x(), at.y() - sized->ascent, width, sized->ascent + sized->descent);
        m_painter.fillRect(cell, m_s.bkColor);
    }
    // The painter's text state is what GDI draws text with, whatever the shapes before left
    // in it (a null pen, an opaque background): glyphs take the pen's colour and style, and
    // an opaque background mode would make Qt paint a box of its own, placed without the
    // glyphs' transform. The cell behind opaque text is filled above.
    const QPen textPen(m_s.textColor);
    if (m_painter.pen() != textPen)
        m_painter.setPen(textPen);
    if (m_painter.backgroundMode() != Qt::TransparentMode)
        m_painter.setBackgroundMode(Qt::TransparentMode);

    // Only the glyphs that show are drawn: at the largest sizes a line of a million characters
    // shows a few of them, and above a few dozen pixels each glyph is drawn as its outline.
    const QTransform shownBy = m_painter.transform();
    const double reach = 2 * std::max(em, sized->ascent + sized->descent);
    std::vector<qsizetype> shown;
    for (qsizetype i = 0; i < count; ++i) {
        if (i % 4096 == 4095 && expired())
            break;
        const QPointF g = at + positions[i];
        if (shownBy.mapRect(QRectF(g.x() - reach, g.y() - reach, 3 * reach, 2 * reach)).intersects(m_visibleTarget))
            shown.push_back(i);
    }
    const double glyphPixels = em * std::max(stretch, 1.0);
    if (!m_budget.spend(qint64(shown.size()) * (glyphPixels > 64 ? cost::glyphOutline : cost::placedGlyph)))
        return;
    const bool huge = glyphPixels > maxGlyphImagePixels;
    if (huge) {
        QPainterPath outlines;
        for (qsizetype i : shown)
            outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(at + positions[i]));
        cost::Ink fill;
        fill.fill = true;
        if (!m_budget.spend(cost::drawing(outlines, shownBy, m_visibleTarget, fill),
                outlines.elementCount() * cost::elementBytes * 2))
            return;
        fillOutlines(outlines);
        const double thickness = std::max(1.0, raw.lineThickness());
        if (f.underline)
            m_painter.fillRect(QRectF(at.x(), at.y() + raw.underlinePosition(), width, thickness), m_s.textColor);
        if (f.strikeOut)
            m_painter.fillRect(QRectF(at.x(), at.y() - sized->ascent / 3, width, thickness), m_s.textColor);
    } else if (!shown.empty()) {
        // Qt cannot draw a run of no glyphs: culling may leave none.
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        if (qsizetype(shown.size()) == count) {
            glyphRun.setGlyphIndexes(glyphs);
            glyphRun.setPositions(positions);
        } else {
            QList<quint32> someGlyphs;
            QList<QPointF> somePositions;
            for (qsizetype i : shown) {
                someGlyphs.append(glyphs[i]);
                somePositions.append(positions[i]);
            }
            glyphRun.setGlyphIndexes(someGlyphs);
            glyphRun.setPositions(somePositions);
        }
        glyphRun.setUnderline(f.underline);
        glyphRun.setStrikeOut(f.strikeOut);
        m_painter.drawGlyphRun(at, glyphRun);
    }

    // Characters the face lacks are left to Qt's fallback fonts, one by one. Turned, stretched
    // or huge, they are filled as outlines: Qt's glyph cache can ask for a texture of
    // gigabytes for some of them.
    if (glyphs.contains(0)) {
        QFont fallback(raw.familyName());
        fallback.setPixelSize(std::max(1, int(std::lround(raw.pixelSize()))));
        fallback.setWeight(QFont::Weight(std::clamp(f.weight <= 0 ? 400 : f.weight, 1, 1000)));
        fallback.setItalic(f.italic);
        const bool outlines = huge || glyphSpace.type() > QTransform::TxTranslate;
        if (!outlines)
            m_painter.setFont(fallback);
        const QList<uint> codes = run.text.toUcs4();
        for (qsizetype i : shown) {
            if (i >= codes.size() || glyphs[i] != 0 || !QChar::isPrint(codes[i]) || QChar::isSpace(codes[i]))
                continue;
            const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codes[i]), 1);
            if (outlines) {
                QPainterPath outline;
                outline.addText(at + positions[i], fallback, one);
                fillOutlines(outline);
            } else {
                m_painter.drawText(at + positions[i], one);
            }
        }
    }

    if (updateCp) {
        const double moved = width * stretch / perLogical;
        const QPointF advance = d * moved;
        if ((m_s.textAlign & TaHorizontalMask) == 0)
            m_s.position = reference + advance;
        else if ((m_s.textAlign & TaHorizontalMask) == TaRight)
            m_s.position = reference - advance;
    }
}

} // namespace lumbrix::metafile
