// The RTF reader's pictures ({\pict ...}: PNG and JPEG shown, any other kept as read) and shapes ({\shp ...}: a
// text frame at its place, a picture, or kept as read).
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <cmath>

#include "RtfReader.h"

namespace richtext::reader {

namespace {

// The size of a picture on the page in twips: the size the file asks for (\picwgoal), else its own pixels
// at 96 to the inch, by the scale the file gives in per cent; at least a twip, at most the longest length.
int pictureTwips(int goal, int scale, int pixels)
{
    const double base = goal > 0 ? double(goal) : double(pixels) * kTwipsPerPixel;
    const double t = std::round(base * (scale > 0 ? scale : 100) / 100.0);
    return int(std::clamp(t, 1.0, double(kMaxTwips)));
}

// A picture of PNG or JPEG bytes; null when they do not make one. The picture's pixels are bounded by the
// length of its data (no real picture packs more than a few hundred pixels in a byte), so that a short file
// cannot ask for a huge picture.
QImage decodePicture(const QByteArray& data, PictureKind kind)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == PicturePng ? "png" : "jpeg");
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() <= 0 || size.height() <= 0 || pixels > qint64(1024) * data.size() + (qint64(1) << 22))
        return {};
    return reader.read();
}

// What a byte of a picture's data is: a hexadecimal digit's value, -2 for a blank, -1 for anything else.
const std::array<std::int8_t, 256>& hexDigits()
{
    static const std::array<std::int8_t, 256> table = [] {
        std::array<std::int8_t, 256> t;
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            t[size_t(c)] = std::int8_t(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            t[size_t(c)] = std::int8_t(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            t[size_t(c)] = std::int8_t(c - 'A' + 10);
        t[size_t(' ')] = -2;
        t[size_t('\t')] = -2;
        return t;
    }();
    return table;
}

}  // namespace

void addPictureWords(KeywordTable& t)
{
    const auto add = [&t](const char* name, Kw kw, bool opens = false) {
        t.emplace(name, KwInfo{.kw = kw, .family = Family::Pictures, .opens = opens});
    };
    // The picture of a shape: the same as a picture outside one.
    add("shppict", Kw::TextDest, true);
    for (const auto& [name, kw] : {std::pair{"pict", Kw::Pict}, {"shp", Kw::Shp}, {"shpinst", Kw::ShpInst},
                                   {"sn", Kw::Sn}, {"sv", Kw::Sv}, {"shptxt", Kw::ShpTxt}, {"shprslt", Kw::ShpRslt}})
        add(name, kw, true);
    for (const auto& [name, kw] :
         {std::pair{"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"picw", Kw::PicW}, {"pich", Kw::PicH},
          {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal}, {"picscalex", Kw::PicScaleX},
          {"picscaley", Kw::PicScaleY}, {"shpleft", Kw::ShpLeft}, {"shptop", Kw::ShpTop}, {"shpright", Kw::ShpRight},
          {"shpbottom", Kw::ShpBottom}, {"shpbxpage", Kw::ShpBxPage}, {"shpbypage", Kw::ShpByPage}})
        add(name, kw);
    // The fallback for readers that know no shapes ({\nonshppict}) is a copy of the picture, read past.
    t.emplace("nonshppict", KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Dropped});
}

void Reader::pictureWord(const Word& w)
{
    const Kw kw = w.kw();
    const Dest d = w.dest;
    const int param = w.param;
    switch (kw) {
    case Kw::Shp:
        if (d == Dest::Text && w.fresh && !m_inShape) {
            m_st.dest = Dest::Shape;
            m_st.keep = Keep::Shape;
            m_shape = Shape{};
            m_inShape = true;
        } else {
            readPast(d, w.fresh, Keep::Text);
        }
        return;
    case Kw::ShpInst:
        if (d != Dest::Shape)
            readPast(d, w.fresh, Keep::Text);
        return;
    case Kw::Sn:
    case Kw::Sv:
        if (d == Dest::Shape) {
            m_st.dest = kw == Kw::Sn ? Dest::ShapeName : Dest::ShapeValue;
            (kw == Kw::Sn ? m_shape.name : m_shape.value).clear();
            if (kw == Kw::Sv)
                m_st.keep = Keep::ShapeValue;
        } else {
            readPast(d, w.fresh, Keep::Text);
        }
        return;
    case Kw::ShpTxt:
    case Kw::ShpRslt:
        // The words name a group of their own; one in the middle of a group (a damaged shape) names nothing.
        if (!w.fresh)
            return;
        if (d == Dest::Shape) {
            m_st.dest = Dest::Skip;
            if (kw == Kw::ShpTxt)
                keepGroup(Keep::ShapeText);
        } else {
            readPast(d, w.fresh, Keep::Text);
        }
        return;
    case Kw::TextDest:
        return;  // the picture's group is read as the text around it
    case Kw::Pict:
        if (d == Dest::Text ||
            (d == Dest::ShapeValue && m_shape.name == "pib" && !m_shape.hasPicture && !m_inPicture)) {
            m_pictureOfShape = d == Dest::ShapeValue;
            m_st.dest = Dest::Pict;
            m_pict = Picture{};
            m_pict.start = m_wordStart;
            m_pict.depth = m_stack.size();
            m_inPicture = true;
        } else if (d != Dest::Pict) {
            m_st.dest = Dest::Skip;
        }
        return;
    default:
        break;
    }
    if (d == Dest::Pict) {
        switch (kw) {
        case Kw::PngBlip:
            m_pict.kind = PicturePng;
            break;
        case Kw::JpegBlip:
            m_pict.kind = PictureJpeg;
            break;
        case Kw::PicWGoal:
        case Kw::PicHGoal:
            (kw == Kw::PicWGoal ? m_pict.goalWidth : m_pict.goalHeight) = std::clamp(param, 0, kMaxTwips);
            break;
        case Kw::PicScaleX:
        case Kw::PicScaleY:
            (kw == Kw::PicScaleX ? m_pict.scaleX : m_pict.scaleY) = std::clamp(param, 0, 10000);
            break;
        default:
            break;  // \picw and \pich: the picture's own pixels tell them
        }
    } else if (d == Dest::Shape) {
        switch (kw) {
        case Kw::ShpLeft:
            m_shape.left = clampTwips(param);
            break;
        case Kw::ShpTop:
            m_shape.top = clampTwips(param);
            break;
        case Kw::ShpRight:
            m_shape.right = clampTwips(param);
            break;
        case Kw::ShpBottom:
            m_shape.bottom = clampTwips(param);
            break;
        case Kw::ShpBxPage:
            m_shape.pageX = true;
            break;
        case Kw::ShpByPage:
            m_shape.pageY = true;
            break;
        default:
            break;
        }
    }
}

void Reader::pictureData(const char* from, const char* to)
{
    const auto& digits = hexDigits();
    Picture& p = m_pict;
    for (const char* s = from; s < to; ++s) {
        const int v = digits[static_cast<unsigned char>(*s)];
        if (v < 0) {
            p.damaged = p.damaged || v == -1;
            continue;
        }
        if (p.half)
            p.data.append(char((p.high << 4) | v));
        else
            p.high = std::uint8_t(v);
        p.half = !p.half;
    }
}

void Reader::endPicture(const char* end, int closingBraces)
{
    m_inPicture = false;
    Picture& p = m_pict;
    QImage image;
    if (p.kind != PictureNone && !p.damaged && !p.half && !p.data.isEmpty())
        image = decodePicture(p.data, p.kind);
    const bool ofShape = m_pictureOfShape;
    m_pictureOfShape = false;
    if (!image.isNull()) {
        QTextImageFormat f;
        f.merge(charFormat(m_st.chr));
        const QString name = QStringLiteral("%1:%2").arg(QLatin1String(kPictureScheme)).arg(++*m_pictures);
        f.setName(name);
        f.setWidth(pictureTwips(p.goalWidth, p.scaleX, image.width()) / kTwipsPerPixel);
        f.setHeight(pictureTwips(p.goalHeight, p.scaleY, image.height()) / kTwipsPerPixel);
        f.setProperty(kPictureBytes, p.data);
        f.setProperty(kPictureKind, int(p.kind));
        f.setProperty(kPicturePixelWidth, image.width());
        f.setProperty(kPicturePixelHeight, image.height());
        m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        if (ofShape) {
            m_shape.picture = f;
            m_shape.hasPicture = true;
        } else {
            insertObject(f);
        }
    } else if (!ofShape && !(p.bin && closingBraces > 0)) {
        // Kept as the file has it. A group the file's end cut off is closed; one whose \bin bytes it cut off
        // would swallow what follows it once written, and is left out.
        QByteArray group("{");
        qsizetype length = end - p.start;
        if (closingBraces > 0) {
            qsizetype slashes = 0;
            while (slashes < length && p.start[length - 1 - slashes] == '\\')
                ++slashes;
            length -= slashes % 2;  // a backslash alone would take the brace after it as text
        }
        group.append(p.start, length);
        group.append(QByteArray(closingBraces, '}'));
        QTextCharFormat f = charFormat(m_st.chr);
        f.setObjectType(kKeptGroupObject);
        f.setProperty(kKeptGroup, group);
        insertObject(f);
    }
    p = Picture{};
}

// A shape ends. One with text is a text frame at its place; one with a picture an image, sized as the shape;
// anything else is kept as read.
void Reader::endShape(const QByteArray& group)
{
    m_inShape = false;
    const Shape& sh = m_shape;
    const int width = std::clamp(sh.right - sh.left, 0, kMaxTwips);
    const int height = std::clamp(sh.bottom - sh.top, 0, kMaxTwips);
    if (sh.textFrom && sh.textTo && sh.textFrom <= sh.textTo && m_nesting < kMaxFrameNesting) {
        QTextFrameFormat ff;
        if (width > 0)
            ff.setWidth(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        if (height > 0)
            ff.setHeight(QTextLength(QTextLength::FixedLength, height / kTwipsPerPixel));
        if (sh.pageX || sh.posrelh == 1)
            ff.setProperty(FramePageX, double(sh.left));
        if (sh.pageY || sh.posrelv == 1)
            ff.setProperty(FramePageY, double(sh.top));
        ff.setProperty(kShapeGroup, group);
        // The frame goes where its paragraph's text goes: into the table's cell that paragraph is in, or after
        // the table when it is in none (not into the cell the cursor was left in).
        if (m_st.para.inTable)
            enterCell();
        else if (m_table)
            leaveTable();
        markStructural();
        QTextFrame* frame = m_cursor.insertFrame(ff);
        // The frame's text read on its own, with this file's tables (shared, not copied: a file of many frames
        // is read in a time that follows its length).
        QByteArray own = "{\\rtf1 ";
        own.append(sh.textFrom, sh.textTo - sh.textFrom);
        own += '}';
        {
            Reader inner(own.constData(), own.constData() + own.size(), frame->firstCursorPosition(), *this);
            inner.run();
        }
        ff = frame->frameFormat();
        ff.setProperty(kFrameText, frameText(frame));
        frame->setFrameFormat(ff);
        afterFrame(frame);
    } else if (sh.hasPicture) {
        QTextImageFormat f = sh.picture;
        f.merge(charFormat(m_st.chr));
        f.setName(sh.picture.name());
        if (width > 0)
            f.setWidth(width / kTwipsPerPixel);
        if (height > 0)
            f.setHeight(height / kTwipsPerPixel);
        f.setProperty(kShapeGroup, group);
        f.setProperty(kShapeWidth, f.width());
        f.setProperty(kShapeHeight, f.height());
        insertObject(f);
    } else {
        insertKeptGroup(group);
    }
    m_shape = Shape{};
}

void Reader::shapePartEnds(const GroupState& group)
{
    if (group.keep == Keep::ShapeValue) {
        if (m_shape.name == "posrelh" || m_shape.name == "posrelv")
            (m_shape.name == "posrelh" ? m_shape.posrelh : m_shape.posrelv) = m_shape.value.trimmed().toInt();
    } else {
        m_shape.textFrom = group.content;
        m_shape.textTo = m_p - 1;
    }
}

}  // namespace richtext::reader
