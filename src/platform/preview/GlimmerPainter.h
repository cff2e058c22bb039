#pragma once

#include <QString>

#include <functional>

class GlimmerLayout;
class QPagedPaintDevice;
class QPainter;

// Draws one page of a layout: caption, repeated heading with joined cells, the page's rows
// (the footer row in bold), grid lines and the page number. The painter's origin is the paper's
// top-left corner; `unitsPerPoint` is the device's size of one point (resolution / 72, times the
// zoom on screen). Only the page's own rows are read from the table.
void paintGlimmerPage(QPainter &painter, const GlimmerLayout &layout, int page, double unitsPerPoint);

// Called after each page with (pages done, pages in all); returning false cancels.
using GlimmerProgress = std::function<bool(int done, int total)>;

// Paints every page onto a paged device (a printer, a PDF writer) the painter is active on,
// reporting after each page; false when `progress` cancelled.
bool paintGlimmerPages(QPainter &painter, QPagedPaintDevice &device, const GlimmerLayout &layout, double unitsPerPoint,
                       const GlimmerProgress &progress);

// Writes every page to a PDF file. The file appears only when all pages are written: a cancel or
// an error leaves any existing file at `path` untouched. `error` receives the reason of a failure.
bool writeGlimmerPdf(const GlimmerLayout &layout, const QString &path, const GlimmerProgress &progress,
                     QString *error = nullptr);
