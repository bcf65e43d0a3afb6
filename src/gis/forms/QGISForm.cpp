/*
 * A non-modal dialog that builds its widgets in code and turns their texts into requests for the
 * gis functions, sending every refusal or error to the main form's message sink. Every action
 * reads the georeference grids again through cells(), so all exports and conversions use what the
 * grids show at that moment. FormCreate fills the fixed cells and default bands once; each showing
 * reloads the georeference cells from the parameter record, resizes the pipe-data rows according
 * to whether the network gave pipe ages, and resets the check lists.
 */
#include "gis/forms/QGISForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "base/DateTime.h"
#include "base/Numbers.h"
#include "engine/quality/RunContext.h"
#include "gis/GisSettings.h"
#include "gis/LayerFiles.h"
#include "gis/PointTools.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Set to null here; nothing in this file assigns it.
TCV_QGISform* CV_QGISform = nullptr;

namespace {

// The pipe-data items listed without pipe ages, which are those before the year row.
constexpr int kPipeDataBaseItems = 11;

// Unit, lower and upper bound of each pipe-data row; a bound with a '.' is
// shown with the locale's decimal separator.
struct Band {
    const char* unit;
    const char* lower;
    const char* upper;
    // Used only by the node grid, which has a fourth column; it is empty for pipe-data rows.
    const char* scale;
};
// The same bound texts as gis::kDefaultPipeDataBands, so the grid starts with the defaults a
// PipeDataChoice holds.
constexpr Band kPipeDataBands[] = {
    {"mg/L", "1.0", "100000", ""}, {"ppm", "1.0", "100000", ""}, {"ppm", "0.1", "100000", ""},
    {"mm/y", "0.1", "100000", ""}, {"mg/L", "0.0", "10", ""},    {"L/s", "0.0", "100000", ""},
    {"m/s", "0.0", "100000", ""},  {"Pa", "0.0", "1", ""},       {"L/s", "0.0", "10", ""},
    {"m/s", "0.0", "10", ""},      {"Pa", "101320", "101330", ""}, {"y", "1800", "2100", ""},
    {"mm", "1.0", "1000", ""},     {"y", "0.0", "10", ""}};
// The same texts as the defaults of gis::ReleaseChoice::cells.
constexpr Band kNodeBands[] = {{"m3/d", "0.1", "1000000", "0.1"},
                               {"g/d", "0.001", "10000", "10"},
                               {"g/d", "0.001", "10000", "10"},
                               {"g/d", "0.001", "10000", "10"},
                               {"g/d", "0.001", "10000", "10"}};

// For example, "1.0" is shown as "1,0" where ',' is the decimal separator; an empty scale stays
// empty.
QString localeNumber(const char* text) {
    QString s = QString::fromLatin1(text);
    s.replace(QLatin1Char('.'), QLatin1Char(base::decimalSeparator()));
    return s;
}

// A cell that was never set reads as an empty text, which the later number checks refuse.
std::string cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? fromQ(item->text()) : std::string();
}

