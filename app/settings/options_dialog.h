#pragma once

#include "app/settings/recording_settings.h"
#include "platform/pulse/capture_sources.h"

#include <QDialog>
#include <QFutureWatcher>

#include <array>
#include <functional>

class FoldersTab;
class QComboBox;
class QLabel;
class QPoint;
class QPushButton;
class QTabWidget;
class QWidget;

// The Options dialog: the recording format (as indexes into the stored lists), the input to
// record from, the action of each hardware trigger, and the calls folder. It shows the
// recording settings it is given as they are when it is made, so make a new one for every
// opening. Done gives back the settings chosen in it, and neither stores nor applies them: that
// is for whoever gave them, so the recorder takes the operator's choice whether or not the
// store does. Cancel (or Esc, or closing the window) gives back nothing.
class OptionsDialog : public QDialog
{
public:
    // shown: the settings the dialog opens with. done: given the settings chosen when Done is
    // pressed, before the dialog closes. The dialog centres itself on the screen; a parent
    // keeps it off the task bar and above the parent.
    // programFolder: where the default calls folder lies (unset: the program's own folder).
    OptionsDialog(const RecordingSettings &shown,
                  std::function<void(const RecordingSettings &)> done, QWidget *parent = nullptr,
                  const QString &programFolder = QString());

    // Fills each trigger list with the five action texts, so that a list's index is the
    // action number.
    void LoadTriggerDisplay();

    QTabWidget *SSTab1;
    QComboBox *Samples;
    QComboBox *Bits;
    QComboBox *Channels;
    // "Default" and then the sound server's sources by their description, each holding the
    // source's name (empty for "Default"); a stored source the server does not list is kept as an
    // entry of its own, by its name. The server is asked off the GUI thread as the dialog opens,
    // and the list fills in once it answers.
    QComboBox *Input;
    // How much of the input from before Record a call begins with: 0 to 5 seconds.
    QComboBox *PreRoll;
    std::array<QComboBox *, 4> comboTrigger;
    // 0 "Set all to [INACTIVE]", 1 "Set defaults".
    std::array<QPushButton *, 2> btnTrigger;
    // 0 "Done", 1 "Cancel".
    std::array<QPushButton *, 2> Done;
    // The third page: the calls folder, stored by its Browse... at once, not by Done.
    FoldersTab *folders;
    QLabel *imgLogo;

private:
    void buildRecordingTab(QWidget *page, const QPoint &origin);
    void buildTriggersTab(QWidget *page, const QPoint &origin);
    void centreOnScreen();
    void showFormat(const RecordingSettings &shown);
    void showInput(const QString &name);
    void showSources();
    // Adds the entry for a source's name unless the list holds it; its index.
    int inputEntry(const QString &name, const QString &text);
    void selectTriggers(const TriggerTable &actions);
    // The settings as the lists show them now.
    RecordingSettings chosen() const;
    // Done: the choices given back, the dialog closed.
    void handOverChoices();

    std::function<void(const RecordingSettings &)> m_done;
    QFutureWatcher<pulse::CaptureSourceList> m_sources;
};
