#include "app/transport/selection_buttons.h"

#include "app/accessibility/announcer.h"
#include "app/calllog/call_log.h"
#include "app/format_seconds.h"
#include "app/hosts/media_player_host.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/playback_position.h"
#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_state.h"

SelectionButtons::SelectionButtons(const Hosts &hosts, const TransportContext &context,
                                   PlaybackPosition &position)
    : m_hosts(hosts), m_context(context), m_position(position)
{
}

void SelectionButtons::setSelectionStart(int ms)
{
    TransportPanel &panel = *m_context.panel;
    panel.setSelectionStart(ms);
    if (CallEntry *entry = m_context.callLog->currentEntry()) {
        entry->SelectionStart = ms;
        panel.setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
    }
}

void SelectionButtons::setSelectionEnd(int ms)
{
    if (CallEntry *entry = m_context.callLog->currentEntry()) {
        entry->SelectionEnd = ms;
        m_context.panel->setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
    }
}

// The selection as it now stands is kept with the call in the calls folder, for a restart and
// for the other studios; All, the whole call, is what a call keeping none has, and keeps none.
void SelectionButtons::keepSelection(SelectButton button)
{
    const CallEntry *entry = m_context.callLog->currentEntry();
    if (!entry)
        return;
    // A copy: keeping it reloads nothing, but the entry is the library's to write.
    const QString name = entry->CallFileName;
    CallLibrary &library = m_context.callLog->library();
    const files::SystemDone done =
        button == SelectButton::All
            ? library.forgetSelection(name)
            : library.keepSelection(name, entry->SelectionStart, entry->SelectionEnd);
    if (!done)
        qCWarning(lcTransport) << "the selection of" << name
                               << "cannot be kept with the call:" << done.error();
}

// During a play the thumb stands where the last status tick left it, up to a tick behind what
// is heard: the mark goes where the listener is at the press, and the thumb with it.
int SelectionButtons::markedPosition()
{
    if (m_hosts.player->mode() == PlayerMode::Playing)
        m_position.showPlayerPosition();
    return m_context.panel->thumb();
}

// Set Start, then Set End: where the stretch lies wholly after the old end, the first step asks
// the slider for a negative length, which it refuses; the second leaves the slider and the
// entry both holding the stretch.
void SelectionButtons::sldrPlaybackSelectionDragged(int startMs, int endMs)
{
    setSelectionStart(startMs);
    setSelectionEnd(endMs);
    m_context.panel->showSelectionLength();
    keepSelection(SelectButton::SetEnd);
}

// The selection is kept in the call's entry, so it is there again when the call is opened
// again; the slider draws it. Start and end are kept as set, in whatever order: a negative
// length the slider refuses leaves its band and lblSelection as they were.
void SelectionButtons::btnSelectClick(SelectButton button)
{
    TransportPanel &panel = *m_context.panel;
    MediaPlayerHost &player = *m_hosts.player;
    CallEntry *entry = m_context.callLog->currentEntry();
    switch (button) {
    case SelectButton::PlaySelection:
        if (entry) {
            programStep(lcTransport, "From", [&] { player.setFrom(entry->SelectionStart); });
            programStep(lcTransport, "To", [&] { player.setTo(entry->SelectionEnd); });
        }
        programStep(lcTransport, "Play", [&] { player.command(PlayerCommand::Play); });
        if (player.mode() == PlayerMode::Playing) {
            m_context.state->setMode(TransportMode::Play);
            m_position.showPlayerPosition();
        } else {
            m_context.state->setMode(TransportMode::Stop);
        }
        break;
    case SelectButton::SetStart:
        setSelectionStart(markedPosition());
        break;
    case SelectButton::SetEnd:
        setSelectionEnd(markedPosition());
        break;
    case SelectButton::None:
        panel.setSelectionStart(0);
        panel.setSelectionLength(0);
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = 0;
        }
        break;
    case SelectButton::All:
        panel.setSelectionStart(0);
        panel.setSelectionLength(panel.callLength());
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = panel.callLength();
        }
        break;
    }
    panel.showSelectionLength();
    if (entry && button != SelectButton::PlaySelection) {
        keepSelection(button);
        announce(&panel, selectionInWords(button, *entry));
    }
}

// What a selection button did, for a listener who cannot see the band on the slider.
QString SelectionButtons::selectionInWords(SelectButton button, const CallEntry &entry)
{
    const auto seconds = [](int ms) { return FormatSeconds(ms) + QStringLiteral(" seconds"); };
    const int length = entry.SelectionEnd - entry.SelectionStart;
    // A start after the end is kept as set; the slider shows no band for it.
    const auto extent = [&](const char *otherwise) {
        return length > 0 ? seconds(length) + QStringLiteral(" long")
                          : QString::fromLatin1(otherwise);
    };
    switch (button) {
    case SelectButton::SetStart:
        return QStringLiteral("Selection starts at ") + seconds(entry.SelectionStart) +
               QStringLiteral(", ") + extent("after its end");
    case SelectButton::SetEnd:
        return QStringLiteral("Selection ends at ") + seconds(entry.SelectionEnd) +
               QStringLiteral(", ") + extent("before its start");
    case SelectButton::None:
        return QStringLiteral("Selection cleared");
    case SelectButton::All:
        return QStringLiteral("Whole call selected, ") + seconds(length);
    case SelectButton::PlaySelection:
        break;
    }
    return QString();
}
