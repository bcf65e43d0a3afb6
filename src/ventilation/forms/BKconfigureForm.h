#pragma once
// TCV_BKconfigureForm ("Configure Brisko", CV_BKconfigureUnit): the drop
// structures that the Brisko export can write as three conduits. Not modal;
// the list is rebuilt from the pipes at every showing.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "base/MessageSink.h"
#include "ventilation/BriskoExport.h"

namespace corvane::ui {

class TCV_MainForm;

class TCV_BKconfigureForm : public QDialog {
    Q_OBJECT
public:
    TCV_BKconfigureForm(TCV_MainForm* mainForm, base::MessageSink* sink, QWidget* parent = nullptr);

    QCheckBox* DoDropsCheckBox = nullptr;
    QListWidget* ConfDropsListBox = nullptr;
    QGroupBox* DropTypeRadioGroup = nullptr;
    QTableWidget* DropStructureStringGrid = nullptr;
    QPushButton* SaveModDropConfBitBtn = nullptr;

    // The list the export reads (one entry per item of ConfDropsListBox).
    std::vector<ventilation::DropConfigType> DropConfigs;

    void FormShow();
    void ConfigurDropsListUpdate(const QObject* Sender);
    void ConfDropsListBoxClick(const QObject* Sender);
    void SaveModDropConfBitBtnClick(const QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCV_MainForm* m_main;
    base::MessageSink* m_sink;
};

} // namespace corvane::ui