// Items are created on demand, and the grid owns each item it is given.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// A fixed cell: shown, not editable.
void setFixedCell(QTableWidget* grid, int row, int column, const QString& text) {
    setCell(grid, row, column, text);
    QTableWidgetItem* item = grid->item(row, column);
    // Only the editable flag is cleared, so the cell can still be selected.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// Header row and the band rows [first, last) of a band grid: unit, bounds
// and, with a fourth column, the scale.
void fillBands(QTableWidget* grid, const Band* bands, int first, int last) {
    setFixedCell(grid, 0, 0, QString());
    setFixedCell(grid, 0, 1, QStringLiteral("Between"));
    setFixedCell(grid, 0, 2, QStringLiteral("and"));
    if (grid->columnCount() > 3) setFixedCell(grid, 0, 3, QStringLiteral("Scale"));
    for (int k = first; k < last; ++k) {
        const Band& b = bands[k];
        setFixedCell(grid, k + 1, 0, QString::fromLatin1(b.unit));
        setCell(grid, k + 1, 1, localeNumber(b.lower));
        setCell(grid, k + 1, 2, localeNumber(b.upper));
        if (grid->columnCount() > 3) setCell(grid, k + 1, 3, localeNumber(b.scale));
        grid->setRowHeight(k + 1, 19);
    }
}

QTableWidget* makeGrid(QWidget* parent, const char* name, int rows, int columns) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Both headers are hidden because row 0 and column 0 of the grid serve as its headers.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    return grid;
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox* radioGroup(QWidget* parent, const char* name, const char* caption, QRadioButton*& first,
                      const char* firstCaption, const char* firstName, QRadioButton*& second,
                      const char* secondCaption, const char* secondName, bool columns) {
    auto* group = named(new QGroupBox(QString::fromUtf8(caption), parent), name);
    first = named(new QRadioButton(QString::fromUtf8(firstCaption), group), firstName);
    second = named(new QRadioButton(QString::fromUtf8(secondCaption), group), secondName);
    // `columns` places the two buttons side by side; otherwise they are stacked.
    QBoxLayout* layout = columns ? static_cast<QBoxLayout*>(new QHBoxLayout(group)) : new QVBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    // The first button starts checked, so every group has a choice from the start.
    first->setChecked(true);
    return group;
}

void fillCheckList(QListWidget* list, const char* const* items, int count) {
    // Refilling clears the list, so all earlier ticks are lost.
    list->clear();
    for (int k = 0; k < count; ++k) {
        auto* item = new QListWidgetItem(QString::fromUtf8(items[k]), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

} // namespace

TCV_QGISform::TCV_QGISform(TCV_MainForm* mainForm, QWidget* parent) : QDialog(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("CV_QGISform"));
    setWindowTitle(QStringLiteral("Show data in QGIS format"));
    keepOnScreen(this);
    // Non-modal, so the map and other windows stay usable while the dialog is open.
    setModal(false);
    auto* top = new QVBoxLayout(this);

    // ---- Upper panel: settings and calibration ----
    auto* upper = new QGridLayout();
    top->addLayout(upper);
    HemisphereRadioGroup = radioGroup(this, "HemisphereRadioGroup", "Hemisphere", NorthernHemisphereRadio,
                                      "Northern hemisphere", "NorthernHemisphereRadio", SouthernHemisphereRadio,
                                      "Southern hemisphere", "SouthernHemisphereRadio", false);
    upper->addWidget(HemisphereRadioGroup, 0, 0);
    // Six parameter rows, captioned in FormCreate, with the values in column 1.
    QGISparStringGrid = makeGrid(this, "QGISparStringGrid", 6, 2);
    upper->addWidget(QGISparStringGrid, 1, 0);
    Label1 = named(new QLabel(QStringLiteral(
                                  "Transform from a local coordinate system to longitude and latitude: Chose two "
                                  "nodes as far from each other as possible. Get the local coordinates with the "
                                  "\"Get upstream (x,y)\" buttons. Get the latitude and longitude from a map, "
                                  "Google, Bing, etc., by copy-paste. Push the \"Transform (x,y) button\"."),
                              this),
                   "Label1");
    Label1->setWordWrap(true);
    upper->addWidget(Label1, 0, 1);
    // A header row plus two calibration nodes, with a caption column and x, y, longitude and
    // latitude columns.
    CalNodesStringGrid = makeGrid(this, "CalNodesStringGrid", 3, 5);
    upper->addWidget(CalNodesStringGrid, 1, 1);
    auto* pasteColumn = new QVBoxLayout();
    SpeedButton1 = named(new QToolButton(this), "SpeedButton1");
    SpeedButton2 = named(new QToolButton(this), "SpeedButton2");
    for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
        b->setToolTip(QStringLiteral("Paste longitude/latitude into grid"));
        b->setText(QStringLiteral("\u21E6"));
        pasteColumn->addWidget(b);
    }
    upper->addLayout(pasteColumn, 1, 2);
    auto* upperButtons = new QVBoxLayout();
    GetPipe1xyBitBtn = named(new QPushButton(QStringLiteral("Get upstream (x,y) of pipe 1"), this), "GetPipe1xyBitBtn");
    GetPipe2xyBitBtn = named(new QPushButton(QStringLiteral("Get upstream (x,y) of pipe 2"), this), "GetPipe2xyBitBtn");
    GetUpDwNodeRadioGroup = radioGroup(this, "GetUpDwNodeRadioGroup", "Get up- or downstream nodes", UpstreamNodeRadio,
                                       "Upstream", "UpstreamNodeRadio", DownstreamNodeRadio, "Downstream",
                                       "DownstreamNodeRadio", true);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    LLCheckBox = named(
        new QCheckBox(QStringLiteral("Switch between copying longitude/latitude and latitude/longitude"), this),
        "LLCheckBox");
    LLCheckBox->setToolTip(QStringLiteral(
        "Switch between the text in the memo box copied to longitude/latitude or latitude/longitude"));
    // Checked means the first pasted text goes to the longitude column.
    LLCheckBox->setChecked(true);
    LoadSettingsBitBtn = named(
        new QPushButton(QStringLiteral("Load coordinate transform settings from separate ini file"), this),
        "LoadSettingsBitBtn");
    SaveSettingsBitBtn = named(
        new QPushButton(QStringLiteral("Save coordinate tranform settings to separate ini file"), this),
        "SaveSettingsBitBtn");
    SaveToParameterFileBitBtn = named(
        new QPushButton(QStringLiteral("Save coordinate tranform to the general parameter file"), this),
        "SaveToParameterFileBitBtn");
    // Hidden, but still connected; SaveSettingsBitBtnClick calls its handler directly.
    SaveToParameterFileBitBtn->setVisible(false);
    CalcTransformBitBtn = named(
        new QPushButton(QStringLiteral("Tranform (x,y) coordinates to longitude, latitude"), this),
        "CalcTransformBitBtn");
    for (QWidget* w : std::initializer_list<QWidget*>{GetPipe1xyBitBtn, GetPipe2xyBitBtn, GetUpDwNodeRadioGroup, Memo1,
                                                      LLCheckBox, LoadSettingsBitBtn, SaveSettingsBitBtn,
                                                      SaveToParameterFileBitBtn, CalcTransformBitBtn})
        upperButtons->addWidget(w);
    upper->addLayout(upperButtons, 0, 3, 2, 1);

    // ---- Lower panel: exports and point tools ----
    auto* lower = new QGridLayout();
    top->addLayout(lower);
    ExpNetBitBtn = named(new QPushButton(QStringLiteral("Export QGIS network"), this), "ExpNetBitBtn");
    NetworkCheckListBox = named(new QListWidget(this), "NetworkCheckListBox");
    IncFMCheckBox = named(new QCheckBox(QStringLiteral("Include force mains"), this), "IncFMCheckBox");
    IncFMCheckBox->setChecked(true);
    HighResCheckBox = named(new QCheckBox(QStringLiteral("Create high resolution exports"), this), "HighResCheckBox");
    auto* netColumn = new QVBoxLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{ExpNetBitBtn, NetworkCheckListBox, IncFMCheckBox, HighResCheckBox})
        netColumn->addWidget(w);
    lower->addLayout(netColumn, 0, 0);

    ExpParBitBtn = named(new QPushButton(QStringLiteral("Export pipe data"), this), "ExpParBitBtn");
    ExpParCheckListBox = named(new QListWidget(this), "ExpParCheckListBox");
    // A header row plus fourteen band rows; FormShow trims it to eleven when there are no pipe
    // ages.
    ExpParValStringGrid = makeGrid(this, "ExpParValStringGrid", 15, 3);
    Label2 = named(new QLabel(QStringLiteral("Export pipe data only for pipe flows  above"), this), "Label2");
    AboveQEdit = named(new QLineEdit(QStringLiteral("0"), this), "AboveQEdit");
    Label3 = named(new QLabel(QStringLiteral("L/s"), this), "Label3");
    auto* parColumn = new QGridLayout();
    parColumn->addWidget(ExpParBitBtn, 0, 0, 1, 2);
    parColumn->addWidget(ExpParCheckListBox, 1, 0);
    parColumn->addWidget(ExpParValStringGrid, 1, 1);
    auto* above = new QHBoxLayout();
    above->addWidget(Label2);
    above->addWidget(AboveQEdit);
    above->addWidget(Label3);
    parColumn->addLayout(above, 2, 0, 1, 2);
    lower->addLayout(parColumn, 0, 1);

    ExpParNodesBitBtn = named(new QPushButton(QStringLiteral("Export node data"), this), "ExpParNodesBitBtn");
    ExpParNodesCheckListBox = named(new QListWidget(this), "ExpParNodesCheckListBox");
    fillCheckList(ExpParNodesCheckListBox, gis::kReleaseCaptions.data(), 5);
    // A header row plus five release rows, each with lower bound, upper bound and scale.
    ExpParNodesStringGrid = makeGrid(this, "ExpParNodesStringGrid", 6, 4);
    ExpPathBitBtn = named(new QPushButton(QStringLiteral("Export flow path"), this), "ExpPathBitBtn");
    ExpMarkedBitBtn = named(new QPushButton(QStringLiteral("Export marked pipes"), this), "ExpMarkedBitBtn");
    ExpAirFlowNetBitBtn = named(new QPushButton(QStringLiteral("Export air flow net"), this), "ExpAirFlowNetBitBtn");
    auto* nodeColumn = new QVBoxLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{ExpParNodesBitBtn, ExpParNodesCheckListBox, ExpParNodesStringGrid,
                                                      ExpPathBitBtn, ExpMarkedBitBtn, ExpAirFlowNetBitBtn})
        nodeColumn->addWidget(w);
    lower->addLayout(nodeColumn, 0, 2);

    TransToLongLatBitBtn = named(new QPushButton(QStringLiteral("Transform (x,y) to (longitude,latitude)"), this),
                                 "TransToLongLatBitBtn");
    TransToXYBitBtn = named(new QPushButton(QStringLiteral("Transform (longitude,latitude) to (x,y)"), this),
                            "TransToXYBitBtn");
    Label4 = named(new QLabel(QStringLiteral("x,y"), this), "Label4");
    XYMemo = named(new QPlainTextEdit(this), "XYMemo");
    Label5 = named(new QLabel(QStringLiteral("long,lat"), this), "Label5");
    LLMemo = named(new QPlainTextEdit(this), "LLMemo");
    CSVorTABxyRadioGroup = radioGroup(this, "CSVorTABxyRadioGroup", "", CSVxyRadio, "CSV", "CSVxyRadio", TABxyRadio,
                                      "TAB", "TABxyRadio", true);
    CSVorTABllRadioGroup = radioGroup(this, "CSVorTABllRadioGroup", "", CSVllRadio, "CSV", "CSVllRadio", TABllRadio,
                                      "TAB", "TABllRadio", true);
    auto* tools = new QVBoxLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{TransToLongLatBitBtn, TransToXYBitBtn, Label4, XYMemo,
                                                      CSVorTABxyRadioGroup, Label5, LLMemo, CSVorTABllRadioGroup})
        tools->addWidget(w);
    lower->addLayout(tools, 0, 3);

    connect(GetPipe1xyBitBtn, &QPushButton::clicked, this, &TCV_QGISform::GetPipe1xyBitBtnClick);
    connect(GetPipe2xyBitBtn, &QPushButton::clicked, this, &TCV_QGISform::GetPipe2xyBitBtnClick);
    // toggled fires both when the button is checked and when it is unchecked, so one connection
    // covers both choices of the group.
    connect(DownstreamNodeRadio, &QRadioButton::toggled, this, &TCV_QGISform::GetUpDwNodeRadioGroupClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TCV_QGISform::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TCV_QGISform::SpeedButton2Click);
    connect(LoadSettingsBitBtn, &QPushButton::clicked, this, &TCV_QGISform::LoadSettingsBitBtnClick);
    connect(SaveSettingsBitBtn, &QPushButton::clicked, this, &TCV_QGISform::SaveSettingsBitBtnClick);
    connect(SaveToParameterFileBitBtn, &QPushButton::clicked, this, &TCV_QGISform::SaveToParameterFileBitBtnClick);
    connect(CalcTransformBitBtn, &QPushButton::clicked, this, &TCV_QGISform::CalcTransformBitBtnClick);
    // Both export buttons share one handler, which tells pipe data from the network by the button
    // passed in.
    connect(ExpNetBitBtn, &QPushButton::clicked, this, [this] { ExpNetBitBtnClick(ExpNetBitBtn); });
    connect(ExpParBitBtn, &QPushButton::clicked, this, [this] { ExpNetBitBtnClick(ExpParBitBtn); });
    connect(ExpMarkedBitBtn, &QPushButton::clicked, this, &TCV_QGISform::ExpMarkedBitBtnClick);
    connect(ExpPathBitBtn, &QPushButton::clicked, this, &TCV_QGISform::ExpPathBitBtnClick);
    connect(ExpAirFlowNetBitBtn, &QPushButton::clicked, this, &TCV_QGISform::ExpAirFlowNetBitBtnClick);
    connect(ExpParNodesBitBtn, &QPushButton::clicked, this, &TCV_QGISform::ExpParNodesBitBtnClick);
    connect(TransToLongLatBitBtn, &QPushButton::clicked, this, &TCV_QGISform::TransToLongLatBitBtnClick);
    connect(TransToXYBitBtn, &QPushButton::clicked, this, &TCV_QGISform::TransToXYBitBtnClick);

    // Runs last because it fills widgets that must already exist.
    FormCreate();
}

