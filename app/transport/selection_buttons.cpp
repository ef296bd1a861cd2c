// The five selection buttons.
#include "app/calllog/call_log.h"
#include "app/hosts/mci1.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"

// The selection is kept in the call's entry, so it is there again when the call is opened
// again; the slider draws it. Start and end are kept as set, in whatever order: a negative
// length the slider refuses leaves its band and lblSelection as they were.
void Transport::btnSelectClick(SelectButton button)
{
    TransportPanel &panel = *m_context.panel;
    MediaPlayer &player = *m_hosts.player;
    CallEntry *entry = m_context.callLog->currentEntry();
    switch (button) {
    case SelectButton::PlaySelection:
        if (entry) {
            programStep(lcTransport, "From", [&] { player.setFrom(entry->SelectionStart); });
            programStep(lcTransport, "To", [&] { player.setTo(entry->SelectionEnd); });
        }
        programStep(lcTransport, "Play", [&] { player.setCommand(QStringLiteral("Play")); });
        if (playerMode() == PlayerMode::Playing) {
            panel.setTransportMode(TransportMode::Play);
            m_position.showPlayerPosition();
        } else {
            panel.setTransportMode(TransportMode::Stop);
        }
        break;
    case SelectButton::SetStart:
        panel.setSelectionStart(panel.thumb());
        if (entry) {
            entry->SelectionStart = panel.thumb();
            panel.setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
        }
        break;
    case SelectButton::SetEnd:
        if (entry) {
            entry->SelectionEnd = panel.thumb();
            panel.setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
        }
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
}
