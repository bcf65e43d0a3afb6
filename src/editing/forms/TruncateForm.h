#pragma once
// The truncation window: the user marks the boundary nodes and one inside
// node on the map (the main window's node double-clicks reach it through its
// tool hooks), truncates the network, shows the enclosed pipes, saves or
// loads the chosen nodes and exports the truncated network as input files.
// Not modal, so that the map stays usable while it is open.
#include <QDialog>
#include <optional>
#include <string>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace corvane::ui {

class FileChooser;
class TCV_MainForm;

class TCV_TruncateForm : public QDialog {
    Q_OBJECT
public:
    // `main`, `sink` and `chooser` must outlive the window. The constructor
    // sets the main window's truncation hooks.
    TCV_TruncateForm(TCV_MainForm& main, base::MessageSink& sink, FileChooser& chooser, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* TruncNetSelectBoundariesBitBtn = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* NodeSizeSpinEdit = nullptr;
    QPushButton* TruncNetSelectInsideNodeBitBtn = nullptr;
    QPushButton* ShowTruncatedNetBitBtn = nullptr;
    QComboBox* ColorBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ClearShownNetBitBtn = nullptr;
    QPushButton* ClearAllSelectionsBitBtn = nullptr;
    QPushButton* LoadTruncNodesBitBtn = nullptr;
    QPushButton* SaveTruncNodesBitBtn = nullptr;
    QPushButton* ExportTruncNetBitBtn = nullptr;
    QPushButton* CloseBitBtn = nullptr;

    // Shows the window, not modal, centred on its owner.
    void showModeless();

    void FormShow();
    void FormClose();
    void TruncNetSelectBoundariesBitBtnClick();
    void TruncNetSelectInsideNodeBitBtnClick();
    void ShowTruncatedNetBitBtnClick();
    void ClearShownNetBitBtnClick();
    void ClearAllSelectionsBitBtnClick();
    void LoadTruncNodesBitBtnClick();
    void SaveTruncNodesBitBtnClick();
    void ExportTruncNetBitBtnClick();
    void CloseBitBtnClick();
    // Called by the main window's node double-clicks.
    void MarkTruncNodes();
    void EnableTruncating();
    void DisableTruncating();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showNodes(const QObject* sender);
    void toggleMode(bool& own, QPushButton* ownButton, bool& other, QPushButton* otherButton);
    void setTruncatingEnabled(bool enabled);
    void paint(std::int32_t point, std::uint32_t bgr);
    // The first point whose lower-case label is the node's lower-case name.
    std::int32_t pointOfNode(std::int32_t node) const;
    // The last point whose label is `name` exactly.
    std::int32_t lastPointLabelled(const std::string& name) const;
    // The save dialog in `folder` with the proposed name, ".txt" forced and
    // the overwrite question; nothing when cancelled or answered No.
    std::optional<std::string> chooseSave(const char* filter, const char* title, const std::string& folder,
                                          const char* proposed);

    TCV_MainForm& m_main;
    base::MessageSink& m_sink;
    FileChooser& m_chooser;
    bool m_shownOnce = false;
};

// The one instance, created at start-up.
extern TCV_TruncateForm* CV_TruncateForm;

} // namespace corvane::ui