TCV_QGISform::~TCV_QGISform() = default;

void TCV_QGISform::FormCreate() {
    static constexpr const char* kParRows[] = {"Central Meridian of zone (degrees)", "Northing offset [m]",
                                               "Easting offset [m]",                 "Roation (degrees)",
                                               "Calculated scaling (m/m",            "Radius of Earth at location (m)"};
    // Only column 0 is fixed here; the values come later from showCells or the calibration.
    for (int r = 0; r < 6; ++r) {
        setFixedCell(QGISparStringGrid, r, 0, QString::fromLatin1(kParRows[r]));
        QGISparStringGrid->setRowHeight(r, 24);
    }
    QGISparStringGrid->setColumnWidth(0, 200);
    // The value column takes the rest of the grid's width at construction, but never less than 50.
    QGISparStringGrid->setColumnWidth(1, std::max(50, QGISparStringGrid->width() - 204));

    static constexpr const char* kNodeHeader[] = {"X-coordinate", "Y-coordinate", "Longitude", "Latitude"};
    for (int c = 1; c <= 4; ++c) setFixedCell(CalNodesStringGrid, 0, c, QString::fromLatin1(kNodeHeader[c - 1]));
    setFixedCell(CalNodesStringGrid, 0, 0, QString());
    setFixedCell(CalNodesStringGrid, 1, 0, QStringLiteral("First node"));
    setFixedCell(CalNodesStringGrid, 2, 0, QStringLiteral("Second node"));
    for (int c = 0; c < 5; ++c) CalNodesStringGrid->setColumnWidth(c, 90);

    // Fills all fourteen pipe-data rows, including the three that exist only with pipe ages.
    fillBands(ExpParValStringGrid, kPipeDataBands, 0, 14);
    fillBands(ExpParNodesStringGrid, kNodeBands, 0, 5);
    for (QTableWidget* grid : {ExpParValStringGrid, ExpParNodesStringGrid}) {
        for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, 50);
        grid->setRowHeight(0, 30);
    }
    refillLists(false);
}

