#include "app/calllog/call_log.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/call_sort.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/format_call_date.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/hosts/recorder.h"
#include "app/transport/format_seconds.h"
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "platform/ole/automation_error.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcCallLog, "ondavox.calllog")

namespace {

// A step that drives a host runs through here: a failure is written to the debug log and the
// handler goes on with its next step.
template <typename Step> void callLogStep(const char *what, Step &&step)
{
    try {
        step();
    } catch (const AutomationError &error) {
        qCDebug(lcCallLog).noquote() << what << "skipped:" << error.description();
    }
}

// Names of 9 characters or fewer, spaces at the ends not counted, are no call names.
bool isTooShort(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == u' ')
        ++begin;
    while (end > begin && name[end - 1] == u' ')
        --end;
    return end - begin <= 9;
}

// Sorts the list by a key made once per entry, then puts the entries in the order of their
// keys: the comparisons never convert a text.
template <typename Key, typename MakeKey> void sortByKey(CallList &list, MakeKey makeKey)
{
    struct Item
    {
        Key key;
        std::size_t index;
    };
    std::vector<Item> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        items.push_back(Item{makeKey(list[i]), i});
    quickSortCalls(items, [](const Item &a, const Item &b) { return a.key < b.key; });
    CallList sorted;
    sorted.reserve(list.size());
    for (const Item &item : items)
        sorted.push_back(std::move(list[item.index]));
    list.swap(sorted);
}

const CallLogMessage RecordingRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while recording is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};
const CallLogMessage PlaybackRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while Playback is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};

CallLogMessage deleteQuestion(const QString &shownDescription)
{
    return CallLogMessage{QMessageBox::Question, QStringLiteral("Confirm Log Delete"),
                          QStringLiteral("Are you sure you want to permanently delete ") +
                              shownDescription + u'?',
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
}

} // namespace

CallLog::CallLog(CallLogHosts hosts, QObject *parent) : QObject(parent), m_hosts(std::move(hosts))
{
    if (!m_hosts.ask)
        m_hosts.ask = messageBoxAsker(m_hosts.window);
}

CallEntry *CallLog::currentEntry()
{
    const int row = m_hosts.grid->CurrentRow();
    if (row < 0 || std::size_t(row) >= m_callList.size())
        return nullptr;
    return &m_callList[std::size_t(row)];
}

void CallLog::connectGrid()
{
    G1 *grid = m_hosts.grid;
    connect(grid, &G1::RowChosen, this, &CallLog::RowChosen);
    connect(grid, &G1::HeaderClicked, this, &CallLog::HeaderClicked);
    connect(grid, &G1::CellMoved, this, &CallLog::CellMoved);
    connect(grid, &G1::CellEdited, this, &CallLog::CellEdited);
    connect(grid, &G1::KeyTyped, this, &CallLog::KeyTyped);
}

// ---- the list ----------------------------------------------------------------------------

void CallLog::LoadCallList()
{
    m_callList.clear();
    const std::vector<QString> names = listCallFiles(CallsFolder(m_hosts.programFolder));
    const CallDateFormatter dates;
    m_callList.reserve(names.size());
    for (const QString &name : names) {
        if (isTooShort(name))
            continue;
        CallFileFields fields = ParseCallFileName(name);
        CallEntry &entry = m_callList.emplace_back();
        entry.Description = std::move(fields.Description).value_or(QString());
        entry.Stamp = std::move(fields.Stamp).value_or(QString());
        entry.LengthMs = fields.LengthMs.value_or(0);
        entry.DateText = dates.format(entry.Stamp);
        entry.CallFileName = name;
    }
}

void CallLog::SortCallList(qint16 key)
{
    if (m_callList.empty())
        return;
    const qint16 used = key == 1 || key == 2 ? key : 0;
    if (used == 1)
        sortByKey<QString>(m_callList, [](const CallEntry &e) { return e.Stamp; });
    else if (used == 2)
        sortByKey<qint32>(m_callList, [](const CallEntry &e) { return e.LengthMs; });
    else
        sortByKey<QString>(m_callList, [](const CallEntry &e) { return e.Description.toUpper(); });
    m_sortKey = used;

    static const QString names[3] = {QStringLiteral("Description"), QStringLiteral("Date & Time"),
                                     QStringLiteral("Sec")};
    const QString marker = QString(DescriptionEnd) + u' ';
    for (int column = 0; column < 3; ++column) {
        callLogStep("Caption", [&] {
            m_hosts.grid->Column(column).setCaption(column == used ? marker + names[column]
                                                                   : names[column]);
        });
    }
}

void CallLog::FillCallGrid()
{
    G1 &grid = *m_hosts.grid;
    grid.RemoveAllRows();
    grid.Refresh();
    const QLocale locale;
    QString row;
    for (const CallEntry &entry : m_callList) {
        row.clear();
        row += entry.Description;
        row += u'\t';
        row += entry.DateText;
        row += u'\t';
        row += FormatSeconds(entry.LengthMs, locale);
        row += QLatin1String("  ");
        grid.AddRow(row);
    }
}

