#pragma once
// "Agenda": the installation's appointments month by month, as a list or a planning calendar, with the
// appointment editor, the compaction and the printed month. Works with or without a current archive.
#include <QString>

#include "AgendaFile.h"
#include "platform/Form.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform {
class NotesBox;
class PictureButton;
class TextBox;
}  // namespace platform

class zefage : public platform::Form {
    Q_OBJECT
public:
    explicit zefage(QWidget* parent = nullptr);
    ~zefage() override;

    void Form_Load() override;

    // Closes the window and the agenda file without writing anything (an appointment being edited is
    // dropped, as by "Annulla").
    void closeWithoutWriting();

    void Command1_Click(int index);
    // A click on a cell of the calendar (rows 1 to 6 under the heading, columns 0 to 6).
    void planning_Click(int row, int column);
    // A click on a row of the list (1 = the first row under the heading).
    void elenco_Click(int row);
    void copi_Click(int index);
    // A choice in a time list: the end stays after the start.
    void Combo1_Click(int index);

    void OpenAgendaFile();
    void BuildMonthIndex();
    void FillAgendaView();
    void FillTimeLists();
    void MonthTitle();
    void PrintAgenda();

    const QString& shownDate() const { return ShownDate; }
    const QString& todayDate() const { return TodayDate; }
    int listRowCount() const { return ListRowCount; }
    int editedAppointment() const { return EditedAppointment; }
    const agenda::MonthIndex& monthIndex() const { return m_index; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptions(const char* const (&captions)[5]);
    void showListView();
    void showEditor(bool fromList);
    void NewAppointment();
    void SaveAppointment();
    void DeleteAppointment();
    void CompactAgenda();
    // True when the write was made; else the box that tells why (the editor stays open).
    bool writtenOrSaid(agenda::AgendaFile::Change outcome);
    void ShowPlanning();
    void LeavePlanning();
    void fillList();
    void fillCalendar();
    void showTime(QComboBox* list, const QString& hhmm);
    QString editorDate() const;

    agenda::AgendaFile m_file;
    agenda::MonthIndex m_index;
    QString ShownDate;  // "dd/mm/yyyy": the shown month and the shown day
    QString TodayDate;  // the day the window was loaded
    int ListRowCount = 1;
    int EditedAppointment = 0;
    agenda::AppointmentRecord m_shown{};  // the edited appointment's record as the editor read it
    bool TimeListGuard = false;

    QTableWidget* elenco = nullptr;
    QTableWidget* planning = nullptr;
    QGroupBox* app = nullptr;
    QWidget* xoggi = nullptr;
    QPushButton* Command1[3] = {};
    QLabel* doggi = nullptr;
    platform::PictureButton* copi[7] = {};
    platform::TextBox* Text1[3] = {};
    platform::NotesBox* notes = nullptr;  // Text1(3)
    QDateEdit* text = nullptr;
    QComboBox* Combo1[2] = {};
    QComboBox* Combo2 = nullptr;
};
