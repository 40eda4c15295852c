#pragma once
// A printer backend that passes everything on to another one and counts the sheets it was asked for, and the
// start and the checks of a benchmark pass printing through it.
#include <QFileInfo>
#include <QString>

#include <memory>

#include "platform/Messages.h"
#include "platform/Printer.h"

class CountingBackend : public platform::PrinterBackend {
public:
    CountingBackend(std::unique_ptr<platform::PrinterBackend> inner, int* sheets)
        : m_inner(std::move(inner)), m_sheets(sheets)
    {
    }
    bool begin(const QString& title, platform::Orientation o) override
    {
        const bool ok = m_inner->begin(title, o);
        if (ok)
            *m_sheets = 1;
        return ok;
    }
    QSizeF pageSize(platform::Orientation o) const override { return m_inner->pageSize(o); }
    void newSheet() override
    {
        ++*m_sheets;
        m_inner->newSheet();
    }
    void text(double x, double y, const QString& text, const platform::PrintFont& font, qint64 colour) override
    {
        m_inner->text(x, y, text, font, colour);
    }
    void line(double x1, double y1, double x2, double y2, qint64 colour, int width, platform::DrawStyle style) override
    {
        m_inner->line(x1, y1, x2, y2, colour, width, style);
    }
    void box(double x1, double y1, double x2, double y2, qint64 colour, int width, platform::DrawStyle style) override
    {
        m_inner->box(x1, y1, x2, y2, colour, width, style);
    }
    void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override
    {
        m_inner->filledBox(x1, y1, x2, y2, colour);
    }
    double textWidth(const QString& text, const platform::PrintFont& font) override
    {
        return m_inner->textWidth(text, font);
    }
    double textHeight(const platform::PrintFont& font) override { return m_inner->textHeight(font); }
    void charWidths(QStringView text, const platform::PrintFont& font, double* out) override
    {
        m_inner->charWidths(text, font, out);
    }
    bool end() override { return m_inner->end(); }
    QString failureMessage() const override { return m_inner->failureMessage(); }
    bool continuesGroup() const override { return m_inner->continuesGroup(); }
    void nextJob(const QString& title, platform::Orientation o) override
    {
        ++*m_sheets;
        m_inner->nextJob(title, o);
    }

private:
    std::unique_ptr<platform::PrinterBackend> m_inner;
    int* m_sheets;
};

namespace bench {

// The start of a pass through the program's printer: each job written by the backend `make` gives, its
// sheets counted into *sheets from 0, and no message box shown yet.
template <typename Make>
void beginCountedPass(int* sheets, Make make)
{
    *sheets = 0;
    platform::Printer::setBackendFactory([sheets, make] { return std::make_unique<CountingBackend>(make(), sheets); });
    platform::MessageScript::clear();
}

// Whether the job `printed` with no message box shown; if not, the reason in *error.
inline bool printerSucceeded(bool printed, QString* error)
{
    if (printed && platform::MessageScript::shown().isEmpty())
        return true;
    *error = QStringLiteral("the printer failed");
    return false;
}

// `pages` when the PDF file at `path` was written, else -1 with the reason.
inline int pdfWritten(const QString& path, int pages, QString* error)
{
    if (QFileInfo(path).size() > 0)
        return pages;
    *error = QStringLiteral("no PDF file written");
    return -1;
}

}  // namespace bench