void CallLog::OpenSelectedCall()
{
    MCI1 &player = *m_hosts.player;
    TransportPanel &panel = *m_hosts.panel;
    callLogStep("Close", [&] { player.setCommand(QStringLiteral("Close")); });
    CallEntry *entry = currentEntry();
    if (entry) {
        player.setFileName(CallFilePath(m_hosts.programFolder, entry->CallFileName));
        callLogStep("Open", [&] { player.setCommand(QStringLiteral("Open")); });
    }
    SetTransportMode(panel, QStringLiteral("stop"));
    const std::optional<int> mode = playerMode();
    if (!entry || !mode || *mode < MCI1::ModeStopped)
        return;

    CommandButton *play = panel.btnCommand[TransportPanel::Play];
    play->setPicture(panel.pictures.lit(TransportPanel::Play));
    play->setEnabled(true);
    const int length = player.mediaLength();
    panel.lblTotal->setText(FormatSeconds(length));
    EnablePositionControls(panel, 1);
    SelectionSlider *slider = panel.sldrPlayback;
    slider->setMaximum(length);
    slider->setMinimum(0);
    slider->setValue(0);
    slider->setSelStart(entry->SelectionStart);
    if (entry->SelectionEnd == -1)
        entry->SelectionEnd = slider->maximum();
    slider->setSelLength(entry->SelectionEnd - entry->SelectionStart);
    panel.lblSelection->setText(FormatSeconds(slider->selLength()));
}

// ---- renaming and deleting ---------------------------------------------------------------

void CallLog::RenameCallFile(const QString &oldName, const QString &newDescription)
{
    callLogStep("close", [&] { m_hosts.player->setCommand(QStringLiteral("close")); });
    const QString newName = CallEditedName(oldName, newDescription);
    if (!renameCallFile(CallsFolder(m_hosts.programFolder), oldName, newName))
        qCDebug(lcCallLog) << "renaming" << oldName << "to" << newName
                           << "refused:" << std::strerror(errno);
}

bool CallLog::DeleteCallFile(const QString &fileName, const QString &shownDescription)
{
    if (recording().value_or(true)) {
        ask(RecordingRefusal);
        return false;
    }
    const std::optional<int> mode = playerMode();
    if (!mode || (*mode != MCI1::ModeNotOpen && *mode != MCI1::ModeStopped)) {
        ask(PlaybackRefusal);
        return false;
    }
    if (ask(deleteQuestion(shownDescription)) != QMessageBox::Yes)
        return false;
    callLogStep("Close", [&] { m_hosts.player->setCommand(QStringLiteral("Close")); });
    SetTransportMode(*m_hosts.panel, QStringLiteral("STOP"));
    if (!removeCallFile(CallsFolder(m_hosts.programFolder), fileName))
        qCDebug(lcCallLog) << "deleting" << fileName << "failed:" << std::strerror(errno);
    return true;
}

std::optional<bool> CallLog::recording() const
{
    DispatchClient *recorder = m_hosts.recorder ? m_hosts.recorder() : nullptr;
    if (!recorder)
        return std::nullopt;
    try {
        bool on = false;
        if (failed(recorder->get(Tapevine1::Recording).toBool(&on)))
            return std::nullopt;
        return on;
    } catch (const AutomationError &error) {
        qCDebug(lcCallLog) << "Recording cannot be read:" << error.description();
        return std::nullopt;
    }
}

std::optional<int> CallLog::playerMode() const
{
    try {
        return m_hosts.playerMode ? m_hosts.playerMode() : m_hosts.player->mode();
    } catch (const AutomationError &error) {
        qCDebug(lcCallLog) << "the player's Mode cannot be read:" << error.description();
        return std::nullopt;
    }
}

QMessageBox::StandardButton CallLog::ask(const CallLogMessage &message)
{
    return m_hosts.ask(message);
}

// ---- the grid's notifications ------------------------------------------------------------

void CallLog::rebuild()
{
    LoadCallList();
    SortCallList(m_sortKey);
    FillCallGrid();
}

void CallLog::RowChosen()
{
    // Opening a call now would give the stopped look while the recorder goes on, and the
    // recording could then only be discarded; the pick waits for the recording to end.
    if (recording().value_or(false))
        return;
    OpenSelectedCall();
}

void CallLog::HeaderClicked(int column)
{
    SortCallList(qint16(column));
    FillCallGrid();
}

void CallLog::CellMoved(int, int)
{
    G1 &grid = *m_hosts.grid;
    grid.setDescriptionSwitch(true);
    grid.setOtherColumnSwitch(false);
    grid.Refresh();
    if (grid.CurrentColumn() > 0) {
        grid.setDescriptionSwitch(false);
        grid.setOtherColumnSwitch(true);
    }
}

void CallLog::CellEdited(int)
{
    G1 &grid = *m_hosts.grid;
    QString newDescription;
    callLogStep("Text", [&] { newDescription = trimSpaces(grid.Column(0).Text()); });
    if (const CallEntry *entry = currentEntry())
        RenameCallFile(entry->CallFileName, newDescription);
    rebuild();
    const QString wanted = newDescription.toUpper();
    for (std::size_t i = 0; i < m_callList.size(); ++i) {
        if (trimSpaces(m_callList[i].Description).toUpper() == wanted) {
            grid.setCurrentRow(int(i));
            return;
        }
    }
}

void CallLog::KeyTyped(int charCode)
{
    constexpr int CtrlD = 4;
    if (charCode != CtrlD)
        return;
    G1 &grid = *m_hosts.grid;
    const int row = grid.CurrentRow();
    const CallEntry *entry = currentEntry();
    if (!entry)
        return;
    // Copied: the question runs an event loop, and the list may be rebuilt meanwhile.
    const QString fileName = entry->CallFileName;
    QString shown;
    callLogStep("Text", [&] { shown = grid.Column(0).Text(); });
    if (!DeleteCallFile(fileName, shown))
        return;
    rebuild();
    grid.setCurrentRow(row);
    OpenSelectedCall();
}