void TCV_QGISform::refillLists(bool pipeAges) {
    fillCheckList(NetworkCheckListBox, gis::kNetworkItemCaptions.data(), static_cast<int>(gis::kNetworkItemCount));
    // Fourteen items with pipe ages, otherwise the eleven base items.
    fillCheckList(ExpParCheckListBox, gis::kPipeDataCaptions.data(), pipeAges ? 14 : kPipeDataBaseItems);
}

gis::GeoreferenceCells TCV_QGISform::cells() const {
    gis::GeoreferenceCells c;
    // Item 0 is the northern hemisphere, which matches the order in showCells.
    c.hemisphereItem = NorthernHemisphereRadio->isChecked() ? 0 : 1;
    for (int r = 0; r < 6; ++r) c.par[static_cast<std::size_t>(r)] = cellText(QGISparStringGrid, r, 1);
    // Grid rows 1 and 2 become nodes 0 and 1, and columns 1 to 4 become entries 0 to 3, leaving
    // out the header row and caption column.
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 4; ++col)
            c.nodes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] =
                cellText(CalNodesStringGrid, row, col);
    return c;
}

// The inverse of cells(): the same rows, columns and hemisphere item.
void TCV_QGISform::showCells(const gis::GeoreferenceCells& c) {
    (c.hemisphereItem == 0 ? NorthernHemisphereRadio : SouthernHemisphereRadio)->setChecked(true);
    for (int r = 0; r < 6; ++r) setCell(QGISparStringGrid, r, 1, toQ(c.par[static_cast<std::size_t>(r)]));
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 4; ++col)
            setCell(CalNodesStringGrid, row, col,
                    toQ(c.nodes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]));
}

