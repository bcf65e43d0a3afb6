#pragma once
// "Show data in QGIS format": the georeference settings and their calibration,
// the ".pam" settings files, the point tools and the QGIS exports. Modeless,
// one instance for the program's life; every showing refills the settings
// grids from the parameter record and empties the export lists' ticks.
#include <QDialog>

#include "gis/Georeference.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_QGISform : public QDialog {
    Q_OBJECT
public:
    // Messages go to the main window's sink, file dialogs to its chooser, and
    // the gas constants of the export come from its run context.
    explicit TCV_QGISform(TCV_MainForm* mainForm, QWidget* parent = nullptr);
    ~TCV_QGISform() override;

    // ---- Georeference settings and calibration ----
    QGroupBox* HemisphereRadioGroup = nullptr;
    QRadioButton* NorthernHemisphereRadio = nullptr; // item 0
    QRadioButton* SouthernHemisphereRadio = nullptr; // item 1
    QTableWidget* QGISparStringGrid = nullptr;
    QLabel* Label1 = nullptr;
    QTableWidget* CalNodesStringGrid = nullptr;
    QPushButton* GetPipe1xyBitBtn = nullptr;
    QPushButton* GetPipe2xyBitBtn = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GetUpDwNodeRadioGroup = nullptr;
    QRadioButton* UpstreamNodeRadio = nullptr;   // item 0
    QRadioButton* DownstreamNodeRadio = nullptr; // item 1
    QCheckBox* LLCheckBox = nullptr;
    QPushButton* LoadSettingsBitBtn = nullptr;
    QPushButton* SaveSettingsBitBtn = nullptr;
    QPushButton* SaveToParameterFileBitBtn = nullptr;
    QPushButton* CalcTransformBitBtn = nullptr;

    // ---- Exports and point tools ----
    QPushButton* ExpNetBitBtn = nullptr;
    QPushButton* ExpParBitBtn = nullptr;
    QListWidget* NetworkCheckListBox = nullptr;
    QListWidget* ExpParCheckListBox = nullptr;
    QTableWidget* ExpParValStringGrid = nullptr;
    QPushButton* ExpParNodesBitBtn = nullptr;
    QListWidget* ExpParNodesCheckListBox = nullptr;
    QTableWidget* ExpParNodesStringGrid = nullptr;
    QPushButton* ExpPathBitBtn = nullptr;
    QPushButton* ExpMarkedBitBtn = nullptr;
    QPushButton* ExpAirFlowNetBitBtn = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* AboveQEdit = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* IncFMCheckBox = nullptr;
    QCheckBox* HighResCheckBox = nullptr;
    QPushButton* TransToLongLatBitBtn = nullptr;
    QPushButton* TransToXYBitBtn = nullptr;
    QPlainTextEdit* XYMemo = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* LLMemo = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* CSVorTABxyRadioGroup = nullptr;
    QRadioButton* CSVxyRadio = nullptr; // item 0
    QRadioButton* TABxyRadio = nullptr; // item 1
    QGroupBox* CSVorTABllRadioGroup = nullptr;
    QRadioButton* CSVllRadio = nullptr; // item 0
    QRadioButton* TABllRadio = nullptr; // item 1

    void FormCreate();
    void FormShow();
    void GetPipe1xyBitBtnClick() { getPipeXy(1); }
    void GetPipe2xyBitBtnClick() { getPipeXy(2); }
    // The two buttons name the end that GetUpDwNodeRadioGroup chooses.
    void GetUpDwNodeRadioGroupClick();
    void SpeedButton1Click() { pasteLongLat(1); }
    void SpeedButton2Click() { pasteLongLat(2); }
    void LoadSettingsBitBtnClick();
    void SaveSettingsBitBtnClick();
    void SaveToParameterFileBitBtnClick();
    void CalcTransformBitBtnClick();
    void ExpNetBitBtnClick(const QObject* Sender);
    void ExpMarkedBitBtnClick();
    void ExpPathBitBtnClick();
    void ExpAirFlowNetBitBtnClick();
    void ExpParNodesBitBtnClick();
    void TransToLongLatBitBtnClick();
    void TransToXYBitBtnClick();

    // The window's georeference cells as they stand, and putting them back.
    gis::GeoreferenceCells cells() const;
    void showCells(const gis::GeoreferenceCells& cells);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void getPipeXy(int row);
    void pasteLongLat(int row);
    // x,y -> longitude, latitude (or back) from one memo into the other.
    void transformPoint(bool toLongLat);
    void refillLists(bool pipeAges);

    TCV_MainForm* m_mainForm;
};

extern TCV_QGISform* CV_QGISform;

} // namespace corvane::ui
