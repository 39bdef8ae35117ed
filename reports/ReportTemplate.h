#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace cnm {

// Report geometry is in the engine's units: pixels at 96 dots per inch.
inline constexpr double reportUnitsPerMillimetre = 3.77953;
inline constexpr double reportUnitsPerInch = 96.0;

enum class PageOrientation { Portrait, Landscape };

// Paper and margins in millimetres; the paper's width and height are those of the portrait
// sheet, the orientation turns it.
struct ReportPage {
    QString paperName = QStringLiteral("Letter");
    double paperWidthMm = 215.9;
    double paperHeightMm = 279.4;
    PageOrientation orientation = PageOrientation::Portrait;
    double leftMarginMm = 10;
    double topMarginMm = 10;
    double rightMarginMm = 10;
    double bottomMarginMm = 10;

    double widthMm() const {
        return orientation == PageOrientation::Portrait ? paperWidthMm : paperHeightMm;
    }
    double heightMm() const {
        return orientation == PageOrientation::Portrait ? paperHeightMm : paperWidthMm;
    }
    // The printable area's width in report units: what a band may span.
    double bandWidth() const {
        return (widthMm() - leftMarginMm - rightMarginMm) * reportUnitsPerMillimetre;
    }
    double bandAreaHeight() const {
        return (heightMm() - topMarginMm - bottomMarginMm) * reportUnitsPerMillimetre;
    }
};

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

enum class HorizontalAlignment { Left, Center, Right, Justify };
enum class VerticalAlignment { Top, Center, Bottom };

// Which sides of an object get a line.
struct ReportFrame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1;
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
};

enum class ReportItemKind { Memo, Picture, Line, Rectangle };

// One object of a band. Geometry is relative to the band's top-left corner.
struct ReportItem {
    ReportItemKind kind = ReportItemKind::Memo;
    QString name;
    QRectF geometry;

    // Memo: text with [expression] parts, or a data field shown whole.
    QString text;
    QString dataSet;   // with dataField: the memo shows that field (and a picture its image)
    QString dataField;
    ReportFont font;
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    bool wordWrap = true;
    bool stretch = false;        // grows downwards to show all its text, and its band with it
    QString displayFormat;       // FormatFloat pattern for numbers, FormatDateTime for dates
    QColor fillColor;            // invalid: transparent
    ReportFrame frame;

    // Picture: an image from a blob field (dataSet + dataField) or from a file.
    QString pictureFile;
    bool keepAspectRatio = true;

    // Line: from the geometry's top-left to its bottom-right corner. Rectangle: its outline
    // is the frame's colour and width, its inside fillColor.
    double lineWidth = 1;
    QColor lineColor = Qt::black;
};

enum class ReportBandKind {
    ReportTitle,   // once, at the top of the first page
    PageHeader,    // at the top of every page
    ColumnHeader,  // under the page header of every page, while master rows print
    GroupHeader,   // before a master row whose condition value differs from the previous row's
    MasterData,    // once per row of its data set
    Detail,        // once per row of its data set, after each master row
    GroupFooter,   // after the last row of a group
    ReportSummary, // once, after the last master row
    PageFooter,    // at the bottom of every page
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::MasterData;
    QString name;
    double height = 0;
    QString dataSet;   // MasterData and Detail: the rows it repeats over
    QString condition; // GroupHeader: an expression (without brackets) whose change starts a group
    bool startNewPage = false; // MasterData: each row after the first begins a new page
    QList<ReportItem> items;
};

// A band report: the page and the bands in the order they are defined. A Detail band belongs to
// the MasterData band before it; a GroupHeader and the GroupFooter after the MasterData form a
// pair.
struct ReportTemplate {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QString name;
    ReportPage page;
    QList<ReportBand> bands;

    ReportBand* findBand(const QString& name);
    ReportItem* findItem(const QString& name); // in any band
};

} // namespace cnm