void TCV_QGISform::FormShow() {
    // Each showing replaces the grid contents with the values held in the parameter record.
    showCells(gis::cellsFromRecord(model::ParSetRecord, base::decimalSeparator()));
    const bool pipeAges = model::ProjectSetupRecord.PipeAgeGiven;
    ExpParCheckListBox->setFixedHeight(pipeAges ? 284 : 224);
    // Twelve rows are the header plus eleven base items; fifteen add the three age rows.
    ExpParValStringGrid->setRowCount(pipeAges ? 15 : 12);
    ExpParValStringGrid->setFixedHeight(pipeAges ? 316 : 254);
    if (pipeAges) {
        // Rows dropped by an earlier showing come back with their bands.
        if (!ExpParValStringGrid->item(kPipeDataBaseItems + 1, 0))
            fillBands(ExpParValStringGrid, kPipeDataBands, kPipeDataBaseItems, 14);
    }
    // The pipe-data list is refilled to match the row count, which also clears its ticks.
    refillLists(pipeAges);
    // The air-flow net export is offered only while the nets are shown on the map.
    ExpAirFlowNetBitBtn->setVisible(map::BriskoNetsShown);
}

void TCV_QGISform::showEvent(QShowEvent* event) {
    // The base handler runs first, then the contents are refreshed.
    QDialog::showEvent(event);
    FormShow();
}

void TCV_QGISform::GetUpDwNodeRadioGroupClick() {
    const bool downstream = DownstreamNodeRadio->isChecked();
    // Relabels both buttons to match the chosen pipe end.
    GetPipe1xyBitBtn->setText(downstream ? QStringLiteral("Get dwstream (x,y) of pipe 1")
                                         : QStringLiteral("Get upstream (x,y) of pipe 1"));
    GetPipe2xyBitBtn->setText(downstream ? QStringLiteral("Get dwstream (x,y) of pipe 2")
                                         : QStringLiteral("Get upstream (x,y) of pipe 2"));
}

// `row` is the grid row of the calibration node; x and y go into columns 1 and 2.
void TCV_QGISform::getPipeXy(int row) {
    std::array<std::string, 2> xy;
    const char sep = base::decimalSeparator();
    const gis::ToolText result = gis::pipeEndTexts(map::SelectedPipe, DownstreamNodeRadio->isChecked(), sep, xy);
    // On refusal the cells keep what they held.
    if (!result.ok) {
        m_mainForm->messageSink().error(result.text);
        return;
    }
    setCell(CalNodesStringGrid, row, 1, toQ(xy[0]));
    setCell(CalNodesStringGrid, row, 2, toQ(xy[1]));
}

// The pasted longitude and latitude go into columns 3 and 4 of the node's row.
void TCV_QGISform::pasteLongLat(int row) {
    const auto lonLat = gis::pasteLongLat(fromQ(Memo1->toPlainText()), LLCheckBox->isChecked(), base::decimalSeparator());
    setCell(CalNodesStringGrid, row, 3, toQ(lonLat[0]));
    setCell(CalNodesStringGrid, row, 4, toQ(lonLat[1]));
}

void TCV_QGISform::LoadSettingsBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = "Load map transformation parameters (*.pam)|*.pam";
    request.title = "Load map transformation parameters";
    request.mustExist = true;
    const auto chosen = m_mainForm->fileChooser().chooseFileToOpen(request);
    // A cancelled dialog changes nothing.
    if (!chosen) return;
    try {
        // The current cells are passed with the file, and the grids show the combined result; only
        // file errors are caught here.
        showCells(gis::loadPamFile(gis::pamFileName(*chosen), base::decimalSeparator(), cells()));
    } catch (const base::FileError& e) {
        m_mainForm->messageSink().error(e.what());
    }
}

void TCV_QGISform::SaveSettingsBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = "Save map transformation parameters (*.pam)|*.pam";
    request.title = "Save map transformation parameters";
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    if (!chosen) return;
    const std::string path = gis::pamFileName(*chosen);
    // A path that refuseOwnFile rejects stops the save.
    if (project::refuseOwnFile(path, m_mainForm->messageSink())) return;
    try {
        gis::savePamFile(path, cells());
    } catch (const base::FileError& e) {
        m_mainForm->messageSink().error(e.what());
        return;
    }
    // After a successful save, the cells are also saved to the parameter file; this step is
    // skipped when the file save fails.
    SaveToParameterFileBitBtnClick();
}

void TCV_QGISform::SaveToParameterFileBitBtnClick() {
    const std::string message = gis::SaveToParameterFile(cells(), base::decimalSeparator());
    if (!message.empty()) m_mainForm->messageSink().error(message);
}

void TCV_QGISform::CalcTransformBitBtnClick() {
    const gis::CalibrationResult result = gis::calibrate(cells(), base::decimalSeparator(), model::ParSetRecord);
    if (!result.ok) {
        m_mainForm->messageSink().error(result.message);
        return;
    }
    // Only rows 0 to 4 are written, so the radius row keeps its text.
    for (int r = 0; r < 5; ++r) setCell(QGISparStringGrid, r, 1, toQ(result.rows[static_cast<std::size_t>(r)]));
}

void TCV_QGISform::ExpNetBitBtnClick(const QObject* Sender) {
    gis::ExportRequest request;
    request.sender = Sender == ExpParBitBtn ? gis::ExportSender::PipeData : gis::ExportSender::Network;
    request.cells = cells();
    request.aboveFlowText = fromQ(AboveQEdit->text());
    // Ticks are read only as far as both the list and the request's array reach.
    for (int k = 0; k < NetworkCheckListBox->count() && k < static_cast<int>(gis::kNetworkItemCount); ++k)
        request.choice.ticked[static_cast<std::size_t>(k)] = NetworkCheckListBox->item(k)->checkState() == Qt::Checked;
    request.choice.includeForceMains = IncFMCheckBox->isChecked();
    const engine::RunContext& run = m_mainForm->runContext();
    request.choice.gas = gis::GasConstants{model::Rea_b, run.temperature.HenryH2S, run.temperature.HenryMM};
    gis::PipeDataChoice& pipeData = request.pipeData;
    for (int k = 0; k < ExpParCheckListBox->count() && k < static_cast<int>(gis::kPipeDataItemCount); ++k)
        pipeData.ticked[static_cast<std::size_t>(k)] = ExpParCheckListBox->item(k)->checkState() == Qt::Checked;
    // Bands are read only from rows the grid has; with twelve rows, the three age items keep their
    // default texts.
    for (int k = 0; k < static_cast<int>(gis::kPipeDataItemCount) && k + 1 < ExpParValStringGrid->rowCount(); ++k)
        pipeData.bands[static_cast<std::size_t>(k)] = {cellText(ExpParValStringGrid, k + 1, 1),
                                                   cellText(ExpParValStringGrid, k + 1, 2)};
    pipeData.includeForceMains = IncFMCheckBox->isChecked();
    pipeData.highResolution = HighResCheckBox->isChecked();
    // The radio button is checked for null before it is read.
    pipeData.accumulatedCorrosion = m_mainForm->RadioButton57 && m_mainForm->RadioButton57->isChecked();
    // Ages and remaining lives are counted up to this moment.
    pipeData.now = base::now();
    request.askSettingsDialog = true;
    gis::exportQgis(request, base::decimalSeparator(), m_mainForm->messageSink());
    // The year bounds as the export tidied them.
    if (model::ProjectSetupRecord.PipeAgeGiven && ExpParValStringGrid->rowCount() > static_cast<int>(gis::kYearPlaced) + 1) {
        setCell(ExpParValStringGrid, static_cast<int>(gis::kYearPlaced) + 1, 1, toQ(pipeData.bands[gis::kYearPlaced].lower));
        setCell(ExpParValStringGrid, static_cast<int>(gis::kYearPlaced) + 1, 2, toQ(pipeData.bands[gis::kYearPlaced].upper));
    }
}

void TCV_QGISform::ExpMarkedBitBtnClick() {
    // -1 stands for no air-flow net, which these layers do not use.
    gis::exportLineLayer(gis::LineLayer::MarkedPipes, -1, cells(), base::decimalSeparator(), m_mainForm->messageSink());
}

void TCV_QGISform::ExpPathBitBtnClick() {
    gis::exportLineLayer(gis::LineLayer::FlowPath, -1, cells(), base::decimalSeparator(), m_mainForm->messageSink());
}

void TCV_QGISform::ExpAirFlowNetBitBtnClick() {
    // The net comes from the current selection; lineLayerPipes refuses a negative one.
    gis::exportLineLayer(gis::LineLayer::AirFlowNet, map::currentAirFlowNet, cells(), base::decimalSeparator(),
                         m_mainForm->messageSink());
}

void TCV_QGISform::ExpParNodesBitBtnClick() {
    gis::ReleaseChoice choice;
    for (int k = 0; k < ExpParNodesCheckListBox->count() && k < static_cast<int>(gis::kReleaseItemCount); ++k)
        choice.ticked[static_cast<std::size_t>(k)] = ExpParNodesCheckListBox->item(k)->checkState() == Qt::Checked;
    // Release rows start at grid row 1, and their columns at 1, leaving out the headers.
    for (int k = 0; k < static_cast<int>(gis::kReleaseItemCount); ++k)
        for (int c = 0; c < 3; ++c)
            choice.cells[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] =
                cellText(ExpParNodesStringGrid, k + 1, c + 1);
    // The release figures use the working temperature of the last run.
    choice.temperature = model::T;
    choice.tracerMolarMass = model::ParSetRecord.TracerMolarWeight;
    gis::exportReleases(choice, cells(), base::decimalSeparator(), m_mainForm->messageSink());
}

void TCV_QGISform::TransToLongLatBitBtnClick() { transformPoint(true); }

void TCV_QGISform::TransToXYBitBtnClick() { transformPoint(false); }

void TCV_QGISform::transformPoint(bool toLongLat) {
    // Radio item 1 means TAB and 0 means CSV, as pairSeparator expects.
    const int xyItem = TABxyRadio->isChecked() ? 1 : 0, llItem = TABllRadio->isChecked() ? 1 : 0;
    const char sep = base::decimalSeparator();
    const gis::ToolText result =
        toLongLat ? gis::xyToLongLatText(fromQ(XYMemo->toPlainText()), xyItem, llItem, cells(), sep)
                  : gis::longLatToXyText(fromQ(LLMemo->toPlainText()), xyItem, llItem, cells(), sep);
    // On success the result replaces the other memo's text; on failure both memos are left
    // untouched.
    if (result.ok)
        (toLongLat ? LLMemo : XYMemo)->setPlainText(toQ(result.text));
    else
        m_mainForm->messageSink().error(result.text);
}

} // namespace corvane::ui
